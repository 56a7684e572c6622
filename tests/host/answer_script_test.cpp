// Input-script answer lines: the buttons and texts that answer message
// boxes and the input dialog, and the errors of lines that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/input_script.h"

namespace arbor {
namespace {

TEST(AnswerScript, ButtonsByCodeOrNameAndQuotedTexts) {
  struct Case {
    std::string line;
    int button;
    std::string text;
  } cases[] = {
      {"3 answer 1", 1, ""},          {"3 answer 7", 7, ""},      {"3 answer ok", 1, ""},
      {"3 answer cancel", 2, ""},     {"3 answer abort", 3, ""},  {"3 answer retry", 4, ""},
      {"3 answer ignore", 5, ""},     {"3 answer yes", 6, ""},    {"3 answer no  # a comment", 7, ""},
      {"3 answer \"\"", 0, ""},       {"3 answer \"a # b\\n\\\"c\\\"\\\\\"  # comment", 0, "a # b\n\"c\"\\"},
      {"3 answer \"cancel\"", 0, "cancel"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptedEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript(c.line, events, error)) << c.line << ": " << error;
    ASSERT_EQ(events.size(), 1u) << c.line;
    EXPECT_TRUE(events[0].answer) << c.line;
    EXPECT_EQ(events[0].tick, 3u);
    EXPECT_EQ(events[0].reply.button, c.button) << c.line;
    EXPECT_EQ(events[0].reply.text, c.text) << c.line;
  }
}

// Refused lines include a missing reply, codes 0 and 8, upper-case or unknown names, an unclosed
// quote, anything after the reply, the unknown escape \q, and a raw 0xFF byte inside quotes.
TEST(AnswerScript, BadLinesSayWhatIsWrong) {
  for (const char* line : {"answer", "answer 0", "answer 8", "answer OK", "answer maybe", "answer \"open",
                           "answer \"x\" more", "answer yes no", "answer \"\\q\"", "answer \"\xFF\""}) {
    std::vector<ScriptedEvent> events;
    std::string error;
    EXPECT_FALSE(ParseInputScript(std::string("1 ") + line + "\n", events, error)) << line;
    // rfind at position 0 checks that the error starts with the line number.
    EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << line << ": " << error;
  }
}

}  // namespace
}  // namespace arbor
