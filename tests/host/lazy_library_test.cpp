// Libraries opened on first use: a missing one ends the run clearly.
#include <gtest/gtest.h>

#include "host/libraries/lazy_library.h"

namespace arbor {
namespace {

TEST(LazyLibrary, AMissingLibraryEndsTheRunSayingWhatNeededIt) {
  LazyLibrary missing("libarbor-none.so.0", "this test");
  EXPECT_EXIT(missing.Function("anything"), testing::ExitedWithCode(1),
              "^arbor: this test needs libarbor-none.so.0, which cannot be loaded: .*libarbor-none.so.0");
  LazyLibrary present("libc.so.6", "this test");
  EXPECT_NE(present.Function("strlen"), nullptr);
  EXPECT_EXIT(present.Function("arbor_no_such_function"), testing::ExitedWithCode(1),
              "^arbor: this test needs libc.so.6, which cannot be loaded: .*arbor_no_such_function");
}

TEST(LazyLibrary, LoadOnlySaysWhetherTheLibraryIsThere) {
  // For features that a missing library turns off without ending the run.
  LazyLibrary missing("libarbor-none.so.0", "this test");
  EXPECT_FALSE(missing.Load());
  LazyLibrary present("libc.so.6", "this test");
  EXPECT_TRUE(present.Load());
  EXPECT_NE(present.Function("strlen"), nullptr);
}

}  // namespace
}  // namespace arbor
