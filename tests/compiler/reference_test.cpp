// The language reference is made from the compiler's tables; the copy in
// docs/ must be what the tables make now.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "compiler/reference.h"

namespace arbor {
namespace {

TEST(Reference, TheDocumentMatchesTheTables) {
  std::ifstream file(std::string(ARBOR_SOURCE_DIR) + "/docs/instructions.md");
  std::stringstream kept;
  kept << file.rdbuf();
  EXPECT_TRUE(kept.str() == InstructionReference())
      << "docs/instructions.md is out of date: arbor help instructions > docs/instructions.md";
}

TEST(Reference, EntriesAreFoundAsSourceFindsNames) {
  const std::string exit_code = InstructionEntry("exitcode");  // case as source allows
  EXPECT_NE(exit_code.find("| 245 | `ExitCode` | command | a number |"), std::string::npos) << exit_code;
  EXPECT_NE(InstructionEntry("IfElse").find("`IfCondition`: boolean = True; `ThenBranch`: commands"),
            std::string::npos);
  EXPECT_NE(InstructionEntry("NumberVariable").find("assigns a number"), std::string::npos);
  EXPECT_EQ(InstructionEntry("Frobnicate"), "");
}

}  // namespace
}  // namespace arbor
