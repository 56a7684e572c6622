// The message box and the input dialog: the operands made into requests,
// the answers the program gets, and the foreground command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/scoped_language.h"
#include "system/file_runner.h"
#include "system/message_box.h"

namespace arbor {
namespace {

using test::Program;
using test::ProgramRun;

// Collects the button codes in the order the request lists them.
std::vector<int> Codes(const MessageBoxRequest& r) {
  std::vector<int> codes;
  for (const MessageBoxButton& b : r.buttons) codes.push_back(b.code);
  return codes;
}

// default_button counts from 1 into the set's buttons. 5 in a three-button set clamps to the last,
// and 0, negatives and INT32_MIN clamp to the first. Set numbers outside 0 to 5 give set 0's
// single button.
TEST(MessageBox, ButtonSetsInOrderWithTheDefaultClamped) {
  struct Case {
    int set, default_button;
    std::vector<int> codes;
    int default_code;
  } cases[] = {
      {0, 1, {1}, 1},
      {1, 2, {1, 2}, 2},
      {2, 3, {3, 4, 5}, 5},
      {3, 5, {6, 7, 2}, 2},  // beyond the count: the last button
      {4, 0, {6, 7}, 6},     // below 1: the first
      {5, -7, {4, 2}, 4},
      {6, 2, {1}, 1},        // unknown sets are OK alone
      {-1, 1, {1}, 1},
      {INT32_MIN, INT32_MIN, {1}, 1},
  };
  for (const Case& c : cases) {
    // The arguments are the caption, the text, the icon number, the button set and the default
    // button.
    const MessageBoxRequest r = MakeMessageBoxRequest("t", "x", 0, c.set, c.default_button);
    EXPECT_EQ(Codes(r), c.codes) << "set " << c.set;
    EXPECT_EQ(r.DefaultCode(), c.default_code) << "set " << c.set;
  }
}

TEST(MessageBox, CaptionsIconsAndWhatClosingAnswers) {
  // Icon number 3 gives the exclamation icon. The caption keeps only its first line, and the
  // text's CRLF and lone CR ends become LF.
  const MessageBoxRequest yes_no_cancel = MakeMessageBoxRequest("Title\rrest\r\n", "one\r\ntwo\rthree\n", 3, 3, 1);
  EXPECT_EQ(yes_no_cancel.caption_utf8, "Title");
  EXPECT_EQ(yes_no_cancel.text_utf8, "one\ntwo\nthree\n");
  EXPECT_EQ(yes_no_cancel.icon, MessageIcon::Exclamation);
  ASSERT_EQ(yes_no_cancel.buttons.size(), 3u);
  EXPECT_EQ(yes_no_cancel.buttons[0].caption_utf8, "Yes");
  EXPECT_EQ(yes_no_cancel.buttons[1].caption_utf8, "No");
  EXPECT_EQ(yes_no_cancel.buttons[2].caption_utf8, "Cancel");
  // Closing the box answers Cancel when the set has one.
  EXPECT_EQ(yes_no_cancel.CloseCode(), kButtonCancel);

  // A caption that starts with a line end comes out empty.
  EXPECT_EQ(MakeMessageBoxRequest("\rx", "", 5, 0, 1).caption_utf8, "");
  EXPECT_EQ(MakeMessageBoxRequest("", "", 5, 0, 1).icon, MessageIcon::None);
  EXPECT_EQ(MakeMessageBoxRequest("", "", -1, 0, 1).icon, MessageIcon::None);
  // A set with only OK closes with OK.
  EXPECT_EQ(MakeMessageBoxRequest("", "", 0, 0, 1).CloseCode(), kButtonOk);
  EXPECT_EQ(MakeMessageBoxRequest("", "", 0, 2, 1).CloseCode(), 0);  // Abort Retry Ignore
  EXPECT_EQ(MakeMessageBoxRequest("", "", 0, 4, 1).CloseCode(), 0);  // Yes No
}

TEST(MessageBox, CancelSpeaksTheProgramsLanguage) {
  // The language stays set until czech goes out of scope at the end of the test.
  test::ScopedLanguage czech(kCzechRow);
  EXPECT_EQ(MakeMessageBoxRequest("", "", 0, 5, 1).buttons[1].caption_utf8, "Storno");
  EXPECT_EQ(MakeInputDialogRequest("", "", "", "", "").cancel_utf8, "Storno");
  // Texts come from the language's code page.
  const InputDialogRequest r = MakeInputDialogRequest("P\xF8\xEDklad", "a", "b", "c", "\x9A");
  EXPECT_EQ(r.title_utf8, "P\u0159\u00EDklad");
  EXPECT_EQ(r.text_utf8, "\u0161");
}

// Each script line gives a tick and an answer, and the answers are taken in order by the dialogs
// shown at tick 0. Yes No gets "no", which is 7. OK Cancel takes the number 2 as it stands. The
// quoted answer's escaped quotes become plain ones, and "cancel" on an input dialog gives an empty
// text.
TEST(MessageBox, ProgramsGetTheScriptedAnswersOrTheDefault) {
  ProgramRun run(Program("NumberVariable a = 0\nNumberVariable b = 0\nNumberVariable c = 0\nTextVariable t = \"\"\n"
                         "TextVariable u = \"\"\nTextVariable v = \"\"",
                         "NumberVariable a\n  MessageBox\n    \"A\"\n    \"x\"\n    2\n    4\n    1\n"
                         "NumberVariable b\n  MessageBox\n    \"B\"\n    \"x\"\n    0\n    1\n    1\n"
                         "NumberVariable c\n  MessageBox\n    \"C\"\n    \"x\"\n    0\n    3\n    2\n"
                         "TextVariable t\n  InputDialog\n    \"T\"\n    \"1\"\n    \"2\"\n    \"3\"\n    \"old\"\n"
                         "TextVariable u\n  InputDialog\n    \"U\"\n    \"\"\n    \"\"\n    \"\"\n    \"old\"\n"
                         "TextVariable v\n  InputDialog\n    \"V\"\n    \"\"\n    \"\"\n    \"\"\n    \"old\"\n"),
                 0, "0 answer no\n0 answer 2\n0 answer abort\n0 answer \"new \\\"one\\\"\"\n0 answer cancel\n");
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("a"), 7);
  EXPECT_EQ(run.Number("b"), 2);
  EXPECT_EQ(run.Number("c"), 7);  // no Abort in Yes No Cancel: the default, No
  EXPECT_EQ(run.TextOf("t"), "new \"one\"");
  EXPECT_EQ(run.TextOf("u"), "");
  EXPECT_EQ(run.TextOf("v"), "old");  // unanswered: OK
  // The unanswered dialog is recorded too, so three requests are listed.
  ASSERT_EQ(run.host().InputDialogRequests().size(), 3u);
  const InputDialogRequest& first = run.host().InputDialogRequests()[0];
  EXPECT_EQ(first.title_utf8, "T");
  EXPECT_EQ(first.labels_utf8, (std::array<std::string, 3>{"1", "2", "3"}));
  // The fifth operand, "old", is the text the dialog starts with and the one it returns when left
  // unanswered.
  EXPECT_EQ(first.text_utf8, "old");
}

// The answer is scripted for tick 2. The first box, at tick 0, gets its default, OK = 1. The wait
// carries the run past tick 2, so the second box takes the Cancel answer, 2.
TEST(MessageBox, AnAnswerWaitsForItsTick) {
  ProgramRun run(Program("NumberVariable a = 0\nNumberVariable b = 0",
                         "NumberVariable a\n  MessageBox\n    \"A\"\n    \"x\"\n    0\n    1\n    1\n"
                         "WaitCommand\n  3\n"
                         "NumberVariable b\n  MessageBox\n    \"B\"\n    \"x\"\n    0\n    1\n    1\n"),
                 0, "2 answer cancel\n");
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("a"), 1);  // before tick 2: the default
  EXPECT_EQ(run.Number("b"), 2);
}

// As a function, IsForeground reads the remembered state, which starts false; as a command, it
// sets that state. Of the four commands, only the first True and the final False change it, giving
// the two host changes.
TEST(Foreground, TheStateIsRememberedAndOnlyChangesReachTheHost) {
  ProgramRun run(Program("BoolVariable before = true\nBoolVariable after = false",
                         "BoolVariable before\n  IsForeground\n"
                         "IsForeground\n  False\n"  // already so: nothing
                         "IsForeground\n  True\n"
                         "IsForeground\n  True\n"
                         "BoolVariable after\n  IsForeground\n"
                         "IsForeground\n  False\n"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_FALSE(run.Boolean("before"));
  EXPECT_TRUE(run.Boolean("after"));
  EXPECT_EQ(run.host().ForegroundChanges(), 2);
}

// The external MessageBoxA is the same box: its style word packs the set,
// the icon and the default button.
TEST(MessageBox, TheExternalFunctionShowsTheSameBox) {
  // The defined block gets its arguments written from offset 8: a zero first argument, pointers to
  // the text and the caption, then the style word.
  const std::string call = "NumberVariable d\n  DefineExternal\n    LoadLibraryNum\n      \"user32\"\n"
                           "    \"MessageBox\"\n    4\n    False\n"
                           "WritePointer\n  Add\n    NumberVariable d\n    8\n"
                           "MemInt32\n  0\nMemTextPointer\n  \"Sure?\"\nMemTextPointer\n  \"Quit\"\n"
                           "MemInt32\n  547\n";  // 0x223: Yes No Cancel, question, third button
  // Both calls show the box, and the first takes the scripted yes, which is 6.
  ProgramRun run(Program("NumberVariable d = 0\nNumberVariable a = 0\nNumberVariable b = 0",
                         call + "NumberVariable a\n  CallExternal\n    NumberVariable d\n"
                                "NumberVariable b\n  CallExternal\n    NumberVariable d\n"),
                 0, "0 answer yes\n");
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("a"), 6);
  EXPECT_EQ(run.Number("b"), 2);  // unanswered: the default, Cancel
  ASSERT_EQ(run.host().MessageBoxRequests().size(), 2u);
  const MessageBoxRequest& box = run.host().MessageBoxRequests()[0];
  // The second pointer argument became the caption and the first the text.
  EXPECT_EQ(box.caption_utf8, "Quit");
  EXPECT_EQ(box.text_utf8, "Sure?");
  EXPECT_EQ(box.icon, MessageIcon::Question);
}

}  // namespace
}  // namespace arbor
