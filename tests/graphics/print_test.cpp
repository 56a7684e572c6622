// Where a printed picture lands, and headless pages as PDF files.
#include <gtest/gtest.h>

#include <fstream>

#include "graphics/print.h"
#include "host/headless/headless_host.h"
#include "support/fixtures.h"

namespace arbor {
namespace {

TEST(Print, PlacementScalesByQuartersAndCentres) {
  struct Case {
    int page_w, page_h, w, h;
    PrintRect want;
  };
  const Case cases[] = {
      // 2280 x 3135 usable: k = 14, 2240 x 1680, centred across, at the top.
      {2400, 3300, 640, 480, {80, 0, 2240, 1680}},
      // A landscape page centres vertically too.
      {3300, 2400, 640, 480, {130, 60, 3040, 2280}},
      // A picture larger than the page still prints at k = 1 (a quarter).
      {100, 100, 1000, 1000, {0, 0, 250, 250}},
      {2480, 3508, 1, 1, {62, 0, 2356, 2356}},
  };
  for (const Case& c : cases) {
    PrintRect r = PlacePrint(c.page_w, c.page_h, c.w, c.h);
    EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h << " on " << c.page_w << "x" << c.page_h;
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.width, c.want.width);
    EXPECT_EQ(r.height, c.want.height);
  }
}

TEST(Print, HeadlessPagesArePdfFilesOnlyWhenAskedFor) {
  PrintRequest request;
  request.title_utf8 = "Skóre";
  request.width = 2;
  request.height = 2;
  request.rgb.assign(12, 0x80);
  request.place = PlacePrint;
  HeadlessHost no_printer;
  EXPECT_FALSE(no_printer.PrintPicture(request));

  test::TempDir dir;
  HeadlessHost host;
  host.SetPrintDirectory(dir.Path());
  ASSERT_TRUE(host.PrintPicture(request));
  ASSERT_TRUE(host.PrintPicture(request));
  for (const char* page : {"/page-1.pdf", "/page-2.pdf"}) {
    std::ifstream in(dir.Path() + page, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF") << page;
  }
  request.place = nullptr;
  EXPECT_FALSE(host.PrintPicture(request));
}

}  // namespace
}  // namespace arbor
