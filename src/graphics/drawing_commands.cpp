// The drawing commands and the screen's numbers, pictures and icons as
// programs use them: operands in tile units, colours through the palette,
// the pen, the text centring width and the sprite clip.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "compiler/operands.h"
#include "compiler/recipes.h"
#include "graphics/drawing.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "host/host.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

// ---- Operands ----

// A position or radius in tile units to pixels, kept within the range the
// primitives can do arithmetic on; NaN counts as far to the left or below,
// as the integer conversion's indefinite value would.
std::int64_t ClampPixels(double pixels) {
  if (std::isnan(pixels)) return -kCoordinateLimit;
  const double limit = static_cast<double>(kCoordinateLimit);
  // Clamping before the cast keeps the conversion defined for huge values: 1e20 pixels becomes
  // 1073741824 (2^30). nearbyint rounds in the current rounding mode, by default to nearest with
  // ties to even, so 2.5 becomes 2 and 3.5 becomes 4.
  return static_cast<std::int64_t>(std::nearbyint(std::clamp(pixels, -limit, limit)));
}
// One tile unit is 32 pixels: 1.5 gives 48 and -0.75 gives -24. Radii pass through here too, so a
// radius of 2 is 64 pixels.
std::int64_t NextPixels() { return ClampPixels(NextNumber() * 32.0); }

// Widths are pixels; NaN draws nothing.
std::int32_t NextWidth() {
  const double width = NextNumber();
  if (std::isnan(width)) return 0;
  // Unlike positions, widths are not scaled. Any negative width ends at -1 or 0 (-50 gives -1,
  // -0.4 gives 0), and both draw nothing. A width of 3.6 gives 4, and the upper bound is
  // kMaxPenWidth.
  return static_cast<std::int32_t>(std::nearbyint(std::clamp(width, -1.0, static_cast<double>(kMaxPenWidth))));
}

PaletteIndex NextColourIndex() { return ColourToIndex(ToUnsignedBits(NextNumber())); }

// The pen is shared screen state. Commands without a width operand (the fills, flood fill, ball
// and text) change only PenColour and leave the last width in place.
void SetPen(PaletteIndex colour, std::int32_t width) {
  g_screen.Pen.PenColour = colour;
  g_screen.Pen.PenWidth = width;
}

// ---- Drawing commands ----

void DrawPointCommand() {
  // The operands are consumed in turn, so these reads must follow the recipe's order: colour, pen
  // width, x, y. The pen is set only after all of them are read.
  const PaletteIndex colour = NextColourIndex();
  const std::int32_t width = NextWidth();
  const std::int64_t x = NextPixels();
  const std::int64_t y = NextPixels();
  SetPen(colour, width);
  DrawPenDot(x, y, width, colour);
}

void DrawLineCommand() {
  const PaletteIndex colour = NextColourIndex();
  const std::int32_t width = NextWidth();
  // Within one declaration each declarator is a full-expression evaluated left to right, so x1 is
  // read before y1, as the recipe lists them.
  const std::int64_t x1 = NextPixels(), y1 = NextPixels();
  const std::int64_t x2 = NextPixels(), y2 = NextPixels();
  SetPen(colour, width);
  DrawThickLine(x1, y1, x2, y2, width, colour);
}

void DrawRectangleCommand() {
  const PaletteIndex colour = NextColourIndex();
  const std::int32_t width = NextWidth();
  const std::int64_t x1 = NextPixels(), y1 = NextPixels();
  const std::int64_t x2 = NextPixels(), y2 = NextPixels();
  SetPen(colour, width);
  DrawRectangleOutline(x1, y1, x2, y2, width, colour);
}

void FillRectangleCommand() {
  const PaletteIndex colour = NextColourIndex();
  // x2 and y2 default to kWhole tiles, which is 64000000 pixels. The clipping to the buffer cuts
  // that to its edge, so omitting them fills to the top right.
  const std::int64_t x1 = NextPixels(), y1 = NextPixels();
  const std::int64_t x2 = NextPixels(), y2 = NextPixels();
  g_screen.Pen.PenColour = colour;
  FillRectangle(x1, y1, x2, y2, colour);
}

void FloodFillCommand() {
  const PaletteIndex colour = NextColourIndex();
  const std::int64_t x = NextPixels(), y = NextPixels();
  g_screen.Pen.PenColour = colour;
  FloodFill(x, y, colour);
}

void DrawCircleCommand() {
  const PaletteIndex colour = NextColourIndex();
  const std::int32_t width = NextWidth();
  const std::int64_t x = NextPixels(), y = NextPixels();
  // The radius uses the position scale of 32 pixels a tile and the coordinate clamp, not the
  // pen-width limit.
  const std::int64_t radius = NextPixels();
  SetPen(colour, width);
  DrawCircleOutline(x, y, radius, width, colour);
}

// A radius in tile units to a diameter in pixels, limited as pen dots are.
std::int32_t NextDiameter() {
  // The diameter is twice the radius at 32 pixels a tile: a radius of 1 gives 64, 0.3 gives 19.2
  // and so 19, and 400 gives 25600, clamped to 20000. A negative radius ends at 0 or -1, which
  // draws nothing.
  const double diameter = NextNumber() * 64.0;
  if (std::isnan(diameter)) return 0;
  return static_cast<std::int32_t>(std::nearbyint(std::clamp(diameter, -1.0, static_cast<double>(kMaxPenWidth))));
}

void FillCircleCommand() {
  const PaletteIndex colour = NextColourIndex();
  const std::int64_t x = NextPixels(), y = NextPixels();
  const std::int32_t diameter = NextDiameter();
  // The pen width is set to the diameter, unlike DrawBallCommand, which leaves the width as it
  // was.
  SetPen(colour, diameter);
  DrawPenDot(x, y, diameter, colour);
}

void FillTriangleCommand() {
  const PaletteIndex colour = NextColourIndex();
  const std::int64_t x1 = NextPixels(), y1 = NextPixels();
  const std::int64_t x2 = NextPixels(), y2 = NextPixels();
  const std::int64_t x3 = NextPixels(), y3 = NextPixels();
  g_screen.Pen.PenColour = colour;
  FillTriangle(x1, y1, x2, y2, x3, y3, colour);
}

void DrawBallCommand() {
  const PaletteIndex colour = NextColourIndex();
  const std::int64_t x = NextPixels(), y = NextPixels();
  const std::int32_t diameter = NextDiameter();
  g_screen.Pen.PenColour = colour;
  DrawShadedBall(x, y, diameter, colour);
}

// The picture is a required operand and comes first. Width and height default to kWhole, and
// DrawPicturePart clips the source rectangle to the picture, so by default everything from the
// source corner on is drawn. The pen is not touched.
void DrawPictureCommand() {
  Picture picture;
  NextPicture(picture);
  const std::int64_t x = NextPixels(), y = NextPixels();
  const std::int64_t source_x = NextPixels(), source_y = NextPixels();
  const std::int64_t width = NextPixels(), height = NextPixels();
  DrawPicturePart(picture, x, y, source_x, source_y, width, height);
}

// ---- Text ----

// Font heights and widths beyond these only make the host allocate more.
constexpr double kLargestFontPixels = 4096;

// The face and size from the text command's numbers and flags.
FontRequest ChooseFont(double h, double w, double a, const bool flags[6]) {
  // The flag indexes follow the recipe's boolean order: bold, italic, underline, struck out,
  // serif, fixed width. Serif together with fixed width selects a face of its own.
  const bool bold = flags[0], italic = flags[1], serif = flags[4], fixed = flags[5];
  FontRequest font;
  double base;
  // base is a character width as a fraction of the height; it is used below to turn the width
  // operand into pixels.
  if (fixed && serif) {
    font.face_utf8 = "Impact";
    base = 0.6;
  } else if (fixed) {
    font.face_utf8 = "Courier New";
    base = 0.58;
  } else if (serif) {
    font.face_utf8 = "Times New Roman";
    base = 0.37;
  } else {
    font.face_utf8 = "Arial";
    base = 0.4;
  }
  // The adjustments multiply: bold Arial gets 0.4 × 1.06 = 0.424, and bold italic Courier New gets
  // 0.58 × 0.9 × 0.9 = 0.4698.
  if (fixed && italic) base *= 0.9;
  if (bold) base *= fixed ? 0.9 : 1.06;
  // The sign of the height is dropped, and anything below 1 means the default: -20 gives 20, while
  // 0 and 0.5 give 16.
  double height = std::fabs(h);
  if (!(height >= 1)) height = 16;  // NaN too
  height = std::min(height, kLargestFontPixels);
  // The cast truncates, so 12.9 becomes 12 before the width is derived from it.
  font.height_px = static_cast<int>(height);
  // For w = 1 at height 16 in Arial, 1 × 16 × 0.4 − 0.1 = 6.3, which rounds to 6. The −0.1 tips
  // exact halves downward, so 2.5 becomes 2.4 and then 2. A w of 0 rounds to −0, which the next
  // line turns into 0, as it does NaN.
  double width = std::nearbyint(std::fabs(w) * font.height_px * base - 0.1);
  if (!(width > 0)) width = 0;
  font.width_px = static_cast<int>(std::min(width, kLargestFontPixels));
  // Whole tenths of a degree, as the font's escapement holds them.
  std::int64_t tenths = RoundToInt64(a / std::numbers::pi * 1800.0);
  if (tenths == INT64_MIN) tenths = 0;
  // C++ % keeps the dividend's sign, so 3600 is added before the second %. For example, −π/2 gives
  // −900, then 2700, i.e. 270 degrees; 7π gives 12600 and ends at 1800.
  tenths = ((tenths % 3600) + 3600) % 3600;
  // The angle is thus a multiple of a tenth of a degree in [0, 2π).
  font.angle = static_cast<double>(tenths) * std::numbers::pi / 1800.0;
  font.bold = bold;
  font.italic = italic;
  font.underline = flags[2];
  font.strike_out = flags[3];
  return font;
}

void DrawTextCommand() {
  Text text;
  // The text operand comes first. The colour, the position, the three font numbers and the six
  // flags follow in recipe order. The centring width comes from screen state set by
  // SetTextCentreWidth, not from an operand.
  NextText(text);
  const PaletteIndex colour = NextColourIndex();
  const std::int64_t x = NextPixels(), y = NextPixels();
  const double h = NextNumber(), w = NextNumber(), a = NextNumber();
  bool flags[6];
  for (bool& flag : flags) flag = NextBoolean();
  g_screen.Pen.PenColour = colour;
  DrawTextLines(text.ToUtf8(), x, y, ChooseFont(h, w, a, flags), g_screen.TextCentreWidth, colour);
}

// NextPixels stays within ±2^30, which fits in 32 bits, so the narrowing keeps the value.
void SetTextCentreWidth() { g_screen.TextCentreWidth = static_cast<std::int32_t>(NextPixels()); }
double TextCentreWidthNumber() { return PixelsToNumber(g_screen.TextCentreWidth); }

// ---- Sprite clip ----

constexpr std::int64_t kSpriteClipLimit = kSpriteClipMax;

// There is one instantiation per side of SpriteClipRect, chosen by member pointer, so the four
// commands share this body.
template <std::int32_t SpriteClipRect::*kSide>
void SetSpriteClip() {
  // The clamp to kSpriteClipMax is applied to the 64-bit pixel value before the narrowing cast.
  const auto value =
      static_cast<std::int32_t>(std::clamp(NextPixels(), -kSpriteClipLimit, kSpriteClipLimit));
  std::int32_t& side = g_screen.SpriteClip.*kSide;
  // An unchanged side returns early. Any change calls MarkAllDirty, so every cell is composed
  // again.
  if (side == value) return;
  side = value;
  MarkAllDirty();
}

template <std::int32_t SpriteClipRect::*kSide>
double SpriteClipNumber() {
  return PixelsToNumber(g_screen.SpriteClip.*kSide);
}

// ---- The screen's numbers, pictures and icons ----

double PointColour() {
  const std::int64_t x = NextPixels(), y = NextPixels();
  // BackgroundPixel reads only the background layer, not the composed screen, and gives
  // Transparent outside the buffer. IndexToColour turns that index back into a colour number.
  return IndexToColour(BackgroundPixel(x, y));
}

void PictureFromScreenFunction(Picture& out) {
  const std::int64_t x = NextPixels(), y = NextPixels();
  const std::int64_t width = NextPixels(), height = NextPixels();
  out = PictureFromScreen(x, y, width, height);
}

void IconFromScreenFunction(Icon& out) {
  const std::int64_t x = NextPixels(), y = NextPixels();
  out = IconFromScreen(x, y);
}

// ---- Recipes ----

constexpr Kind N = Kind::Number, B = Kind::Boolean, T = Kind::Text, P = Kind::Picture;
constexpr double kWhiteColour = 0xFFFFFF;
// 2000000 tiles is 64000000 pixels after NextPixels, still below the 2^30 clamp, so it passes
// through unchanged.
constexpr double kWhole = 2000000;  // beyond every screen: "as far as it goes"

}  // namespace

void CaptureDesktopIntoBackground() {
  constexpr std::int32_t kWaitTicks = 9;  // for the desktop to repaint where the window was
  ScreenState& s = g_screen;
  // Without buffers there is nothing to write into, and the window is never hidden.
  if (!s.HasBuffers()) return;
  Host* host = CurrentHost();
  // The picture area as the window shows it; before the first layout, the
  // buffer's own size.
  const int width = s.OutputWidth > 0 ? s.OutputWidth : s.BufferWidth;
  const int height = s.OutputHeight > 0 ? s.OutputHeight : s.BufferHeight;
  std::vector<std::uint8_t> rgb;
  bool captured = false;
  if (host != nullptr) {
    // The window is hidden first so that the capture shows the desktop beneath it rather than the
    // program's own picture.
    host->ShowMainWindow(false);
    WaitTicks(kWaitTicks);
    captured = host->CaptureDesktop(s.OffsetX, s.OffsetY, width, height, rgb);
  }
  // Anything short of the full picture reads as black.
  if (!captured || rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
    rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
  for (std::int64_t y = 0; y < s.BufferHeight; ++y) {
    // Captured rows run from the top; the nearest one for this buffer row.
    const std::int64_t source_row = (s.BufferHeight - 1 - y) * height / s.BufferHeight;
    std::uint8_t* out = s.BackgroundAt(0, y);
    for (std::int64_t x = 0; x < s.BufferWidth; ++x) {
      // Columns scale the same way: a 320-wide buffer shown 640 wide reads column 2x.
      const std::int64_t source_column = x * width / s.BufferWidth;
      const std::uint8_t* p = rgb.data() + (source_row * width + source_column) * 3;
      // Each pixel's third, second and first bytes are passed in that order, the reverse of their
      // order in rgb.
      out[x] = TrueColourToIndex(p[2], p[1], p[0]);
    }
  }
  // The whole background changed, so every cell is composed again. The window is shown again even
  // when the capture failed.
  MarkAllDirty();
  if (host != nullptr) host->ShowMainWindow(true);
}

void RegisterDrawingRecipes(RecipeBook& book) {
  // Each command number gets an ordered recipe whose defaults fill in omitted operands. An omitted
  // point is a white dot of width 1 at (0, 0).
  book.Command(305) = OrderedRecipe(DrawPointCommand, {Optional(N, kWhiteColour, "colour"), Optional(N, 1, "pen width"),
                                                       Optional(N, 0, "x"), Optional(N, 0, "y")});
  // An omitted line runs from (0, 0) to (1, 1) tiles, which is 32 pixels on each axis.
  book.Command(308) = OrderedRecipe(
      DrawLineCommand, {Optional(N, kWhiteColour, "colour"), Optional(N, 1, "pen width"), Optional(N, 0, "x1"),
                        Optional(N, 0, "y1"), Optional(N, 1, "x2"), Optional(N, 1, "y2")});
  book.Command(313) = OrderedRecipe(
      DrawRectangleCommand, {Optional(N, kWhiteColour, "colour"), Optional(N, 1, "pen width"), Optional(N, 0, "x1"),
                             Optional(N, 0, "y1"), Optional(N, 1, "x2"), Optional(N, 1, "y2")});
  book.Command(318) =
      OrderedRecipe(FillRectangleCommand, {Optional(N, kWhiteColour, "colour"), Optional(N, 0, "x1"),
                                           Optional(N, 0, "y1"), Optional(N, kWhole, "x2"), Optional(N, kWhole, "y2")});
  book.Command(323) =
      OrderedRecipe(FloodFillCommand, {Optional(N, kWhiteColour, "colour"), Optional(N, 0, "x"), Optional(N, 0, "y")});
  book.Command(326) =
      OrderedRecipe(DrawCircleCommand, {Optional(N, kWhiteColour, "colour"), Optional(N, 1, "pen width"),
                                        Optional(N, 1, "x"), Optional(N, 1, "y"), Optional(N, 1, "radius")});
  // The fill-circle and ball defaults, centre (1, 1) with radius 1, give a 64-pixel disc touching
  // both axes at the origin's edges.
  book.Command(330) = OrderedRecipe(FillCircleCommand, {Optional(N, kWhiteColour, "colour"), Optional(N, 1, "x"),
                                                        Optional(N, 1, "y"), Optional(N, 1, "radius")});
  // The default corners (0, 0), (1, 0) and (0, 1) tiles make a right triangle with 32-pixel legs.
  book.Command(334) = OrderedRecipe(
      FillTriangleCommand, {Optional(N, kWhiteColour, "colour"), Optional(N, 0, "x1"), Optional(N, 0, "y1"),
                            Optional(N, 1, "x2"), Optional(N, 0, "y2"), Optional(N, 0, "x3"), Optional(N, 1, "y3")});
  book.Command(341) = OrderedRecipe(DrawBallCommand, {Optional(N, kWhiteColour, "colour"), Optional(N, 1, "x"),
                                                      Optional(N, 1, "y"), Optional(N, 1, "radius")});
  // The default height of 0 becomes 16 in ChooseFont, and the default width of 0 leaves width_px
  // at 0.
  book.Command(367) =
      OrderedRecipe(DrawTextCommand,
                    {Required(T, "text"), Optional(N, kWhiteColour, "colour"), Optional(N, 0, "x"), Optional(N, 0, "y"),
                     Optional(N, 0, "height in pixels (0: 16)"), Optional(N, 0, "width"), Optional(N, 0, "angle"),
                     Optional(B, 0, "bold"), Optional(B, 0, "italic"), Optional(B, 0, "underline"),
                     Optional(B, 0, "struck out"), Optional(B, 0, "serif"), Optional(B, 0, "fixed width")});
  book.Command(387) = OrderedRecipe(
      DrawPictureCommand, {Required(P, "picture"), Optional(N, 0, "x"), Optional(N, 0, "y"), Optional(N, 0, "from x"),
                           Optional(N, 0, "from y"), Optional(N, kWhole, "width"), Optional(N, kWhole, "height")});
  // CaptureDesktopIntoBackground takes no operands.
  book.Command(133) = {RecipeType::Plain, CaptureDesktopIntoBackground};

  // 768 is both a command and a number function, setting and reading the centring width. 572 to
  // 575 do the same for the sprite clip's x1, y1, x2 and y2.
  book.Command(768) = {RecipeType::OneOperand, SetTextCentreWidth, {}, N};
  book.Function(N, 768) = {RecipeType::Plain, TextCentreWidthNumber};
  book.Command(572) = {RecipeType::OneOperand, SetSpriteClip<&SpriteClipRect::x1>, {}, N};
  book.Command(573) = {RecipeType::OneOperand, SetSpriteClip<&SpriteClipRect::y1>, {}, N};
  book.Command(574) = {RecipeType::OneOperand, SetSpriteClip<&SpriteClipRect::x2>, {}, N};
  book.Command(575) = {RecipeType::OneOperand, SetSpriteClip<&SpriteClipRect::y2>, {}, N};
  book.Function(N, 572) = {RecipeType::Plain, SpriteClipNumber<&SpriteClipRect::x1>};
  book.Function(N, 573) = {RecipeType::Plain, SpriteClipNumber<&SpriteClipRect::y1>};
  book.Function(N, 574) = {RecipeType::Plain, SpriteClipNumber<&SpriteClipRect::x2>};
  book.Function(N, 575) = {RecipeType::Plain, SpriteClipNumber<&SpriteClipRect::y2>};

  book.Function(N, 421) = OrderedRecipe(PointColour, {Optional(N, 0, "x"), Optional(N, 0, "y")});
  book.Function(P, 395) = OrderedRecipe(
      PictureFromScreenFunction,
      {Optional(N, 0, "x"), Optional(N, 0, "y"), Optional(N, kWhole, "width"), Optional(N, kWhole, "height")});
  // The icon function lists its two number operands directly, without names or defaults, unlike
  // the ordered recipes above.
  Recipe& icon = book.Function(Kind::Icon, 396);
  icon = {RecipeType::Operands, IconFromScreenFunction};
  icon.operands = {N, N};
}

}  // namespace arbor
