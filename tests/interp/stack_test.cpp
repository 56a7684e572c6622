// The compiler and the calls look at the stack that is really left, so
// deep programs end normally on a small stack too.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>

#include "compiler/compiler.h"
#include "startup/startup.h"
#include "support/fixtures.h"
#include "support/program_runner.h"

namespace arbor {
namespace {

// Runs `body` on a thread of its own with a stack of `bytes`.
void OnStackOf(std::size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  auto run = [](void* f) -> void* {
    (*static_cast<const std::function<void()>*>(f))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(Stack, TheCompilerRefusesWhatTheStackCannotTake) {
  constexpr std::uint32_t kAbs = 101, kExitCode = 245;
  std::vector<std::uint32_t> ids = {element::kFunction, kExitCode};
  ids.insert(ids.end(), 4000, kAbs);
  ids.insert(ids.end(), {element::kNumberLiteral, element::kDigit0 + 3});
  ImageWriter w = test::MinimalProgram();
  w.SetGroup(Group::Program, test::ChainTree(ids), static_cast<std::uint32_t>(ids.size()));
  const std::vector<std::uint8_t> image = w.Build();
  bool loaded = false, compiled = true;
  OnStackOf(512 * 1024, [&] {
    Runtime runtime;
    loaded = LoadProgramBytes(runtime, "deep", image).ok;
    compiled = CompileProgram(runtime.image, runtime.values);
  });
  EXPECT_TRUE(loaded);  // 4,002 levels are within the limit of the image
  EXPECT_FALSE(compiled);
}

// 300 levels of Abs around a recursive call on a 2 MiB stack: the calls the
// stack cannot take are skipped, as calls past the depth limit are.
TEST(Stack, CallsStopWhereTheStackEnds) {
  const std::string source = test::RecursionInsideAbs(300);
  double depth = -1;
  std::string error;
  OnStackOf(2 * 1024 * 1024, [&] {
    test::ProgramRun run(source, 1);
    error = run.error();
    depth = run.Number("depth");
  });
  EXPECT_EQ(error, "");
  EXPECT_GE(depth, 2);
  EXPECT_LE(depth, 199);
}

}  // namespace
}  // namespace arbor
