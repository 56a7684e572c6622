// The player's own mixer: the value arithmetic, the device's lines,
// controls and lists as programs walk them, and the gains it gives the
// player's outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "comm/mixer.h"
#include "sound/output_gains.h"
#include "startup/memory.h"
#include "startup/runtime.h"

namespace arbor {
namespace {

MixerControl Fader(std::uint32_t minimum, std::uint32_t maximum, std::uint32_t steps) {
  MixerControl c{"Volume", 1, kControlVolume, steps, 1, 1, minimum, maximum};
  c.values = {minimum};
  return c;
}

TEST(MixerArithmetic, WritesAndReadsBack) {
  struct Case {
    MixerControl control;
    double set;
    std::uint32_t raw;  // written
    double read;        // and read back
  };
  const MixerControl volume = Fader(0, 65535, 64), mute{"Mute", 2, kControlMute, 0, 1, 1, 0, 1};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {volume, 0.5, 32768, 0.5},               // 32 steps of 1023.984375: 32767.5, to even
      {volume, 0.3, 19456, 0.296875},          // the nearest step, 19
      {volume, 0.5078125, 32768, 0.5},         // step 32.5 goes to 32, the even one
      {volume, 1.7, 65535, 1},                 // clamped
      {volume, -2, 0, 0},
      {volume, nan, 0, 0},
      {Fader(100, 200, 0), 0.333, 133, 0.33},  // no steps: steps of 1
      {Fader(0, 10, 4), 0.6, 5, 0.5},          // steps of 2.5: step 2 (2.4), raw 5
      {mute, 0.7, 1, 1},
      {mute, 0.49, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.control.name << " " << c.control.minimum << ".." << c.control.maximum << "/"
                                      << c.control.steps << " set " << c.set);
    std::uint32_t raw = 0;
    ASSERT_TRUE(ControlRawFor(c.control, c.set, nullptr, raw));
    EXPECT_EQ(raw, c.raw);
    EXPECT_DOUBLE_EQ(ControlFraction(c.control, raw), c.read);
  }
  // The same step is not written again; an unreadable value always is.
  std::uint32_t raw = 0;
  const std::uint32_t at_half = 32700;
  EXPECT_FALSE(ControlRawFor(volume, 0.5, &at_half, raw));
  EXPECT_TRUE(ControlRawFor(volume, 0.52, &at_half, raw));
  EXPECT_EQ(ControlFraction(mute, 5), 1);
  const MixerControl flat = Fader(7, 7, 0);  // the maximum is raised to 8
  EXPECT_EQ(ControlFraction(flat, 7), 0);
}

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MemoryStart());
    runtime_ = std::make_unique<Runtime>();
  }
  std::unique_ptr<Runtime> runtime_;
};

TEST_F(Mixer, TheDeviceAsProgramsWalkIt) {
  EXPECT_EQ(MixerDeviceNames(), "Arbor Mixer");
  EXPECT_EQ(MixerDestinationNames(), "Volume Control\r\nRecording Control");
  // First use opens the device at its first destination and control.
  EXPECT_EQ(MixerLineType(), kLineSpeakers);
  EXPECT_EQ(MixerSourceNames(), "Wave\r\nSW Synth\r\nCD Audio\r\nLine In\r\nMicrophone");
  EXPECT_EQ(MixerControlNames(), "Volume\r\nMute");
  EXPECT_EQ(MixerControlType(), kControlVolume);
  EXPECT_EQ(MixerChannelCount(), 2u);
  EXPECT_EQ(MixerValue(), 1);

  struct Source {
    const char* name;
    std::uint32_t type;
    std::uint32_t channels;
    double muted;
  };
  const Source sources[] = {{"Wave", 0x1008, 2, 0},    {"SW Synth", 0x1004, 2, 0}, {"CD Audio", 0x1005, 2, 0},
                            {"Line In", 0x1002, 2, 1}, {"Microphone", 0x1003, 1, 1}};
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    SelectMixerSource(s.name);
    EXPECT_EQ(MixerLineType(), s.type);
    EXPECT_EQ(MixerControlNames(), "Volume\r\nMute");
    EXPECT_EQ(MixerChannelCount(), s.channels);
    EXPECT_EQ(MixerValue(), 1);
    SelectMixerControlType(kControlMute);
    EXPECT_EQ(MixerControlType(), kControlMute);
    EXPECT_EQ(MixerChannelCount(), 1u);
    EXPECT_EQ(MixerValue(), s.muted);
  }

  SelectMixerDestination("RECORDING control");  // names whatever their case
  EXPECT_EQ(MixerLineType(), kLineWaveIn);
  EXPECT_EQ(MixerSourceNames(), "SW Synth\r\nCD Audio\r\nLine In\r\nMicrophone");
  EXPECT_EQ(MixerControlNames(), "Volume\r\nRecording Source");
  SelectMixerControl("Recording Source");
  EXPECT_EQ(MixerControlType(), kControlMux);
  EXPECT_EQ(MixerItemNames(), "SW Synth\r\nCD Audio\r\nLine In\r\nMicrophone");
  EXPECT_EQ(MixerValue(), 0);  // the first item; the microphone is recorded
  SelectMixerItem("Microphone");
  EXPECT_EQ(MixerValue(), 1);
  SelectMixerItem("Line In");
  SetMixerValue(0.9);  // one source at a time
  EXPECT_EQ(MixerValue(), 1);
  SetMixerValue(0);  // an item is never cleared by itself
  EXPECT_EQ(MixerValue(), 1);
  SelectMixerItem("Microphone");
  EXPECT_EQ(MixerValue(), 0);

  // Names and types the mixer lacks leave the selection as it was.
  SelectMixerSource("Wave");  // a playback source, not one of this destination
  SelectMixerControl("Treble");
  SelectMixerLineType(0x1009);
  EXPECT_EQ(MixerLineType(), kLineWaveIn);
  EXPECT_EQ(MixerControlType(), kControlMux);
  // A type finds its line under its destination.
  SelectMixerLineType(kLineCompactDisc);
  EXPECT_EQ(MixerSourceNames(), "Wave\r\nSW Synth\r\nCD Audio\r\nLine In\r\nMicrophone");
  EXPECT_EQ(MixerControlNames(), "Volume\r\nMute");
  // An unknown device opens the first anew, at its first destination.
  SelectMixerDevice("Sound Blaster");
  EXPECT_EQ(MixerLineType(), kLineSpeakers);
  EXPECT_EQ(MixerItemNames(), "");
}

TEST_F(Mixer, ChannelsAndTheGainsOfTheOutputs) {
  SelectMixerSource("Wave");
  SetMixerChannel(1);
  SetMixerValue(0.25);
  EXPECT_EQ(MixerValue(), 0.25);
  SetMixerChannel(0);
  EXPECT_EQ(MixerValue(), 1);
  SetMixerChannel(7);  // beyond the count: all channels, read as the first
  SetMixerValue(0.5);
  SetMixerChannel(1);
  EXPECT_EQ(MixerValue(), 0.5);
  EXPECT_EQ(g_output_gains.wave, (StereoGain{32768 / 65535.0, 32768 / 65535.0}));
  EXPECT_TRUE(IsUnity(g_output_gains.music));

  SelectMixerDestination("Volume Control");  // the master scales every output
  SetMixerChannel(0);
  SetMixerValue(0.25);
  const double quarter = 16384 / 65535.0;
  EXPECT_EQ(g_output_gains.wave, (StereoGain{quarter * (32768 / 65535.0), 32768 / 65535.0}));
  EXPECT_EQ(g_output_gains.music, (StereoGain{quarter, 1}));
  EXPECT_EQ(g_output_gains.cd, (StereoGain{quarter, 1}));

  SelectMixerSource("CD Audio");
  SelectMixerControl("mute");
  SetMixerValue(1);
  EXPECT_EQ(g_output_gains.cd, (StereoGain{0, 0}));
  EXPECT_EQ(g_output_gains.music, (StereoGain{quarter, 1}));
}

}  // namespace
}  // namespace arbor
