// Key codes and the input rings.
#include <gtest/gtest.h>

#include "interp/input.h"
#include "startup/runtime.h"

namespace arbor {
namespace {

// Checks how TranslateKeyCode maps a host key event to a code from its virtual key, extended flag
// and scan code. It also checks that InputRing drops its oldest entries, and how HandleInput
// updates g_input's key flags, count and buffer.
TEST(Input, KeyCodesOfTheRightHandAndKeypadKeys) {
  struct Case {
    std::uint32_t vk;
    bool extended;
    std::uint32_t scan;
    std::int32_t code;
  };
  // Enter gives 13 plainly and 173 extended; arrows without the extended flag become keypad codes,
  // so 37 gives 100; shift is told apart by scan code, where 0x36 gives 161.
  const Case cases[] = {
      {13, false, 0, 13},  {13, true, 0, 173},  {17, false, 0, 17},  {17, true, 0, 163},
      {18, true, 0, 165},  {16, false, 0x2A, 16}, {16, false, 0x36, 161}, {12, false, 0, 101},
      {37, true, 0, 37},   {38, true, 0, 38},   {39, true, 0, 39},   {40, true, 0, 40},
      {37, false, 0, 100}, {38, false, 0, 104}, {39, false, 0, 102}, {40, false, 0, 98},
      {33, false, 0, 105}, {34, false, 0, 99},  {35, false, 0, 97},  {36, false, 0, 103},
      {45, false, 0, 96},  {46, false, 0, 110}, {45, true, 0, 45},   {46, true, 0, 46},
      {65, false, 0, 65},
  };
  for (const Case& c : cases) {
    HostEvent e;
    e.virtual_key = c.vk;
    e.extended = c.extended;
    e.scan_code = c.scan;
    EXPECT_EQ(TranslateKeyCode(e), c.code) << c.vk << (c.extended ? " extended" : "");
  }
}

// 25 pushes into a ring that keeps 19, so 1 through 6 are lost.
TEST(Input, RingsKeepTheLastNineteen) {
  InputRing<int> ring;
  for (int i = 1; i <= 25; ++i) ring.Push(i);
  std::vector<int> kept;
  while (!ring.Empty()) kept.push_back(ring.Pop());
  ASSERT_EQ(kept.size(), 19u);
  EXPECT_EQ(kept.front(), 7);
  EXPECT_EQ(kept.back(), 25);
}

// The right alt press clears the control before it, so only 165 is down and buffered, and its
// release brings the count to zero.
TEST(Input, KeysSetFlagsAndRightAltDropsTheControlBeforeIt) {
  Runtime rt;
  HostEvent control;
  control.type = HostEvent::Type::KeyDown;
  control.virtual_key = 17;
  HostEvent right_alt = control;
  right_alt.virtual_key = 18;
  right_alt.extended = true;
  HandleInput(control);
  HandleInput(right_alt);
  EXPECT_FALSE(g_input.KeyDown[17]);
  EXPECT_TRUE(g_input.KeyDown[165]);
  EXPECT_EQ(g_input.KeysDownCount, 1);
  ASSERT_FALSE(g_input.KeyBuffer.Empty());
  EXPECT_EQ(g_input.KeyBuffer.Pop(), 165);
  EXPECT_TRUE(g_input.KeyBuffer.Empty());
  HostEvent up = right_alt;
  up.type = HostEvent::Type::KeyUp;
  HandleInput(up);
  EXPECT_EQ(g_input.KeysDownCount, 0);
}

}  // namespace
}  // namespace arbor
