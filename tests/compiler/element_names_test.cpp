/*
 * Checks the element name table and its two lookups. Every entry must have a name and a non-empty
 * note, ids that rise strictly and stay at or below 1023, and a name made of a letter followed by
 * letters or digits that is unique even when case is ignored. FindElementById and
 * FindElementByName must both return each entry's own address. Fixed ids from several roles must
 * keep their names and roles, unknown ids and names must give null, and name lookup must accept
 * any letter case.
 */
#include "compiler/element_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

namespace arbor {
namespace {

std::string Lower(std::string_view text) {
  std::string lower;
  // Folds letters one byte at a time. The cast to unsigned char keeps std::tolower from getting a
  // negative value, which is undefined.
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// True only for a letter followed by letters or digits, so an empty name, an underscore or a space
// fails.
bool IsIdentifier(std::string_view name) {
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The lookups rely on the order, and the dumper and builder rely on every
// name mapping back to exactly one id.
TEST(ElementNames, TableIsSortedWithUniqueIdsAndNames) {
  const auto table = ElementNames();
  ASSERT_FALSE(table.empty());
  std::set<std::string> names;
  std::set<std::string> folded;
  // Starting previous at 0 forces the first id to be at least 1. The strict rise also rules out
  // any two entries sharing an id.
  std::uint32_t previous = 0;
  for (const ElementName& entry : table) {
    SCOPED_TRACE(entry.id);
    ASSERT_NE(entry.name, nullptr);
    ASSERT_NE(entry.note, nullptr);
    EXPECT_GT(entry.id, previous) << "ids must rise strictly";
    previous = entry.id;
    // The command compiler only dispatches on ids up to 1023.
    EXPECT_LE(entry.id, 1023u);
    EXPECT_TRUE(IsIdentifier(entry.name)) << entry.name;
    EXPECT_NE(std::string_view(entry.note), "") << entry.name;
    EXPECT_TRUE(names.insert(entry.name).second) << "duplicate name " << entry.name;
    // Folding to lower case catches names that differ only in case, so the case-ignoring fallback
    // of FindElementByName can match at most one entry.
    EXPECT_TRUE(folded.insert(Lower(entry.name)).second) << "name differs from another only in case: "
                                                         << entry.name;
  }
}

TEST(ElementNames, EveryEntryIsFoundBothWays) {
  for (const ElementName& entry : ElementNames()) {
    // Pointers are compared, so each lookup must return the table's own entry and not an equal
    // copy.
    EXPECT_EQ(FindElementById(entry.id), &entry) << entry.id;
    EXPECT_EQ(FindElementByName(entry.name), &entry) << entry.name;
  }
}

TEST(ElementNames, KnownIdsFromSeveralAreas) {
  struct Known {
    std::uint32_t id;
    const char* name;
    ElementRole role;
  };
  const Known known[] = {
      {1, "Group", ElementRole::Structure},
      {2, "IfElse", ElementRole::Command},
      {3, "IfCondition", ElementRole::Parameter},
      {16, "NumberLiteral", ElementRole::Literal},
      {43, "NumberVariable", ElementRole::Declaration},
      {56, "List", ElementRole::Declaration},
      {256, "ListIndex", ElementRole::Mixed},
      {285, "Concat", ElementRole::Text},
      {554, "MapCellIcon", ElementRole::Icon},
      {596, "ControlX", ElementRole::Mixed},
      {1023, "RegNumber", ElementRole::Mixed},
  };
  for (const Known& k : known) {
    const ElementName* by_id = FindElementById(k.id);
    ASSERT_NE(by_id, nullptr) << k.id;
    EXPECT_STREQ(by_id->name, k.name);
    EXPECT_EQ(by_id->role, k.role) << k.name;
    EXPECT_EQ(FindElementByName(k.name), by_id);
  }
}

TEST(ElementNames, UnknownIdsAndNamesAreNotFound) {
  EXPECT_EQ(FindElementById(0), nullptr);
  // 0 lies below the first possible id and 1024 above the limit. "IfEls" and the trailing space
  // show that a name must match whole, with no prefix match and no trimming.
  EXPECT_EQ(FindElementById(1024), nullptr);
  EXPECT_EQ(FindElementById(20047), nullptr);
  EXPECT_EQ(FindElementById(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(FindElementByName(""), nullptr);
  EXPECT_EQ(FindElementByName("NoSuchElement"), nullptr);
  EXPECT_EQ(FindElementByName("IfEls"), nullptr);
  EXPECT_EQ(FindElementByName("IfElse "), nullptr);
}

// These spellings match only when case is ignored, and the entry found keeps its table spelling,
// as PositionX3D shows.
TEST(ElementNames, NameLookupFallsBackToIgnoringCase) {
  const ElementName* if_else = FindElementById(2);
  ASSERT_NE(if_else, nullptr);
  EXPECT_EQ(FindElementByName("ifelse"), if_else);
  EXPECT_EQ(FindElementByName("IFELSE"), if_else);
  const ElementName* x3d = FindElementByName("positionx3d");
  ASSERT_NE(x3d, nullptr);
  EXPECT_STREQ(x3d->name, "PositionX3D");
}

}  // namespace
}  // namespace arbor
