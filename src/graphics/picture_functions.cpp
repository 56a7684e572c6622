/*
 * Registers the language's icon and picture functions and two file-writing commands in a
 * RecipeBook, each under a kind and a numeric id, with the operand kinds the compiler must supply.
 * Each run function pulls its operands with the Next calls in exactly the order its recipe lists
 * them, hands them to the icon and picture operations and stores the result in `out`. Sizes pass
 * through NextPixels and colours through NextColourIndex, so the operations only ever see pixels
 * and palette indices.
 */
#include "graphics/picture_functions.h"

#include "compiler/operands.h"

#include <initializer_list>

#include "compiler/compiler.h"
#include "compiler/recipes.h"
#include "compiler/run_buffer.h"
#include "graphics/icon_ops.h"
#include "graphics/picture_ops.h"
#include "values/number_constant.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

// ---- Operands ----

// Sizes and positions in icon units to pixels, kept at 64 bits so that
// huge and NaN values stay recognisable as beyond every limit.
std::int64_t NextPixels() { return RoundToInt64(NextNumber() * 32.0); }

// A colour operand is read as its unsigned bit pattern, a ColourNumber, and reduced to a palette
// index by ColourToIndex.
PaletteIndex NextColourIndex() { return ColourToIndex(ToUnsignedBits(NextNumber())); }

// ---- Icons ----

void EmptyIconFunction(Icon& out) { out = Icon(); }

// Loading into a local and moving it afterwards replaces `out` only once loading has finished.
void FileIcon(Icon& out) {
  Icon icon;
  LoadIconFile(icon);  // the empty icon when it fails
  out = std::move(icon);
}

// Operands come in the recipe's order (map, x, y); x and y are only rounded, not passed through
// NextPixels.
void MapCellIcon(Icon& out) {
  Map map;
  NextMap(map);
  const double x = NextNumber();
  const double y = NextNumber();
  out = IconOfMapCell(map, RoundToInt64(x), RoundToInt64(y));
}

void WriteIconCommand() {
  Icon icon;
  NextIcon(icon);
  SaveIconFile(icon);
}

// ---- Pictures ----

void FilePicture(Picture& out) {
  Picture picture;
  LoadPictureFile(picture);
  out = std::move(picture);
}

void WritePictureCommand() {
  Picture picture;
  NextPicture(picture);
  WritePictureFile(picture);
}

// The picture is read straight into `out` and mirrored there; the mirror makes it private before
// changing it.
void MirrorHorizontalFunction(Picture& out) {
  NextPicture(out);
  MirrorHorizontal(out);
}

void MirrorVerticalFunction(Picture& out) {
  NextPicture(out);
  MirrorVertical(out);
}

// The reads follow the recipe registered below (picture, width, height, smooth, dither); reading
// them in another order would take the wrong values.
void ResizeFunction(Picture& out) {
  Picture source;
  NextPicture(source);
  const std::int64_t width = NextPixels();
  const std::int64_t height = NextPixels();
  const bool smooth = NextBoolean();
  const bool dither = NextBoolean();
  out = ResizePicture(source, width, height, smooth, dither);
}

void BrightnessFunction(Picture& out) {
  Picture source;
  NextPicture(source);
  const double factor = NextNumber();
  const bool dither = NextBoolean();
  out = ScaleBrightness(source, factor, dither);
}

void RotateFunction(Picture& out) {
  Picture source;
  NextPicture(source);
  const double angle = NextNumber();
  const bool smooth = NextBoolean();
  const bool dither = NextBoolean();
  out = RotatePicture(source, angle, smooth, dither);
}

void PictureFromMapFunction(Picture& out) {
  Map map;
  NextMap(map);
  out = PictureFromMap(map);
}

void PictureFromIconFunction(Picture& out) {
  Icon icon;
  NextIcon(icon);
  out = PictureFromIcon(icon);
}

void MaskFunction(Picture& out) {
  NextPicture(out);
  Picture mask;
  NextPicture(mask);
  MaskPicture(out, mask);
}

// The first colour defaults to white; both colours go through ColourToIndex before the exchange.
void ExchangeFunction(Picture& out) {
  NextPicture(out);
  const PaletteIndex a = NextColourIndex();
  const PaletteIndex b = NextColourIndex();
  ExchangeColours(out, a, b);
}

void ReplaceFunction(Picture& out) {
  NextPicture(out);
  const PaletteIndex a = NextColourIndex();
  const PaletteIndex b = NextColourIndex();
  ReplaceColour(out, a, b);
}

// ---- Numbers ----

double PictureWidth() {
  Picture picture;
  NextPicture(picture);
  DecodePicture(picture);  // a damaged record changes its size when decoded
  return PixelsToNumber(picture->Width);
}

double PictureHeight() {
  Picture picture;
  NextPicture(picture);
  DecodePicture(picture);
  return PixelsToNumber(picture->Height);
}

constexpr Kind N = Kind::Number, B = Kind::Boolean, P = Kind::Picture;
// Through NextPixels 2000000 becomes 64000000 pixels, beyond kMaxResizeSide, so ResizePicture lets
// that side follow the other's aspect ratio, and with both sides defaulted returns the picture
// unchanged.
constexpr double kWhole = 2000000;  // a size that means "the whole" or "unchanged"
// All three channels of a 0x00BBGGRR ColourNumber at 255.
constexpr double kWhiteColour = 0xFFFFFF;

}  // namespace

void RegisterPictureRecipes(RecipeBook& book) {
  // Helpers for the two common shapes: a recipe with one operand kind, and one with a fixed list
  // of kinds.
  auto one = [&](Kind kind, std::uint32_t id, RunFunction f, Kind operand) {
    book.Function(kind, id) = {RecipeType::OneOperand, f, {}, operand};
  };
  auto operands = [&](Kind kind, std::uint32_t id, RunFunction f, std::vector<Kind> kinds) {
    Recipe& r = book.Function(kind, id);
    r = {RecipeType::Operands, f};
    r.operands = std::move(kinds);
  };

  book.Function(Kind::Icon, 249) = {RecipeType::Plain, EmptyIconFunction};
  book.Function(Kind::Icon, 477) = {RecipeType::Plain, FileIcon};
  operands(Kind::Icon, 554, MapCellIcon, {Kind::Map, N, N});

  book.Function(P, 478) = {RecipeType::Plain, FilePicture};
  one(P, 689, MirrorHorizontalFunction, P);
  one(P, 690, MirrorVerticalFunction, P);
  // Width and height default to kWhole, smooth to false and dither to true.
  book.Function(P, 692) = OrderedRecipe(
      ResizeFunction, {Required(P, "picture"), Optional(N, kWhole, "width"), Optional(N, kWhole, "height"),
                       Optional(B, 0, "smooth"), Optional(B, 1, "dither")});
  book.Function(P, 722) =
      OrderedRecipe(BrightnessFunction, {Required(P, "picture"), Optional(N, 1, "factor"), Optional(B, 0, "dither")});
  book.Function(P, 725) = OrderedRecipe(RotateFunction, {Required(P, "picture"), Required(N, "angle"),
                                                         Optional(B, 0, "smooth"), Optional(B, 1, "dither")});
  one(P, 730, PictureFromMapFunction, Kind::Map);
  one(P, 731, PictureFromIconFunction, Kind::Icon);
  operands(P, 765, MaskFunction, {P, P});
  book.Function(P, 949) = OrderedRecipe(
      ExchangeFunction, {Required(P, "picture"), Optional(N, kWhiteColour, "colour"), Required(N, "with colour")});
  book.Function(P, 952) = OrderedRecipe(
      ReplaceFunction, {Required(P, "picture"), Optional(N, kWhiteColour, "colour"), Required(N, "by colour")});

  one(N, 687, PictureWidth, P);
  one(N, 688, PictureHeight, P);

  // The commands reuse ids 477 and 478 of the file functions: the functions load an icon or
  // picture, the commands write one.
  book.Command(477) = {RecipeType::OneOperand, WriteIconCommand, {}, Kind::Icon};
  book.Command(478) = {RecipeType::OneOperand, WritePictureCommand, {}, P};
}

}  // namespace arbor
