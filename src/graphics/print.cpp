/*
 * Prints the picture operand of command or function 955 through the current host on one page.
 * Print decodes the picture, turns its palette indices into top-down RGB triples and hands them
 * with the window caption and PlacePrint to the host. PlacePrint picks the largest quarter-step
 * scale that fits 95 % of the page. The function form reports whether every step succeeded.
 */
#include "graphics/print.h"

#include <cmath>
#include <cstdint>

#include "compiler/recipes.h"
#include "graphics/palette.h"
#include "graphics/pictures.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "interp/window.h"

namespace arbor {
namespace {

constexpr std::uint32_t kPrintPicture = 955;

bool Print() {
  Picture picture;
  NextPicture(picture);
  if (picture->Width <= 0 || picture->Height <= 0) return false;
  Host* host = CurrentHost();
  if (!host) return false;
  std::span<const std::uint8_t> pixels = PixelsOf(picture);
  // Width and Height are read after PixelsOf because decoding a damaged record resets them to 32 x
  // 32.
  const int w = picture->Width, h = picture->Height;
  if (pixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return false;
  PrintRequest request;
  request.title_utf8 = g_window.caption_text.ToUtf8();
  request.width = w;
  request.height = h;
  // The host calls this with the page size it gets, so placement waits until the page is known.
  request.place = PlacePrint;
  request.rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  const auto& palette = StandardPalette();
  // Rows are stored from the bottom; the page is drawn from the top.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Source row h - 1 - y is sent as page row y, turning the bottom-up buffer into top-down
      // output.
      const PaletteEntry& c = palette[pixels[static_cast<std::size_t>(h - 1 - y) * w + x]];
      std::uint8_t* out = &request.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      out[0] = c.red;
      out[1] = c.green;
      out[2] = c.blue;
    }
  return host->PrintPicture(request);
}

}  // namespace

PrintRect PlacePrint(int page_width, int page_height, int width, int height) {
  const std::int64_t usable_w = std::llround(page_width * 0.95);
  const std::int64_t usable_h = std::llround(page_height * 0.95);
  const std::int64_t w = width, h = height;
  // k counts quarters and starts at 1, so a picture too large for the page still prints at a
  // quarter of its size.
  std::int64_t k = 1;
  while ((w * (k + 1) + 2) / 4 <= usable_w && (h * (k + 1) + 2) / 4 <= usable_h && k < (1 << 20)) ++k;
  PrintRect r;
  // The +2 rounds to the nearest device pixel: k = 38 gives 950, so x = (1000 - 950) / 2 = 25.
  r.width = static_cast<int>((w * k + 2) / 4);
  r.height = static_cast<int>((h * k + 2) / 4);
  r.x = std::max(0, (page_width - r.width) / 2);
  // A landscape page centres vertically; a portrait one prints at the top.
  r.y = page_height < page_width ? std::max(0, (page_height - r.height) / 2) : 0;
  return r;
}

void PrintPictureCommand() { Print(); }
std::uint8_t PrintPictureFunction() { return Print() ? 1 : 0; }

void RegisterPrintRecipes(RecipeBook& book) {
  book.Command(kPrintPicture) = {RecipeType::OneOperand, PrintPictureCommand, {}, Kind::Picture};
  // The Boolean function shares code 955 with the command and returns 1 only when the host
  // accepted the job.
  book.Function(Kind::Boolean, kPrintPicture) = {RecipeType::OneOperand, PrintPictureFunction, {}, Kind::Picture};
}

}  // namespace arbor
