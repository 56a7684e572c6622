// Dumping an image and building the dump gives back the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "startup/image_container.h"
#include "support/fixtures.h"
#include "tools/source/source.h"

namespace arbor {
namespace {

using test::List;
using test::Literal;
using test::MinimalProgram;
using test::Variable;

// Dumps with group files kept in memory, builds the text again, and
// returns the rebuilt image (empty on failure, with the reason reported).
std::vector<std::uint8_t> RoundTrip(const std::vector<std::uint8_t>& image, std::string* text_out = nullptr) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  DumpFileWriter write = [&](Group g, const std::vector<std::uint8_t>& bytes) {
    std::string name = "group" + std::to_string(static_cast<int>(g)) + ".bin";
    files[name] = bytes;
    return name;
  };
  std::string text, error;
  EXPECT_TRUE(DumpProgramImage(image, write, text, error)) << error;
  if (text_out) *text_out = text;
  SourceFileReader read = [&](const std::string& path, std::vector<std::uint8_t>& bytes, std::string& message) {
    if (!files.count(path)) return message = "missing", false;
    bytes = files[path];
    return true;
  };
  std::vector<std::uint8_t> rebuilt;
  SourceError build_error;
  EXPECT_TRUE(BuildProgramSource(text, read, rebuilt, build_error))
      << build_error.line << ":" << build_error.column << ": " << build_error.message << "\n" << text;
  return rebuilt;
}

// A program that uses every declaration kind, lists, several languages,
// functions with locals and results, calls, literals and switched-off nodes.
ImageWriter VariedProgram() {
  ImageWriter w;
  w.AddLanguage(9, 1252);
  w.AddLanguage(5, 1250);
  w.AddLanguage(0x19, 1251);
  std::int32_t main_name = w.AddTextInLanguages({"Main", "Hlavn\xED", ""});
  std::int32_t greeting = w.AddTextInLanguages({"Hello", "Ahoj", "\xCF\xF0\xE8\xE2\xE5\xF2"});
  std::int32_t empty = w.AddText("");
  std::int32_t score_name = w.AddText("score");
  std::int32_t odd_name = w.AddText("two words");
  std::int32_t n0 = w.AddNumber(0);
  std::int32_t n1 = w.AddNumber(-2.5);
  std::int32_t n2 = w.AddNumber(1e300);
  std::int32_t b0 = w.AddBoolean(true);
  w.AddRecord(Group::Picture, test::IconRecord(5));
  w.AddRecord(Group::Map, test::MapRecord(2, 2));
  w.AddRecord(Group::Sprite, test::SpriteRecord(2, 1));
  w.AddRecord(Group::Sound, test::SoundRecord(1, 8));
  w.AddRecord(Group::Music, {2, 0, 0, 0, 'M', 'T'});
  w.AddRecord(Group::Backgrnd, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 7});

  w.AddTree(Group::Global, NodeSpec{.element_id = element::kFunction, .data_group = 3, .data_index = 0, .name = main_name});
  w.AddTree(Group::Global, NodeSpec{.element_id = element::kFunction, .data_group = 3, .data_index = 7, .name = odd_name});
  NodeSpec score = Variable(element::kNumber, n1);
  score.name = score_name;
  w.AddTree(Group::Global, score);
  for (std::uint32_t kind : {element::kText, element::kBoolean, element::kIcon, element::kMap, element::kPicture,
                             element::kSprite, element::kSound, element::kMusic}) {
    std::int32_t value = kind == element::kText ? greeting : kind == element::kBoolean ? b0 : 0;
    w.AddTree(Group::Global, Variable(kind, value));
  }
  w.AddTree(Group::Global, List("12", Variable(element::kNumber, n0), n1, n2));
  NodeSpec off = Variable(element::kText, empty);
  off.off = true;
  w.AddTree(Group::Global, off);

  // LOCAL: main (root 0) with a local and a list; a function with a result.
  NodeSpec main_locals{.element_id = element::kFunction, .data_group = 4, .data_index = 0,
                       .children = {Variable(element::kNumber, n0), List("3", Variable(element::kText, greeting))}};
  w.AddTree(Group::Local, main_locals);
  NodeSpec result{.element_id = element::kResult, .children = {Variable(element::kNumber, n0)}};
  w.AddTree(Group::Local, NodeSpec{.element_id = element::kFunction, .data_group = 4, .data_index = 22,
                                   .children = {Variable(element::kNumber, n0), result}});

  // PROGRAM: the main body, with assignments, a call with an argument,
  // literals, a condition and a switched-off command.
  NodeSpec assign{.element_id = element::kNumber, .ref_group = 2, .ref_index = 2, .name = score_name,
                  .children = {Literal("-1.5E3")}};
  NodeSpec call{.element_id = element::kFunction, .ref_group = 2, .ref_index = 1, .name = odd_name,
                .children = {NodeSpec{.element_id = element::kNumber, .ref_group = 3, .ref_index = 8,
                                      .children = {Literal("7")}}}};
  NodeSpec condition{.element_id = 2, .children = {
      NodeSpec{.element_id = 3, .children = {NodeSpec{.element_id = element::kBoolean, .ref_group = 2, .ref_index = 4}}},
      NodeSpec{.element_id = 4, .children = {NodeSpec{.element_id = 73}}},
      NodeSpec{.element_id = 5, .off = true, .children = {NodeSpec{.element_id = 9}}}}};
  NodeSpec text_literal{.element_id = element::kTextLiteral, .name = greeting};
  NodeSpec set_text{.element_id = element::kText, .ref_group = 3, .ref_index = 3, .children = {text_literal}};
  w.AddTree(Group::Program, NodeSpec{.element_id = element::kFunction, .children = {assign, call, condition, set_text}});
  w.AddTree(Group::Program, NodeSpec{.element_id = element::kFunction, .children = {NodeSpec{.element_id = 73}}});
  return w;
}

TEST(SourceRoundTrip, VariedProgramsComeBackByteForByte) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> image;
  };
  ImageWriter rel = VariedProgram();
  rel.SetScrambled(true);
  ImageWriter odd = VariedProgram();
  odd.SetToolValue(7);
  odd.SetGroup(Group::Import, {3, 'a', 'b', 'c', 1, 'x'}, 2, 0, 99);
  odd.SetGroup(Group::Palette, std::vector<std::uint8_t>(896, 0x40), 224);
  std::vector<std::uint8_t> nan_and_zero;
  PutF64(nan_and_zero, -0.0);
  PutF64(nan_and_zero, std::nan("7"));
  PutF64(nan_and_zero, -INFINITY);
  odd.SetGroup(Group::Real, nan_and_zero, 3, 1, 0);
  odd.SetGroup(Group::Bool, {7, 0, 1}, 3);
  const Case cases[] = {
      {"minimal", MinimalProgram().Build()},
      {"varied", VariedProgram().Build()},
      {"scrambled", rel.Build()},
      {"odd fields", odd.Build()},
  };
  for (const Case& c : cases) {
    std::string text;
    std::vector<std::uint8_t> rebuilt = RoundTrip(c.image, &text);
    EXPECT_EQ(rebuilt.size(), c.image.size()) << c.what;
    auto diff = std::mismatch(rebuilt.begin(), rebuilt.end(), c.image.begin(), c.image.end());
    EXPECT_TRUE(rebuilt == c.image) << c.what << ": first difference at byte "
                                    << (diff.first - rebuilt.begin()) << "\n" << text;
  }
}

// Found by fuzzing: a named node that refers to itself (or to a node the
// builder reaches after it) cannot take its name from its target, so the
// dump writes the name out.
TEST(SourceRoundTrip, ANodeReferringToItselfKeepsItsName) {
  for (const char* source : {"global\n  NumberVariable n = 0\n    NumberVariable groufuoctio@global:1\n      100\n",
                             "global\n  NumberVariable a @global:1\n  NumberVariable b = 1\n"}) {
    std::vector<std::uint8_t> image;
    SourceError error;
    ASSERT_TRUE(BuildProgramSource(source, nullptr, image, error)) << error.message;
    std::string text;
    EXPECT_TRUE(RoundTrip(image, &text) == image) << source << "\n" << text;
  }
}

TEST(SourceRoundTrip, ExecutablesDumpTheirImage) {
  std::vector<std::uint8_t> image = VariedProgram().Build();
  std::vector<std::uint8_t> exe = WrapInExecutable(image);
  ImageLocation where;
  std::string reason;
  ASSERT_TRUE(LocateImage(exe, where, reason));
  EXPECT_EQ(RoundTrip(std::vector<std::uint8_t>(exe.begin() + where.offset, exe.begin() + where.offset + where.size)),
            image);
}

// Images that the readable form cannot state are still carried exactly:
// raw groups, bytes the code page has no character for, odd flags and
// dangling indices.
TEST(SourceRoundTrip, UnusualImagesAreCarriedExactly) {
  auto patch_node = [](std::vector<std::uint8_t>& image, Group g, int node, int field, std::uint32_t value) {
    std::size_t offset = kImageHeaderSize;
    for (int k = 0; k < static_cast<int>(g); ++k) offset += ReadU32(image.data() + 16 + k * 32);
    std::size_t at = offset + static_cast<std::size_t>(node) * 32 + static_cast<std::size_t>(field) * 4;
    for (int b = 0; b < 4; ++b) image[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
  };
  const Case cases[] = {
      {"flag bit 7 and editor bits", [&](auto& im) { patch_node(im, Group::Program, 1, 0, 0x80 | 0x100 | 2); }},
      {"editor field", [&](auto& im) { patch_node(im, Group::Global, 0, 5, 12345); }},
      {"dangling name", [&](auto& im) { patch_node(im, Group::Program, 0, 6, 999); }},
      {"dangling data", [&](auto& im) { patch_node(im, Group::Global, 2, 4, 999); }},
      {"odd reference", [&](auto& im) { patch_node(im, Group::Program, 2, 1, 9); }},
      {"last root claims a sibling", [&](auto& im) { patch_node(im, Group::Program, 15, 0, 2); }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image = VariedProgram().Build();
    c.change(image);
    EXPECT_EQ(RoundTrip(image), image) << c.what;
  }
  // Texts: a byte that code page 1252 leaves undefined, and two blocks of
  // the same language (the TEXT group then travels whole).
  ImageWriter undefined = MinimalProgram();
  undefined.AddText("\x81\x7F\x01 x");
  EXPECT_EQ(RoundTrip(undefined.Build()), undefined.Build());
  ImageWriter twice = MinimalProgram();
  twice.AddLanguage(9, 1250);
  twice.AddTextInLanguages({"a", "b"});
  EXPECT_EQ(RoundTrip(twice.Build()), twice.Build());
  // A REAL group that its count does not fill travels whole as well.
  ImageWriter ragged = MinimalProgram();
  ragged.SetGroup(Group::Real, {1, 2, 3, 4, 5}, 1);
  EXPECT_EQ(RoundTrip(ragged.Build()), ragged.Build());
}

TEST(SourceRoundTrip, DumpReadsAsAProgram) {
  std::string text;
  RoundTrip(VariedProgram().Build(), &text);
  // Names stand for references, literals are spelled, values are inline.
  EXPECT_NE(text.find("language cs"), std::string::npos) << text;
  EXPECT_NE(text.find("Function \"Main\" cs:\"Hlavn\xC3\xAD\" => :Main"), std::string::npos) << text;
  EXPECT_NE(text.find("NumberVariable score [3] = -2.5 [1]"), std::string::npos) << text;
  EXPECT_NE(text.find("Function \"two words\" [4] => :two_words"), std::string::npos) << text;
  EXPECT_NE(text.find("-1.5E3"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Hello\" cs:\"Ahoj\" ru:\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\""),
            std::string::npos) << text;
}

}  // namespace
}  // namespace arbor
