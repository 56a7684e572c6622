// Input-script control lines: what the user does to a window control, and
// the clear errors of lines that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/input_script.h"

namespace arbor {
namespace {

using Kind = ControlAction::Kind;

// Parses one script line and checks, without stopping the test, that it was accepted and gave
// exactly one event. On failure it returns a default ScriptedEvent, so the caller's checks fail on
// their own instead of indexing an empty vector.
ScriptedEvent ParseOne(const std::string& line) {
  std::vector<ScriptedEvent> events;
  std::string error;
  EXPECT_TRUE(ParseInputScript(line, events, error)) << line << ": " << error;
  EXPECT_EQ(events.size(), 1u) << line;
  return events.empty() ? ScriptedEvent{} : events[0];
}

// The table covers several cases: the id reaching the top of the 32-bit range, select -1 for no
// item, and a value of 0 for actions that take none. It also checks that a '#' or a run of spaces
// inside the quotes stays in the text. A trailing '\r' and anything after an unquoted '#' are
// dropped, and a tab may stand where a space would.
TEST(ControlScript, LinesGiveTheirActions) {
  struct Case {
    std::string line;
    Kind kind;
    std::int32_t id, value;
    std::string text;
  };
  const Case cases[] = {
      {"5 control 3 click", Kind::Click, 3, 0, ""},
      {"1 control 0 double  # the first record", Kind::Double, 0, 0, ""},
      {"1 control 2147483647 focus", Kind::Focus, 2147483647, 0, ""},
      {"1 control 6 select -1", Kind::Select, 6, -1, ""},
      {"1 control 6 select 12", Kind::Select, 6, 12, ""},
      {"1 control 1 check 2", Kind::Check, 1, 2, ""},
      {"1 control 4 text \"\"", Kind::Text, 4, 0, ""},
      {"1 control 4 text \"a \\\"b\\\" # c\\\\d\\ne\\tf\\r\"  # a \"comment\"", Kind::Text, 4, 0,
       "a \"b\" # c\\d\ne\tf\r"},
      {"1 control 4 text\t\"  both  ends  \"", Kind::Text, 4, 0, "  both  ends  "},
      {"1 control 4 text \"Žluťoučký kůň 🐎\"\r", Kind::Text, 4, 0, "Žluťoučký kůň 🐎"},
  };
  for (const Case& c : cases) {
    const ScriptedEvent e = ParseOne(c.line);
    EXPECT_TRUE(e.control) << c.line;
    EXPECT_EQ(e.action.kind, c.kind) << c.line;
    EXPECT_EQ(e.action.id, c.id) << c.line;
    EXPECT_EQ(e.action.value, c.value) << c.line;
    EXPECT_EQ(e.action.text, c.text) << c.line;
  }
  // The tick is the line's first number: "5 control 3 click" gives 5.
  EXPECT_EQ(ParseOne("5 control 3 click").tick, 5u);
}

// Each word is appended to "2 control 9 scroll ", with "left" and "right" read as lineup and
// linedown. Only thumbposition and thumbtrack carry a position; the others leave value 0. The
// lowest position is written -2147483647 - 1 because the literal 2147483648 does not fit a 32-bit
// int.
TEST(ControlScript, ScrollLinesNameTheirTypeAndThumbPosition) {
  struct Case {
    std::string words;
    ScrollType type;
    std::int32_t value;
  };
  const Case cases[] = {
      {"lineup", ScrollType::LineUp, 0},       {"left", ScrollType::LineUp, 0},
      {"linedown", ScrollType::LineDown, 0},   {"right", ScrollType::LineDown, 0},
      {"pageup", ScrollType::PageUp, 0},       {"pagedown", ScrollType::PageDown, 0},
      {"top", ScrollType::Top, 0},             {"bottom", ScrollType::Bottom, 0},
      {"endscroll", ScrollType::EndScroll, 0}, {"thumbposition 40", ScrollType::ThumbPosition, 40},
      {"thumbtrack -2147483648", ScrollType::ThumbTrack, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    const ScriptedEvent e = ParseOne("2 control 9 scroll " + c.words);
    EXPECT_EQ(e.action.kind, Kind::Scroll) << c.words;
    EXPECT_EQ(e.action.scroll, c.type) << c.words;
    EXPECT_EQ(e.action.value, c.value) << c.words;
  }
}

// The "\xff" cases put in a byte that cannot be UTF-8. The NUL cases build the string with an
// explicit length, 20 and 8, so the embedded '\0' is kept instead of ending the literal. The flags
// after find are lowercase and may appear once each, so "Case" and a repeated "case" both fail.
TEST(ControlScript, BadLinesSayWhatIsWrong) {
  const std::pair<std::string, std::string> cases[] = {
      {"control", "control needs a control number 0 to 2147483647"},
      {"control -1 click", "control needs a control number 0 to 2147483647"},
      {"control 2147483648 click", "control needs a control number 0 to 2147483647"},
      {"control 1", "control needs click, double, text, select, check, scroll, focus or close"},
      {"control 1 push", "control needs click, double, text, select, check, scroll, focus or close"},
      {"control 1 close now", "unexpected 'now' after control close"},
      {"control 1 click now", "unexpected 'now' after control click"},
      {"control 1 text abc", "control text needs a text in double quotes"},
      {"control 1 text", "control text needs a text in double quotes"},
      {"control 1 text \"a # b", "the text needs its closing quote"},
      {"control 1 text \"a\\", "the text needs its closing quote"},
      {"control 1 text \"a\\q\"", "unknown escape in the text (\\\" \\\\ \\n \\r \\t)"},
      {"control 1 text \"a\" b", "unexpected 'b' after control text"},
      {"control 1 text \"\xff\"", "control text needs UTF-8"},
      {std::string("control 1 text \"a\0b\"", 20), "control text cannot hold a NUL character"},
      {"control 1 select -2", "select needs an item index, -1 for none"},
      {"control 1 select", "select needs an item index, -1 for none"},
      {"control 1 check 3", "check needs a state 0, 1 or 2"},
      {"control 1 check", "check needs a state 0, 1 or 2"},
      {"control 1 scroll sideways",
       "scroll needs lineup, linedown, pageup, pagedown, thumbposition, thumbtrack, top, bottom or endscroll"},
      {"control 1 scroll thumbtrack", "scroll thumbtrack needs a position, a 32-bit number"},
      {"control 1 scroll thumbposition 2147483648", "scroll thumbposition needs a position, a 32-bit number"},
      {"control 1 scroll lineup 5", "unexpected '5' after control scroll"},
      {"find", "find needs a text in double quotes"},
      {"find abc", "find needs a text in double quotes, or cancel"},
      {"find cancel now", "find needs a text in double quotes, or cancel"},
      {"find \"a", "the text needs its closing quote"},
      {"find \"\xff\"", "find needs UTF-8"},
      {std::string("find \"\0\"", 8), "find cannot hold a NUL character"},
      {"find \"a\" Case", "unexpected 'Case' after find (case and word, each once)"},
      {"find \"a\" case case", "unexpected 'case' after find (case and word, each once)"},
  };
  for (const auto& [line, message] : cases) {
    std::vector<ScriptedEvent> events;
    std::string error;
    EXPECT_FALSE(ParseInputScript("1 control 1 click\n3 " + line + "\n", events, error)) << line;
    EXPECT_EQ(error, "line 2: " + message) << line;
  }
}

// Find lines carry no control number, so the id stays 0, and their flags go into value as a bit
// mask. A quoted "cancel" is a search text, while a bare cancel gives FindCancel.
TEST(ControlScript, FindAndCloseLinesGiveTheirActions) {
  struct Case {
    std::string line;
    Kind kind;
    std::int32_t id, value;
    std::string text;
  };
  const Case cases[] = {
      {"1 control 12 close", Kind::Close, 12, 0, ""},
      {"1 find \"needle\"", Kind::Find, 0, 0, "needle"},
      {"1 find \"a # b\" case  # a comment", Kind::Find, 0, kFindMatchCase, "a # b"},
      {"1 find \"\" word", Kind::Find, 0, kFindWholeWord, ""},
      {"1 find \"Kůň \\\"\\n\" word case", Kind::Find, 0, kFindMatchCase | kFindWholeWord, "Kůň \"\n"},
      {"1 find\t\"cancel\"", Kind::Find, 0, 0, "cancel"},
      {"1 find cancel", Kind::FindCancel, 0, 0, ""},
      {"1 find cancel # gave up", Kind::FindCancel, 0, 0, ""},
  };
  for (const Case& c : cases) {
    const ScriptedEvent e = ParseOne(c.line);
    EXPECT_TRUE(e.control) << c.line;
    EXPECT_EQ(e.action.kind, c.kind) << c.line;
    EXPECT_EQ(e.action.id, c.id) << c.line;
    EXPECT_EQ(e.action.value, c.value) << c.line;
    EXPECT_EQ(e.action.text, c.text) << c.line;
  }
}

// Only a control line's quotes hide a '#': other lines keep their comments
// where they were.
TEST(ControlScript, QuotesHideCommentsOnlyInControlLines) {
  std::vector<ScriptedEvent> events;
  std::string error;
  // On a char line the '#' after the quote starts a comment, leaving only a and the quote mark.
  // That gives two events, one per character.
  ASSERT_TRUE(ParseInputScript("1 char a\"#b\"\n", events, error)) << error;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].event.character, U'"');
  // A char line gives a plain event, not a control action.
  EXPECT_FALSE(events[0].control);
}

TEST(ControlScript, LongTextsArriveWhole) {
  std::string text;
  // Each repeat is 7 bytes, since č takes 2 bytes in UTF-8. The escaped \" becomes one quote, so
  // 140000 bytes of script text must unescape to exactly 120000.
  for (int i = 0; i < 20000; ++i) text += "ab#č\\\"";
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "ab#č\"";
  EXPECT_EQ(ParseOne("1 control 2 text \"" + text + "\"").action.text, expected);
}

}  // namespace
}  // namespace arbor
