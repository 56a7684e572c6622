// Building program source: what a source means, and what is wrong with it.
#include <gtest/gtest.h>

#include "startup/loader.h"
#include "startup/runtime.h"
#include "tools/source/source.h"

namespace arbor {
namespace {

struct Built {
  bool ok;
  SourceError error;
  std::vector<std::uint8_t> image;
};

Built Build(std::string_view text) {
  Built b;
  b.ok = BuildProgramSource(text, nullptr, b.image, b.error);
  return b;
}

const char* kProgram = R"(# Counting with a helper.
language en
language cs

global
  NumberVariable total = 0
  TextVariable title = "Count" cs:"Po\xC4\x8D\xC3\xADtej"

function main
  NumberVariable i = 3
  List
    NumberVariable items = 9
    ListSize
      4
  do
    NumberVariable total
      Function add
        NumberVariable amount
          NumberVariable i
    ListIndex items
      2

function add
  NumberVariable amount = 0
  FunctionResult
    NumberVariable sum = 0
  do
    NumberVariable sum
      "ignored" cs:"nevadí"
)";

TEST(SourceBuild, ProgramMeansWhatItSays) {
  Built b = Build(kProgram);
  ASSERT_TRUE(b.ok) << b.error.line << ":" << b.error.column << ": " << b.error.message;
  Runtime rt;
  rt.image.bytes = b.image;
  std::string reason;
  ASSERT_TRUE(LoadImage(rt.image, rt.values, reason)) << reason;
  const NodeTable& global = rt.image.global;
  const NodeTable& local = rt.image.local;
  const NodeTable& program = rt.image.program;

  // Values in order of appearance: total 0, i 3, items 9, amount 0, sum 0.
  ASSERT_EQ(rt.values.numbers.Count(), 5);
  EXPECT_EQ(rt.values.numbers[1], 3);
  EXPECT_EQ(rt.values.numbers[2], 9);
  // Names and the title are texts; the first language is English.
  EXPECT_EQ(std::string(rt.values.texts[global.nodes[0].name].Chars()), "total");
  EXPECT_EQ(std::string(rt.values.texts[global.nodes[1].data_index].Chars()), "Count");

  // GLOBAL: total, title, main, add; main's declarations are LOCAL root 0.
  ASSERT_EQ(global.Count(), 4);
  EXPECT_EQ(global.nodes[2].data_group, 3);
  EXPECT_EQ(global.nodes[2].data_index, 0);
  int add_root = global.nodes[3].data_index;
  EXPECT_EQ(local.nodes[add_root].data_group, 4);

  // The body of main: total := add(amount := i); the argument refers to the
  // callee's declaration, its value to the caller's.
  int body = local.nodes[0].data_index;
  const CodeNode& assign = program.nodes[body + 1];
  EXPECT_EQ(assign.ref_group, 2u);
  EXPECT_EQ(assign.ref_index, 0u);
  EXPECT_EQ(assign.name, global.nodes[0].name);  // a reference carries its target's name
  const CodeNode& call = program.nodes[body + 2];
  EXPECT_EQ(call.element_id, element::kFunction);
  EXPECT_EQ(call.ref_index, 3u);
  const CodeNode& argument = program.nodes[body + 3];
  EXPECT_EQ(argument.ref_group, 3u);
  EXPECT_EQ(argument.ref_index, static_cast<std::uint32_t>(add_root + 1));
  const CodeNode& value = program.nodes[body + 4];
  EXPECT_EQ(value.ref_group, 3u);
  EXPECT_EQ(value.ref_index, 1u);  // main's i
  // The list index command names the list's variable.
  EXPECT_EQ(program.nodes[body + 5].ref_index, 3u);
  EXPECT_EQ(rt.values.descriptors[0].size, 4);
  // The literal 2 is spelled with a digit node.
  EXPECT_EQ(program.nodes[body + 7].element_id, element::kDigit0 + 2);
  EXPECT_EQ(local.info[add_root + 1].local_offset, 2);  // amount, below the result
  EXPECT_EQ(local.info[3].local_offset, 4);             // main's 4 items, declared last
  EXPECT_EQ(local.info[1].local_offset, 5);             // main's i
}

TEST(SourceBuild, ErrorsNameTheirLineAndColumn) {
  struct Case {
    const char* source;
    int line, column;
    const char* message;
  };
  const Case cases[] = {
      {"global\n  Frobnicate x\n", 2, 3, "unknown instruction 'Frobnicate'"},
      {"global\n  NumberVariable x = \"a\n", 2, 22, "closing quote"},
      {"function main\n  do\n    NumberVariable nowhere\n", 3, 5, "no declaration named 'nowhere'"},
      {"global\n  NumberVariable x =\n", 2, 21, "expected a value"},
      {"global\n    NumberVariable a\n  NumberVariable b\n", 3, 3, "indent matches no enclosing line"},
      {"  global\n", 1, 3, "indented line outside a section"},
      {"global\n\tNumberVariable a\n", 2, 1, "spaces, not tabs"},
      {"language xx\n", 1, 10, "unknown language 'xx'"},
      {"text \"a\" de:\"b\"\n", 1, 10, "no language block 'de'"},
      {"language en\ntext \"\xC4\x8D\"\n", 2, 6, "code page 1252 cannot hold"},
      {"text [2] \"a\"\n", 1, 6, "text record 0 is never given a value"},
      {"text [0] \"a\"\ntext [0] \"b\"\n", 2, 6, "already has another text"},
      {"global\n  NumberVariable a = 1 [0]\n  NumberVariable b = 2\n  NumberVariable c = 3 [1]\n", 4, 22,
       "already has another value"},
      {"global\n  Function f => :nowhere\n", 2, 3, "no local root labelled 'nowhere'"},
      {"global\n  BoolVariable b = 300\n", 2, 20, "boolean record holds a byte"},
      {"global\n  IconVariable i = 3\n", 2, 20, "record index"},
      {"global\n  NumberVariable a @\n", 2, 21, "'@' needs"},
      {"bogus\n", 1, 1, "unknown statement 'bogus'"},
      {"global\n  NumberVariable a\n  NumberVariable a\nfunction f\n  do\n    NumberVariable a\n", 6, 5,
       "names several declarations"},
      // Typos: the nearest name within reach.
      {"global\n  NumberVarible x\n", 2, 3, "unknown instruction 'NumberVarible'; did you mean 'NumberVariable'?"},
      {"functoin main\n", 1, 1, "unknown statement 'functoin'; did you mean 'function'?"},
      {"global\n  NumberVariable score = 0\nfunction main\n  do\n    NumberVariable Scroe\n", 5, 5,
       "no declaration named 'Scroe'; did you mean 'score'?"},
      {"global\n  NumberVariable a offf\n", 2, 20, "unknown attribute 'offf'; did you mean 'off'?"},
  };
  for (const Case& c : cases) {
    Built b = Build(c.source);
    EXPECT_FALSE(b.ok) << c.source;
    EXPECT_EQ(b.error.line, c.line) << c.source << " -> " << b.error.message;
    EXPECT_EQ(b.error.column, c.column) << c.source << " -> " << b.error.message;
    EXPECT_NE(b.error.message.find(c.message), std::string::npos) << c.source << " -> " << b.error.message;
  }
}

// Nothing is suggested when nothing near is within reach.
TEST(SourceBuild, NoSuggestionWithoutANearName) {
  for (const char* source : {"global\n  Frobnicate x\n",
                             // another function's variable is out of reach
                             "function main\n  do\n    NumberVariable inne\n"
                             "function f\n  NumberVariable inner = 0\n  do\n    ReturnCommand\n"}) {
    Built b = Build(source);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.error.message.find("did you mean"), std::string::npos) << b.error.message;
  }
}

TEST(SourceBuild, NumbersAndIdsStandForThemselves) {
  // An id written by number is no error; a number literal is spelled.
  Built b = Build("program\n  id:999 off editor 4\n    -12.5E3\n    id:18\n");
  ASSERT_TRUE(b.ok) << b.error.message;
  Runtime rt;
  rt.image.bytes = b.image;
  std::string reason;
  ASSERT_TRUE(LoadImage(rt.image, rt.values, reason)) << reason;
  const NodeTable& p = rt.image.program;
  ASSERT_EQ(p.Count(), 10);  // id 999, the literal and its 7 characters, id 18
  EXPECT_EQ(p.nodes[0].element_id, 999u);
  EXPECT_TRUE(p.nodes[0].SwitchedOff());
  EXPECT_EQ(p.nodes[0].editor, 4u);
  EXPECT_EQ(SpellNumberLiteral(p, 1, rt.values.texts), -12500);
  EXPECT_EQ(p.nodes[9].element_id, 18u);
}

// Random damage to a source is an error or a program, never a crash.
TEST(SourceBuild, RandomlyDamagedSourcesAreSafe) {
  const std::string source = kProgram;
  std::uint32_t state = 99;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  const char kBytes[] = " \n\"[]@:=>#\\x0-.E9aZ\t\xC4";
  for (int round = 0; round < 2000; ++round) {
    std::string text = source;
    for (int k = 0, n = 1 + next() % 5; k < n; ++k) {
      std::size_t at = next() % text.size();
      switch (next() % 3) {
        case 0: text[at] = kBytes[next() % (sizeof kBytes - 1)]; break;
        case 1: text.erase(at, 1 + next() % 8); break;
        default: text.insert(at, 1, kBytes[next() % (sizeof kBytes - 1)]);
      }
      if (text.empty()) text = "x";
    }
    Built b = Build(text);
    if (!b.ok) {
      EXPECT_GT(b.error.line, 0);
      EXPECT_FALSE(b.error.message.empty());
    }
  }
}

}  // namespace
}  // namespace arbor
