/*
 * Checks that LocateImage finds a program image whether it is the whole file or sits inside an
 * executable's program section, giving its offset and size. The size is cut down to the bytes the
 * file really has. Short, unrecognised or broken files are refused, and the reason text names the
 * fault. ParseImageLayout must also refuse images whose header fields are out of range.
 */
#include <gtest/gtest.h>

#include "startup/image_container.h"
#include "support/fixtures.h"

namespace arbor {
namespace {

std::vector<std::uint8_t> Image() { return test::MinimalProgram().Build(); }

TEST(ImageContainer, RawAndExecutableImagesAreFound) {
  std::vector<std::uint8_t> image = Image();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
  };
  const Case cases[] = {
      {"raw", image},
      {"executable", WrapInExecutable(image)},
      {"executable with one section", WrapInExecutable(image, false)},
  };
  for (const Case& c : cases) {
    ImageLocation where;
    std::string reason;
    ASSERT_TRUE(LocateImage(c.file, where, reason)) << c.what << ": " << reason;
    ASSERT_EQ(where.size, image.size()) << c.what;
    // The returned offset and size must pick out exactly the image bytes, both inside the wrapper
    // and in the raw file.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), c.file.begin() + where.offset)) << c.what;
  }
}

TEST(ImageContainer, SectionIsBoundedByTheBytesTheFileHas) {
  std::vector<std::uint8_t> exe = WrapInExecutable(Image());
  ImageLocation whole;
  std::string reason;
  ASSERT_TRUE(LocateImage(exe, whole, reason));
  // The file now ends 550 bytes into the section; the located size is clipped to those 550 bytes
  // and the offset stays the same.
  exe.resize(whole.offset + 550);  // the file ends inside the section
  ImageLocation where;
  ASSERT_TRUE(LocateImage(exe, where, reason)) << reason;
  EXPECT_EQ(where.offset, whole.offset);
  EXPECT_EQ(where.size, 550u);
}

TEST(ImageContainer, BadFilesAreRefusedWithAReason) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    const char* reason;
  };
  std::vector<std::uint8_t> small = Image();
  // One byte short of 500; the tiny_exe case shows the same size limit applies to an image inside
  // an executable.
  small.resize(499);
  std::vector<std::uint8_t> unknown = Image();
  unknown[0] = 'X';
  std::vector<std::uint8_t> no_section = WrapInExecutable(Image());
  // Overwrites the first character of the section's name (the search covers 7 characters), so no
  // section with that name remains.
  auto name_at = std::search(no_section.begin(), no_section.end(), kProgramSectionName,
                             kProgramSectionName + 7);
  (*name_at) = '_';
  std::vector<std::uint8_t> bad_pe(600, 0);
  bad_pe[0] = 'M';
  bad_pe[1] = 'Z';
  // The PE header offset at 0x3C is little-endian, so these bytes make it 0xFFF0, far past the
  // 600-byte file.
  bad_pe[0x3C] = 0xF0;  // PE header offset past the end
  bad_pe[0x3D] = 0xFF;
  std::vector<std::uint8_t> tiny_exe = WrapInExecutable(small);
  const Case cases[] = {
      {"499 bytes", small, "too small"},
      {"unknown magic", unknown, "unknown magic"},
      {"empty", {}, "too small"},
      {"executable without the section", no_section, "without a program section"},
      {"broken executable", bad_pe, "PE header"},
      {"executable with a 499-byte image", tiny_exe, "too small"},
  };
  for (const Case& c : cases) {
    ImageLocation where;
    std::string reason;
    EXPECT_FALSE(LocateImage(c.file, where, reason)) << c.what;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
  }
}

TEST(ImageContainer, HeaderFieldsAreChecked) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"header size below 528", 8, 0x10},
      {"group count", 12, 15},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image = Image();
    image[c.offset] = c.value;
    // Byte 9 is cleared as well, so the field holds 0x10 = 16 whatever its original high byte was.
    if (c.offset == 8) image[9] = 0;
    ImageLayout layout;
    std::string reason;
    EXPECT_FALSE(ParseImageLayout(image, layout, reason)) << c.what;
    EXPECT_NE(reason.find("header"), std::string::npos) << reason;
  }
}

}  // namespace
}  // namespace arbor
