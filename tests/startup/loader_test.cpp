/*
 * Exercises LoadImage on images assembled by ImageWriter, checking the tables it fills in the
 * runtime. Values keep their record order, and empty media groups get defaults. Media records
 * point into the image bytes, and texts are chosen by language with fallbacks. Nodes receive
 * parents, subtree sizes and data, list and local offsets, and list sizes, indices and steps are
 * normalised. Damaged, truncated or randomly changed images must be refused with a reason that
 * names the group, never read past. Every case builds its own Runtime, so no loaded state carries
 * from one case to the next.
 */
#include <gtest/gtest.h>

#include "startup/loader.h"
#include "startup/locale.h"
#include "startup/runtime.h"
#include "support/fixtures.h"

namespace arbor {
namespace {

using test::List;
using test::Literal;
using test::MinimalProgram;
using test::Variable;

struct Loaded {
  bool ok;
  std::string reason;
};

// The built bytes are stored in rt.image before loading because media records stay in the image
// (kStateInImage) and are read from those bytes, so they must outlive the call.
Loaded Load(Runtime& rt, const ImageWriter& w) {
  rt.image.bytes = w.Build();
  Loaded result;
  result.ok = LoadImage(rt.image, rt.values, result.reason);
  return result;
}

// Copies exactly Length() characters, so texts with high or control bytes are compared whole.
std::string TextAt(const Runtime& rt, int i) {
  const Text& t = rt.values.texts[i];
  return std::string(t.Chars(), t.Length());
}

TEST(Loader, ValuesKeepTheirRecordOrder) {
  Runtime rt;
  ImageWriter w = MinimalProgram();
  w.AddNumber(1.5);
  w.AddNumber(-2);
  w.AddBoolean(false);
  w.AddBoolean(true);
  w.AddText("second");
  ASSERT_TRUE(Load(rt, w).ok);
  // MinimalProgram adds no numbers or booleans of its own, so counts of 2 here mean the test's
  // values alone. It does add one text, so "second" sits at index 1.
  ASSERT_EQ(rt.values.numbers.Count(), 2);
  EXPECT_EQ(rt.values.numbers[0], 1.5);
  EXPECT_EQ(rt.values.numbers[1], -2);
  ASSERT_EQ(rt.values.booleans.Count(), 2);
  EXPECT_EQ(rt.values.booleans[0], 0);
  EXPECT_EQ(rt.values.booleans[1], 1);
  ASSERT_EQ(rt.values.texts.Count(), 2);
  EXPECT_EQ(TextAt(rt, 1), "second");
  EXPECT_EQ(rt.values.texts[1].Index(), 1);
}

TEST(Loader, EmptyMediaGroupsGetTheirDefaults) {
  Runtime rt;
  ASSERT_TRUE(Load(rt, MinimalProgram()).ok);
  EXPECT_EQ(rt.values.icons.Count(), 1);
  ASSERT_EQ(rt.values.maps.Count(), 1);
  // With no map records the loader supplies one 15 x 10 map; its last cell (14, 9) refers to the
  // default icon 0.
  EXPECT_EQ(rt.values.maps[0]->Width, 15);
  EXPECT_EQ(rt.values.maps[0]->Height, 10);
  EXPECT_TRUE(rt.values.maps[0]->At(14, 9).icon.SameBlock(rt.values.icons[0]));
  EXPECT_EQ(rt.values.sprites.Count(), 2);
  EXPECT_TRUE(rt.values.sprites[1].Data.IsEmpty());
  EXPECT_EQ(rt.values.pictures.Count(), 0);
}

TEST(Loader, MediaRecordsReferToTheImageInPlace) {
  Runtime rt;
  ImageWriter w = MinimalProgram();
  w.AddRecord(Group::Picture, test::IconRecord(10));
  w.AddRecord(Group::Picture, test::IconRecord(3));
  w.AddRecord(Group::Map, test::MapRecord(2, 3, 1, 77));
  // A map cell that refers to icon 9, which does not exist, loads as an empty cell rather than
  // failing the load.
  w.AddRecord(Group::Map, test::MapRecord(1, 1, 9));  // icon 9 does not exist
  w.AddRecord(Group::Sprite, test::SpriteRecord(3, 2, 5));
  w.AddRecord(Group::Sound, test::SoundRecord(1, 6));
  w.AddRecord(Group::Sound, test::SoundRecord(2, 40, 4));
  ASSERT_TRUE(Load(rt, w).ok);

  ASSERT_EQ(rt.values.icons.Count(), 2);
  EXPECT_EQ(rt.values.icons[1]->DataState, kStateInImage);
  EXPECT_EQ(ReadU32(rt.values.icons[1]->Pixels), 3u);

  const Map& map = rt.values.maps[0];
  EXPECT_EQ(map->Width, 2);
  EXPECT_TRUE(map->At(1, 2).icon.SameBlock(rt.values.icons[1]));
  EXPECT_EQ(map->At(1, 2).CellValue, 77u);
  EXPECT_TRUE(rt.values.maps[1]->At(0, 0).icon.IsEmpty());

  ASSERT_EQ(rt.values.sprites.Count(), 2);  // one loaded, one default
  SpriteData* look = rt.values.sprites[0].Data.Get();
  EXPECT_EQ(look->PhaseCount, 3);
  EXPECT_EQ(look->DirectionCount, 2);
  // The record asks for 5 standing phases, but the value is clipped to the 3 phases the sprite
  // has.
  EXPECT_EQ(look->StandingPhases, 3);  // limited to the phase count
  EXPECT_EQ(look->Pictures()[5]->Width, 32);
  EXPECT_EQ(look->Pictures()[5]->DataState, kStateInImage);

  EXPECT_EQ(rt.values.sounds[0]->HeaderSize, 0);
  EXPECT_EQ(rt.values.sounds[1]->HeaderSize, 22);
  EXPECT_EQ(rt.values.sounds[1]->Size, 40);
}

// The text of every language block for the same text number, with the
// language chosen by the selected row and its fallbacks.
TEST(Loader, TextsComeFromTheSelectedLanguageOrItsFallbacks) {
  struct Case {
    std::uint32_t language;
    const char* expected[4];
  };
  // Blocks: English, Czech, Slovak, and Danish (which has only text 3).
  const Case cases[] = {
      {0x09, {"en0", "en1", "", "da3"}},
      {0x05, {"cs0", "sk1", "", "da3"}},  // Czech falls back to Slovak
      {0x1B, {"sk0", "sk1", "", "da3"}},
      {0x15, {"cs0", "en1", "", "da3"}},  // Polish falls back to Czech, then English
      {0x06, {"en0", "en1", "", "da3"}},
  };
  for (const Case& c : cases) {
    Runtime rt;
    // The language row is chosen before loading because texts are picked at load time from the
    // matching block.
    SelectLanguage(FindLanguageRow(c.language));
    ImageWriter w;
    w.AddLanguage(9, 1252);
    w.AddLanguage(5, 1250);
    w.AddLanguage(0x1B, 1250);
    w.AddLanguage(6, 1252);
    w.AddTextInLanguages({"en0", "cs0", "sk0", ""});
    w.AddTextInLanguages({"en1", "", "sk1", ""});
    // A text that is empty in every block loads as an empty string.
    w.AddTextInLanguages({"", "", "", ""});
    // Text 3 exists only in the Danish block and is taken for every language when the language's
    // own chain has no text for it.
    w.AddTextInLanguages({"", "", "", "da3"});
    ASSERT_TRUE(Load(rt, w).ok);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(TextAt(rt, i), c.expected[i]) << "language " << c.language << " text " << i;
      // Each text's Index() must equal its slot, even when its characters came from another
      // language block.
      EXPECT_EQ(rt.values.texts[i].Index(), i);
    }
  }
}

TEST(Loader, ScrambledImagesStoreTransformedTexts) {
  Runtime rt;
  ImageWriter w = MinimalProgram();
  w.SetScrambled(true);
  w.AddText("Hello, \xE8" "e\x01");
  Loaded loaded = Load(rt, w);
  ASSERT_TRUE(loaded.ok) << loaded.reason;
  EXPECT_EQ(rt.image.bytes[0], 'R');
  EXPECT_EQ(TextAt(rt, 1), "Hello, \xE8" "e\x01");
}

TEST(Loader, BuildNodeInfoGivesParentsAndSubtreeSizes) {
  Runtime rt;
  ImageWriter w = MinimalProgram();
  NodeSpec leaf{.element_id = 100};
  NodeSpec inner{.element_id = 101, .children = {leaf, leaf}};
  w.AddTree(Group::Program, NodeSpec{.element_id = 102, .children = {inner, leaf}});
  ASSERT_TRUE(Load(rt, w).ok);
  const NodeTable& p = rt.image.program;
  ASSERT_EQ(p.Count(), 6);
  // Node 0 is the main body; 1: root {2: inner {3, 4}, 5}.
  const int parents[] = {-1, -1, 1, 2, 2, 1};
  // Each size counts the node and all its descendants: the root is 1 + inner (3) + leaf (1) = 5.
  const int sizes[] = {1, 5, 3, 1, 1, 1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(p.info[i].parent, parents[i]) << i;
    EXPECT_EQ(p.info[i].subtree_size, sizes[i]) << i;
  }
  // The main body and the added tree are the only top-level nodes.
  EXPECT_EQ(p.Roots(), (std::vector<int>{0, 1}));
}

TEST(Loader, TreesLeftOpenByTheArrayCloseAtItsEnd) {
  Runtime rt;
  ImageWriter w = MinimalProgram();
  std::vector<std::uint8_t> nodes(2 * kCodeNodeSize, 0);
  nodes[0] = kNodeHasChildren;
  nodes[kCodeNodeSize] = kNodeHasChildren | kNodeHasNext;  // a child that claims more
  w.SetGroup(Group::Program, nodes, 2);
  ASSERT_TRUE(Load(rt, w).ok);
  // Node 1 claims both children and a next sibling, but the array ends there; the loader closes
  // the open trees at the array's end, giving sizes 2 and 1.
  EXPECT_EQ(rt.image.program.info[0].subtree_size, 2);
  EXPECT_EQ(rt.image.program.info[1].subtree_size, 1);
}

struct ListCase {
  const char* size;
  double index;
  double step;
  std::int32_t want_size, want_index, want_step;
};

TEST(Loader, ListSizesIndicesAndStepsAreLaidOut) {
  // Sizes are parsed from text and truncated (2.9 becomes 2), then capped at 1,048,576. An index
  // wraps into the list: -1 becomes 9 in a list of 10. Steps round half to even, so 2.5 becomes 2
  // and 3.5 becomes 4.
  const ListCase cases[] = {
      {"2.9", 0, 0, 2, 0, 0},
      {"2000000", 0, 0, 1048576, 0, 0},
      {"10", -1, 0, 10, 9, 0},
      {"10", 2.5, 0, 10, 3, 0},      // half away from zero
      {"10", -12.5, 0, 10, 7, 0},    // -13 -> remainder -3 -> 7
      {"5", 0, 2.5, 5, 0, 2},        // ties to even
      {"5", 0, 3.5, 5, 0, 4},
      {"5", 0, 7, 5, 0, 7},          // kept as the image has it
      {"0", 4, 0, 1, 0, 0},          // a list keeps at least one element
      {"-", 0, 0, 1, 0, 0},          // "-" alone reads as -1
  };
  for (const ListCase& c : cases) {
    Runtime rt;
    ImageWriter w = MinimalProgram();
    std::int32_t value = w.AddNumber(42);
    std::int32_t index = w.AddNumber(c.index);
    std::int32_t step = w.AddNumber(c.step);
    w.AddTree(Group::Global, List(c.size, Variable(element::kNumber, value), index, step));
    Loaded loaded = Load(rt, w);
    ASSERT_TRUE(loaded.ok) << loaded.reason;
    ASSERT_EQ(rt.values.descriptors.Count(), 1) << c.size;
    const ListDescriptor& d = rt.values.descriptors[0];
    EXPECT_EQ(d.size, c.want_size) << c.size;
    EXPECT_EQ(d.index, c.want_index) << c.size << " index " << c.index;
    EXPECT_EQ(d.step, c.want_step) << c.size << " step " << c.step;
    // A global list of more than one element adds that many copies of its initial number; a
    // one-element list adds none. Those copies come on top of the three numbers the test adds (42,
    // the index and the step).
    int elements = c.want_size > 1 ? c.want_size : 0;
    EXPECT_EQ(rt.values.numbers.Count(), 3 + elements);
  }
}

TEST(Loader, GlobalListElementsAreCopiesOfTheInitialValue) {
  Runtime rt;
  ImageWriter w = MinimalProgram();
  std::int32_t text = w.AddText("item");
  w.AddTree(Group::Global, List("3", Variable(element::kText, text)));
  w.AddTree(Group::Global, Variable(element::kText, text));
  ASSERT_TRUE(Load(rt, w).ok);
  // Texts up to index 2 come from the image (the minimal program's text and "item"); the three
  // list copies fill indices 2 to 4, so the global lists end at 5.
  EXPECT_EQ(rt.image.texts_end, 2);
  EXPECT_EQ(rt.image.global_lists_end, 5);
  ASSERT_EQ(rt.values.texts.Count(), 5);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(TextAt(rt, i), "item");
  // GLOBAL: 0 main, 1 list, 2 its variable, 3 size, 4 literal, 5 digit, 6 plain variable.
  const NodeTable& g = rt.image.global;
  EXPECT_EQ(g.info[2].data_index, 2);
  // The list's variable points at its first copy and at descriptor 0, while the plain variable
  // keeps the original text index and has no list (-1).
  EXPECT_EQ(g.info[2].list_index, 0);
  EXPECT_EQ(g.info[6].data_index, text);
  EXPECT_EQ(g.info[6].list_index, -1);
}

TEST(Loader, LocalFramesCountFromTheTop) {
  Runtime rt;
  ImageWriter w = MinimalProgram();
  std::int32_t n = w.AddNumber(0);
  std::int32_t b = w.AddBoolean(true);
  // A second function: number a, list of 4 numbers, boolean c, number d.
  NodeSpec function{.element_id = element::kFunction, .data_group = 4, .data_index = 0};
  function.children = {Variable(element::kNumber, n), List("4", Variable(element::kNumber, n)),
                       Variable(element::kBoolean, b), Variable(element::kNumber, n)};
  int root = w.AddTree(Group::Local, function);
  ASSERT_TRUE(Load(rt, w).ok);
  const NodeTable& l = rt.image.local;
  // root+1 a, root+2 list, root+3 its variable, root+4.. size, root+7 c, root+8 d.
  EXPECT_EQ(l.info[root + 8].local_offset, 1);   // d, declared last
  EXPECT_EQ(l.info[root + 7].local_offset, 1);   // c, the only boolean
  EXPECT_EQ(l.info[root + 3].local_offset, 5);   // the list's first element
  EXPECT_EQ(l.info[root + 1].local_offset, 6);   // a
  EXPECT_EQ(l.info[root + 2].local_list_offset, 1);
  EXPECT_EQ(l.info[root + 3].local_list_offset, 1);
  EXPECT_EQ(l.info[root + 1].local_list_offset, -1);
  // Only the one number the test adds exists, because local list elements get frame slots instead
  // of values.
  EXPECT_EQ(rt.values.numbers.Count(), 1);  // local lists add no elements
}

TEST(Loader, SpriteIndicesSpreadThroughTheDeclaration) {
  Runtime rt;
  ImageWriter w = MinimalProgram();
  w.AddRecord(Group::Sprite, test::SpriteRecord(1, 1));
  NodeSpec sprite = Variable(element::kSprite, 1);
  sprite.children = {NodeSpec{.element_id = 500, .data_index = 77}};
  w.AddTree(Group::Global, sprite);
  ASSERT_TRUE(Load(rt, w).ok);
  // The child node at index 2 takes the sprite's index 1 instead of its own 77.
  EXPECT_EQ(rt.image.global.info[2].data_index, 1);
}

struct DamageCase {
  const char* what;
  void (*damage)(ImageWriter&);
  const char* group;
};

// Each damage must make the load fail with a reason containing the group name followed by "
// group".
const DamageCase kDamage[] = {
    {"numbers past the group", [](ImageWriter& w) { w.SetGroup(Group::Real, {1, 2, 3}, 1); }, "REAL"},
    {"booleans past the group", [](ImageWriter& w) { w.SetGroup(Group::Bool, {1}, 2); }, "BOOL"},
    {"nodes past the group", [](ImageWriter& w) { w.SetGroup(Group::Program, std::vector<std::uint8_t>(40), 2); }, "PROGRAM"},
    {"text longer than its group",
     [](ImageWriter& w) {
       std::vector<std::uint8_t> g;
       PutU32(g, 9);
       PutU32(g, 1252);
       // The last word claims far more than the single byte that follows it.
       PutU32(g, 1000);
       g.push_back('x');
       w.SetGroup(Group::Text, g, 1, 0, 1);
     }, "TEXT"},
    {"more language blocks than bytes",
     [](ImageWriter& w) { w.SetGroup(Group::Text, {}, 0, 0, 0xFFFFFFFF); }, "TEXT"},
    {"a huge text count", [](ImageWriter& w) { w.SetGroup(Group::Text, {}, 0xFFFFFFFF, 0, 0); }, "TEXT"},
    {"icon size past the group",
     [](ImageWriter& w) {
       auto r = test::IconRecord(8);
       r.resize(6);
       w.AddRecord(Group::Picture, r);
     }, "PICTURE"},
    {"map cells past the group",
     [](ImageWriter& w) {
       auto r = test::MapRecord(4, 4);
       r.resize(r.size() - 1);
       w.AddRecord(Group::Map, r);
     }, "MAP"},
    {"map of overflowing size",
     [](ImageWriter& w) {
       std::vector<std::uint8_t> r;
       // A width and height of 0x10000 multiply to 2^32 cells, which overflows a 32-bit count.
       PutU32(r, 0x10000);
       PutU32(r, 0x10000);
       w.AddRecord(Group::Map, r);
     }, "MAP"},
    {"map of width 0", [](ImageWriter& w) { w.AddRecord(Group::Map, test::MapRecord(0, 5)); }, "MAP"},
    {"picture data past the group",
     [](ImageWriter& w) {
       std::vector<std::uint8_t> r;
       PutU32(r, 4);
       PutU32(r, 4);
       PutU32(r, 100);
       w.AddRecord(Group::Backgrnd, r);
     }, "BACKGRND"},
    {"sprite with billions of pictures",
     [](ImageWriter& w) {
       auto r = test::SpriteRecord(1, 1);
       // Filling the low three bytes of both counts with 0xFF makes them claim millions each,
       // billions of pictures together.
       r[0] = r[1] = r[2] = 0xFF;
       r[4] = r[5] = r[6] = 0xFF;
       w.AddRecord(Group::Sprite, r);
     }, "SPRITE"},
    {"sprite without phases", [](ImageWriter& w) { w.AddRecord(Group::Sprite, test::SpriteRecord(0, 1)); }, "SPRITE"},
    {"sound data past the group",
     [](ImageWriter& w) {
       auto r = test::SoundRecord(1, 10);
       r.resize(r.size() - 1);
       w.AddRecord(Group::Sound, r);
     }, "SOUND"},
    {"sound format header longer than the data",
     [](ImageWriter& w) { w.AddRecord(Group::Sound, test::SoundRecord(2, 20, 100)); }, "SOUND"},
    {"sound too short for a format header",
     [](ImageWriter& w) { w.AddRecord(Group::Sound, test::SoundRecord(85, 10)); }, "SOUND"},
    {"sound without channels",
     [](ImageWriter& w) {
       auto r = test::SoundRecord(1, 10);
       r[10] = 0;
       w.AddRecord(Group::Sound, r);
     }, "SOUND"},
    {"sound at a rate of 0",
     [](ImageWriter& w) {
       auto r = test::SoundRecord(1, 10);
       SetU32(r, 4, 0);
       w.AddRecord(Group::Sound, r);
     }, "SOUND"},
    {"sound at a negative rate",
     [](ImageWriter& w) {
       auto r = test::SoundRecord(17, 30, 2);
       // 0x80000000 read as a signed 32-bit rate is the most negative value.
       SetU32(r, 4, 0x80000000u);
       w.AddRecord(Group::Sound, r);
     }, "SOUND"},
    {"music past the group",
     [](ImageWriter& w) {
       std::vector<std::uint8_t> r;
       PutU32(r, 0xFFFFFFF0);
       w.AddRecord(Group::Music, r);
     }, "MUSIC"},
    {"music one byte short of its size",
     [](ImageWriter& w) { w.AddRecord(Group::Music, {5, 0, 0, 0, 'M', 'T', 'h', 'd'}); }, "MUSIC"},
    {"global list of a value that does not exist",
     [](ImageWriter& w) { w.AddTree(Group::Global, List("3", Variable(element::kNumber, 99))); }, "GLOBAL"},
};

TEST(Loader, DamagedImagesAreReportedNotRead) {
  for (const DamageCase& c : kDamage) {
    Runtime rt;
    ImageWriter w = MinimalProgram();
    c.damage(w);
    Loaded loaded = Load(rt, w);
    EXPECT_FALSE(loaded.ok) << c.what;
    EXPECT_NE(loaded.reason.find(std::string(c.group) + " group"), std::string::npos)
        << c.what << ": " << loaded.reason;
  }
}

TEST(Loader, GroupsRunningPastTheImageAreDamage) {
  Runtime rt;
  std::vector<std::uint8_t> image = MinimalProgram().Build();
  image[16 + 6 * kGroupEntrySize] = 0xFF;  // REAL claims 255 more bytes
  image[16 + 6 * kGroupEntrySize + 1] = 0xFF;
  rt.image.bytes = image;
  std::string reason;
  EXPECT_FALSE(LoadImage(rt.image, rt.values, reason));
  EXPECT_NE(reason.find("REAL group"), std::string::npos) << reason;
}

// Every image cut short at any length is refused or loaded, never read past.
TEST(Loader, EveryTruncationIsSafe) {
  ImageWriter w = MinimalProgram();
  w.AddNumber(3);
  w.AddText("text");
  w.AddRecord(Group::Picture, test::IconRecord(6));
  w.AddRecord(Group::Map, test::MapRecord(2, 2));
  w.AddRecord(Group::Sprite, test::SpriteRecord(2, 2));
  w.AddRecord(Group::Sound, test::SoundRecord(2, 30, 2));
  w.AddTree(Group::Global, List("3", Variable(element::kNumber, 0)));
  std::vector<std::uint8_t> full = w.Build();
  // Every strict prefix from the header size up must be refused, not just survive; none of these
  // shortened images may load.
  for (std::size_t size = kImageHeaderSize; size < full.size(); ++size) {
    Runtime rt;
    rt.image.bytes.assign(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    std::string reason;
    EXPECT_FALSE(LoadImage(rt.image, rt.values, reason)) << size;
  }
}

}  // namespace
}  // namespace arbor

namespace arbor {
namespace {

// Random damage anywhere in an image is refused or loaded, never read past
// (the sanitizer build turns any stray read into a failure).
TEST(Loader, RandomlyDamagedImagesAreSafe) {
  ImageWriter w = MinimalProgram();
  w.AddLanguage(5, 1250);
  w.AddNumber(2.5);
  w.AddTextInLanguages({"a", "b"});
  w.AddBoolean(true);
  w.AddRecord(Group::Picture, test::IconRecord(6));
  w.AddRecord(Group::Map, test::MapRecord(3, 2));
  w.AddRecord(Group::Backgrnd, {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 9});
  w.AddRecord(Group::Sprite, test::SpriteRecord(2, 1));
  w.AddRecord(Group::Sound, test::SoundRecord(2, 24, 4));
  w.AddRecord(Group::Music, {3, 0, 0, 0, 'M', 'T', 'h'});
  w.AddTree(Group::Global, List("4", Variable(element::kNumber, 0), 0, 0));
  const std::vector<std::uint8_t> image = w.Build();
  std::uint32_t state = 12345;
  // A fixed-seed linear congruential generator keeps every round the same from run to run.
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; ++round) {
    Runtime rt;
    rt.image.bytes = image;
    for (int k = 0, n = 1 + next() % 4; k < n; ++k) {
      // The first 16 bytes are left unchanged, so the damage lands in the group table and records
      // rather than the leading header.
      std::size_t at = 16 + next() % (image.size() - 16);
      // The value's top byte is used because the high bits of this generator vary more than the
      // low ones.
      rt.image.bytes[at] = static_cast<std::uint8_t>(next() >> 24);
    }
    std::string reason;
    if (!LoadImage(rt.image, rt.values, reason)) {
      // A load that succeeds is accepted; a refusal must always carry a non-empty reason.
      EXPECT_NE(reason, "");
    }
  }
}

}  // namespace
}  // namespace arbor
