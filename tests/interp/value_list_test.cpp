// Value lists keep their elements in the player's allocator: growing keeps
// every value and handle, pushing one of the list's own elements while it
// grows copies the right value, and everything goes back when the list does.
#include "interp/value_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "startup/memory.h"

namespace arbor {
namespace {

std::string Chars(const Text& t) { return std::string(t.Chars(), static_cast<std::size_t>(t.Length())); }

TEST(ValueList, GrowingKeepsEveryValue) {
  ValueList<double> numbers{1};
  ValueList<Text> texts{1};
  for (int i = 0; i < 5000; ++i) {
    // Each push reads an element of the list itself, also when it must grow.
    numbers.Push(i == 0 ? 0.0 : numbers[static_cast<std::size_t>(i - 1)]);
    numbers[static_cast<std::size_t>(i)] += 1;
    if (i == 0) texts.Push(Text("a"));
    else texts.Push(texts[static_cast<std::size_t>(i - 1)]);
  }
  ASSERT_EQ(numbers.Count(), 5000);
  ASSERT_EQ(texts.Count(), 5000);
  for (int i = 0; i < 5000; ++i) {
    EXPECT_EQ(numbers[static_cast<std::size_t>(i)], i + 1) << i;
    EXPECT_EQ(Chars(texts[static_cast<std::size_t>(i)]), "a") << i;
  }
  numbers.Pop(4999);
  texts.Pop(10000);  // never below zero
  EXPECT_EQ(numbers.Count(), 1);
  EXPECT_EQ(texts.Count(), 0);
}

// The capacity is taken from the allocator, so it counts against the cap,
// and the list and the texts it held are all given back.
TEST(ValueList, StorageIsThePlayersMemory) {
  MemoryStart();  // its first region is kept for good
  const MemoryStats before = MemoryGetStats();
  {
    ValueList<double> numbers{16};
    ValueList<Text> texts{16};
    for (int i = 0; i < 1 << 20; ++i) numbers.Push(i);
    for (int i = 0; i < 1000; ++i) texts.Push(Text(std::string(300, static_cast<char>('a' + i % 26)).c_str()));
    EXPECT_GE(MemoryGetStats().system_bytes, before.system_bytes + (std::size_t{8} << 20));
    EXPECT_EQ(Chars(texts[999]), std::string(300, 'a' + 999 % 26));
  }
  EXPECT_EQ(MemoryGetStats().heap_blocks, before.heap_blocks);
  EXPECT_EQ(MemoryGetStats().system_bytes, before.system_bytes);
}

}  // namespace
}  // namespace arbor
