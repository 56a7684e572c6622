// Joysticks: the rest rule, the axis arithmetic (dead band, scaling, the
// mirrored Y) and the reads through a host, once a tick.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "comm/joystick.h"
#include "host/headless/headless_host.h"
#include "interp/waits.h"
#include "startup/memory.h"
#include "startup/runtime.h"

namespace arbor {
namespace {

TEST(JoystickRest, EachStepOfTheRule) {
  using E = JoystickEvent;
  struct Case {
    JoystickGate before;
    E event;
    JoystickGate after;
    bool may_ask_after;
  };
  const Case cases[] = {
      {{false, 0}, E::Read, {true, 0}, false},     // once a tick
      {{true, 0}, E::Tick, {false, 0}, true},      // and again the next
      {{false, 0}, E::Failed, {true, 90}, false},  // a failure rests it
      {{true, 90}, E::Tick, {false, 89}, false},
      {{false, 2}, E::Tick, {false, 1}, false},
      {{false, 1}, E::Tick, {false, 0}, true},     // the 90th tick after it asks again
      {{true, 0}, E::Failed, {true, 90}, false},   // failing again rests it anew
  };
  for (const Case& c : cases) {
    const JoystickGate after = NextGate(c.before, c.event);
    EXPECT_EQ(after, c.after) << c.before.read_this_tick << " " << c.before.rest_ticks << " event " << static_cast<int>(c.event);
    EXPECT_EQ(MayAsk(after), c.may_ask_after);
  }
}

TEST(JoystickAxis, DeadBandScalingAndMirroredY) {
  struct Case {
    JoystickAxis axis;
    bool y;
    std::int64_t last;  // -1: no position taken yet
    bool taken;
    double value;
  };
  const Case cases[] = {
      {{502, 0, 1023}, false, 500, false, 0},    // a change of 2 on 0..1023 is jitter
      {{498, 0, 1023}, false, 500, false, 0},    // either way
      {{503, 0, 1023}, false, 500, true, -0.018},  // 3 is a move: (1006 - 1024) / 1024, to 0.001
      {{0, 0, 1023}, false, -1, true, -1},
      {{1023, 0, 1023}, false, -1, true, 0.998},  // (2046 - 1024) / 1024, to 0.001
      {{0, 0, 1023}, true, -1, true, 1},          // Y: up is positive
      {{1023, 0, 1023}, true, -1, true, -0.998},
      {{1, 0, 1023}, false, 0, false, 0},        // the first reading is taken; later ones filtered
      {{5000, 0, 1023}, false, -1, true, 0.998},  // clamped into the range first
      {{512, 0, 1023}, false, -1, true, 0},       // the middle
      {{32767, 0, 65535}, false, 40000, true, 0},  // -0.03 of a step: 0, never -0
      {{1, 0, 1}, false, -1, true, 0},            // a range of 2 or less reads 0
      {{7, 7, 7}, false, -1, true, 0},            // no such axis
      {{0, 10, 3}, false, -1, true, 0},           // a range upside down is no range
  };
  for (const Case& c : cases) {
    const std::int64_t last = c.last;
    const AxisTake take = TakeAxis(c.axis, c.y, c.last >= 0 ? &last : nullptr);
    SCOPED_TRACE(::testing::Message() << "position " << c.axis.position << " of " << c.axis.minimum << ".."
                                      << c.axis.maximum << (c.y ? " (y)" : "") << " after " << c.last);
    EXPECT_EQ(take.taken, c.taken);
    if (c.taken) {
      EXPECT_DOUBLE_EQ(take.value, c.value);
      EXPECT_FALSE(std::signbit(take.value) && take.value == 0);
    }
  }
}

// Through the headless host: what the program reads, and how often the
// joystick is asked.
class JoystickReads : public ::testing::Test {
 protected:
  void Start(const std::string& script) {
    ASSERT_TRUE(MemoryStart());
    std::vector<ScriptedEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript(script, events, error)) << error;
    host_ = std::make_unique<HeadlessHost>(0, std::move(events));
    runtime_ = std::make_unique<Runtime>();
    SetHost(host_.get());
  }
  void TearDown() override { SetHost(nullptr); }
  // The next tick as the main window has it: the host's, then the tick work's first step.
  void Tick() {
    HostEvent e;
    while (host_->NextEvent(e, true) && e.type != HostEvent::Type::Tick) {}
    JoystickTick();
  }
  int Reads(int index) const { return host_->JoystickState().Reads(index); }

  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<Runtime> runtime_;
};

TEST_F(JoystickReads, OneReadATickWhateverTheProgramAsks) {
  Start("0 joy 0 axis x 65535\n0 joy 0 button 2 down\n1 joy 0 axis x 0\n");
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(PolledJoystick(0)->value[0], 1);
  EXPECT_TRUE(PolledJoystick(0)->buttons[1]);
  EXPECT_FALSE(PolledJoystick(0)->buttons[0]);
  EXPECT_EQ(Reads(0), 1);
  Tick();
  EXPECT_DOUBLE_EQ(PolledJoystick(0)->value[0], -1);
  EXPECT_DOUBLE_EQ(PolledJoystick(0)->value[1], 0);  // resting in the middle
  EXPECT_EQ(Reads(0), 2);
  EXPECT_EQ(PolledJoystick(4), nullptr);
  EXPECT_EQ(PolledJoystick(-1), nullptr);
}

TEST_F(JoystickReads, AFailedJoystickReadsZeroAndIsAskedAgainAfter90Ticks) {
  Start("0 joy 3 axis y 0\n0 joy 3 button 4 down\n5 joy 3 unplug\n50 joy 3 axis x 0\n");
  EXPECT_DOUBLE_EQ(PolledJoystick(3)->value[1], 1);
  for (int t = 1; t <= 5; ++t) Tick();
  const JoystickEntry* stick = PolledJoystick(3);  // unplugged at tick 5: everything 0
  EXPECT_DOUBLE_EQ(stick->value[1], 0);
  EXPECT_FALSE(stick->buttons[3]);
  EXPECT_EQ(Reads(3), 2);
  for (int t = 6; t <= 94; ++t) {
    Tick();
    EXPECT_DOUBLE_EQ(PolledJoystick(3)->value[0], 0) << "tick " << t;
  }
  EXPECT_EQ(Reads(3), 2);  // not asked while it rests, though plugged in again at 50
  Tick();                  // tick 95: 90 ticks after the failure
  EXPECT_DOUBLE_EQ(PolledJoystick(3)->value[0], -1);
  EXPECT_EQ(Reads(3), 3);
}

TEST(JoystickScript, LinesAndTheirErrors) {
  std::vector<ScriptedEvent> events;
  std::string error;
  ASSERT_TRUE(ParseInputScript("3 joy 2 axis z 65535\n4 joy 1 button 4 up\n5 joy 0 unplug\n", events, error)) << error;
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events[0].joystick);
  EXPECT_EQ(events[0].joy.index, 2);
  EXPECT_EQ(events[0].joy.axis, 2);
  EXPECT_EQ(events[0].joy.position, 65535);
  EXPECT_EQ(events[1].joy.button, 3);
  EXPECT_FALSE(events[1].joy.down);
  EXPECT_EQ(events[2].joy.what, JoystickAction::What::Unplug);
  for (const char* bad : {"1 joy 4 axis x 0", "1 joy 0 axis w 0", "1 joy 0 axis x 65536", "1 joy 0 axis x -1",
                          "1 joy 0 button 5 down", "1 joy 0 button 1 pressed", "1 joy 0 wiggle", "1 joy x axis x 0",
                          "1 joy 0 axis x 5 more", "1 joy 0 unplug now"}) {
    events.clear();
    EXPECT_FALSE(ParseInputScript(bad, events, error)) << bad;
    EXPECT_NE(error.find("line 1: joy"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace arbor
