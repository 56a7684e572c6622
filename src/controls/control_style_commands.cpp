// How controls look: their fonts, colours, icons and pictures, the
// installed font names, and the options of windows.
#include <algorithm>
#include <cmath>

#include "compiler/recipes.h"
#include "controls/control_windows.h"
#include "graphics/palette.h"
#include "graphics/pictures.h"
#include "interp/run.h"
#include "startup/locale.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

constexpr Kind N = Kind::Number, T = Kind::Text, B = Kind::Boolean;

ControlsState& C() { return g_controls; }
bool Valid() { return C().ValidCurrent(); }

// Font attributes: each change builds the font again.
template <bool FontAttributes::*Flag>
void SetFontFlag() {
  const bool on = NextBoolean();
  // An unchanged flag does not rebuild the font.
  if (!Valid() || C().Current().font.*Flag == on) return;
  C().Current().font.*Flag = on;
  SetRecordFont(C().current_control);
}
template <bool FontAttributes::*Flag>
void ToggleFontFlag() {
  if (!Valid()) return;
  // A toggle always rebuilds the font.
  C().Current().font.*Flag = !(C().Current().font.*Flag);
  SetRecordFont(C().current_control);
}
template <bool FontAttributes::*Flag>
std::uint8_t GetFontFlag() {
  // With no valid current control the flag reads false.
  return Valid() && C().Current().font.*Flag;
}

void SetFontHeight() {
  // The height is rounded to a whole number.
  const std::int32_t height = RoundToInt32(NextNumber());
  if (!Valid()) return;
  C().Current().font.height = height;
  SetRecordFont(C().current_control);
}
double GetFontHeight() { return Valid() ? C().Current().font.height : 0; }
void SetFontWidth() {
  const double width = NextNumber();
  if (!Valid()) return;
  // A NaN width is stored as 0.
  C().Current().font.width = std::isnan(width) ? 0 : width;
  SetRecordFont(C().current_control);
}
double GetFontWidth() { return Valid() ? C().Current().font.width : 0; }
void SetFontAngle() {
  const double angle = NextNumber();
  if (!Valid()) return;
  // Infinite and NaN angles both become 0.
  C().Current().font.angle = std::isfinite(angle) ? angle : 0;
  SetRecordFont(C().current_control);
}
double GetFontAngle() { return Valid() ? C().Current().font.angle : 0; }

// The character set of every control font, by Windows code page.
void SetFontCodePage() {
  const std::int32_t code_page = RoundToInt32(NextNumber());
  // Sets the state-wide charset and needs no current control; a negative code page is clamped to 0
  // before the unsigned conversion.
  C().charset = CharsetOfCodePage(static_cast<std::uint32_t>(std::max(code_page, 0)));
}

void SetFontFace() {
  Text face;
  NextText(face);
  // Surrounding spaces are trimmed, and a blank name is ignored so the old face is kept.
  face.TrimLeft();
  face.TrimRight();
  if (face.Length() > 0) C().serif_fixed_face = face;
}
void GetFontFace(Text& out) { out = C().serif_fixed_face; }

// Colours: the low 24 bits of a colour number.
void SetTextColour() {
  // If ToUnsignedBits gives 0x01FF8000, for example, 0xFF8000 is stored.
  const std::uint32_t colour = ToUnsignedBits(NextNumber()) & 0xFFFFFF;
  if (!Valid()) return;
  C().Current().text_colour = colour;
  // The record is updated first so that ApplyColours sends the new colour.
  ApplyColours(C().current_control);
}
void SetBackColour() {
  const std::uint32_t colour = ToUnsignedBits(NextNumber()) & 0xFFFFFF;
  if (!Valid()) return;
  C().Current().back_colour = colour;
  ApplyColours(C().current_control);
}
double GetTextColour() { return Valid() ? C().Current().text_colour : 0; }
double GetBackColour() { return Valid() ? C().Current().back_colour : 0; }

// Palette indices (row 0 at the bottom) as the widget's image.
// Whether the pixels are exactly a width x height image.
bool FitsImage(std::span<const std::uint8_t> pixels, std::int32_t width, std::int32_t height) {
  // An image needs positive sides and exactly one palette index per pixel.
  return width > 0 && height > 0 &&
         pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

ControlImage ImageOf(std::span<const std::uint8_t> pixels, std::int32_t width, std::int32_t height) {
  ControlImage image;
  // Input that does not fit gives an empty image with zero sides.
  if (!FitsImage(pixels, width, height)) return image;
  image.width = width;
  image.height = height;
  image.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const auto& palette = StandardPalette();
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      // Source row 0 is the bottom and the widget's row 0 is the top, so row y lands at
      // height-1-y: in a 2x2 image the pixel at x 1, y 0 goes to index 3.
      const std::uint8_t p = pixels[static_cast<std::size_t>(y) * width + x];
      const PaletteEntry& e = palette[p];
      // The transparent index gets alpha 0, and the shadow index draws black at alpha 0x70; every
      // other index is opaque with its screen colour.
      const std::uint32_t alpha = p == kTransparent ? 0 : p == kShadow ? 0x70 : 0xFF;
      image.argb[static_cast<std::size_t>(height - 1 - y) * width + x] =
          alpha << 24 | (p == kShadow ? 0 : ScreenPixel(e));
    }
  return image;
}

void ShowImage(std::span<const std::uint8_t> pixels, std::int32_t width, std::int32_t height) {
  // A mismatched image is replaced by none, so the record and the widget both end up empty instead
  // of holding pixels whose count does not match their sides.
  if (!FitsImage(pixels, width, height)) pixels = {}, width = height = 0;
  WindowRecord& r = C().Current();
  // The record keeps the palette indices, which GetIcon and GetPicture rebuild values from; the
  // widget gets the converted ARGB.
  r.image.assign(pixels.begin(), pixels.end());
  r.image_width = width;
  r.image_height = height;
  // The record changes even when there is no widget.
  if (r.handle != 0) HostControls().SetImage(r.handle, ImageOf(pixels, width, height));
}

void SetIcon() {
  Icon icon;
  NextIcon(icon);
  if (!Valid()) return;
  const ControlKind kind = C().Current().kind;
  // Icon buttons and icon controls show the icon as their image, windows take it as their window
  // icon, and other kinds ignore it.
  if (kind == ControlKind::IconButton || kind == ControlKind::IconControl) {
    ShowImage(PixelsOf(icon), kIconSize, kIconSize);
  } else if (kind == ControlKind::MainWindow || kind == ControlKind::Dialog) {
    WindowRecord& r = C().Current();
    const std::span<const std::uint8_t> pixels = PixelsOf(icon);
    r.image.assign(pixels.begin(), pixels.end());
    r.image_width = r.image_height = kIconSize;
    // The window icon is set through WindowHandle of the current control, and the record keeps the
    // indices as well.
    HostControls().SetWindowIcon(WindowHandle(C().current_control), ImageOf(pixels, kIconSize, kIconSize));
  }
}
void GetIcon(Icon& out) {
  out = Icon();
  // Only an icon-sized stored image is returned; otherwise the result stays an empty Icon.
  if (!Valid() || C().Current().image_width != kIconSize || C().Current().image.size() != kIconPixels) return;
  Icon icon = NewIcon();
  // Copies the stored indices into a fresh icon.
  std::ranges::copy(C().Current().image, WritablePixels(icon).begin());
  out = icon;
}

void SetPicture() {
  Picture picture;
  NextPicture(picture);
  if (!Valid() || C().Current().kind != ControlKind::PictureControl) return;
  // ShowImage drops a picture whose pixel count does not match its sides.
  ShowImage(PixelsOf(picture), picture->Width, picture->Height);
}
void GetPicture(Picture& out) {
  out = Picture();
  if (!Valid() || C().Current().kind != ControlKind::PictureControl || C().Current().image.empty()) return;
  const WindowRecord& r = C().Current();
  // A stored image whose size does not match its sides gives no picture.
  if (!FitsImage(r.image, r.image_width, r.image_height)) return;
  Picture picture = NewPicture(r.image_width, r.image_height);
  std::ranges::copy(r.image, WritablePixels(picture).begin());
  out = picture;
}

// The installed font families, one per line.
void InstalledFonts(Text& out) {
  std::string lines;
  for (const std::string& name : HostControls().FontFamilies()) {
    // Names are joined with CR LF and no trailing break; no families give an empty text.
    if (!lines.empty()) lines += "\r\n";
    lines += name;
  }
  out = Text::FromUtf8(lines);
}

// The options of windows act on the current window.
bool ValidWindow() { return C().table.Valid(C().current_window); }
WindowRecord& Window() { return C().table[C().current_window]; }
std::uint32_t WindowHandleNow() { return WindowHandle(C().current_window); }

// The frame follows the three options: a sizing border, the minimise and
// maximise boxes, the close box.
void ApplyFrame() {
  const WindowRecord& w = Window();
  WindowFrame frame;
  frame.resizable = w.frame[0] != 0;
  // One option drives both the minimise box and the maximise box.
  frame.minimise_box = frame.maximise_box = w.frame[1] != 0;
  frame.close_box = w.frame[2] != 0;
  // The whole frame is sent each time any one option changes.
  HostControls().SetWindowFrame(WindowHandleNow(), frame);
}
template <int I>
void SetFrame() {
  const bool on = NextBoolean();
  if (!ValidWindow()) return;
  Window().frame[I] = on;
  ApplyFrame();
}
template <int I>
void ToggleFrame() {
  if (!ValidWindow()) return;
  Window().frame[I] = !Window().frame[I];
  ApplyFrame();
}
template <int I>
std::uint8_t GetFrame() {
  return ValidWindow() && Window().frame[I];
}
void SetOption() {
  const std::uint32_t option = ToUnsignedBits(NextNumber()) & 0xFF;
  // Only the low 8 bits are stored, and nothing is sent to the host here.
  if (ValidWindow()) Window().option = static_cast<std::uint8_t>(option);
}

void ApplyTopmost(bool on) {
  // The record keeps the flag so that GetTopmost and ToggleTopmost can read it.
  Window().topmost = on;
  HostControls().SetWindowTopmost(WindowHandleNow(), on);
}
void SetTopmost() {
  const bool on = NextBoolean();
  if (ValidWindow()) ApplyTopmost(on);
}
void ToggleTopmost() {
  if (ValidWindow()) ApplyTopmost(!Window().topmost);
}
std::uint8_t GetTopmost() { return ValidWindow() && Window().topmost; }

// Maximised and minimised are what the window is now.
void SetMaximised() {
  // Maximised and minimised are not stored; they are read from the host each time, so a toggle
  // flips the window's present state.
  const bool on = NextBoolean();
  if (ValidWindow()) HostControls().SetWindowMaximised(WindowHandleNow(), on);
}
void ToggleMaximised() {
  if (ValidWindow()) HostControls().SetWindowMaximised(WindowHandleNow(), !HostControls().WindowMaximised(WindowHandleNow()));
}
std::uint8_t GetMaximised() { return ValidWindow() && HostControls().WindowMaximised(WindowHandleNow()); }
void SetMinimised() {
  const bool on = NextBoolean();
  if (ValidWindow()) HostControls().SetWindowMinimised(WindowHandleNow(), on);
}
void ToggleMinimised() {
  if (ValidWindow()) HostControls().SetWindowMinimised(WindowHandleNow(), !HostControls().WindowMinimised(WindowHandleNow()));
}
std::uint8_t GetMinimised() { return ValidWindow() && HostControls().WindowMinimised(WindowHandleNow()); }

// Returns, as a number, whatever CreateDialogWindow returns for the new window.
double NewWindow() { return CreateDialogWindow(); }

double Zero() { return 0; }
std::uint8_t False() { return 0; }

template <bool FontAttributes::*Flag>
void FontToggle(RecipeBook& book, std::uint32_t id) {
  // With a boolean operand the flag is set; without one it is toggled.
  book.Command(id) = {RecipeType::OperandOrNone, SetFontFlag<Flag>, ToggleFontFlag<Flag>, B};
  book.Function(B, id) = {RecipeType::Plain, GetFontFlag<Flag>};
}

void WindowToggle(RecipeBook& book, std::uint32_t id, CommandFunction set, CommandFunction toggle,
                  BooleanFunction get) {
  book.Command(id) = {RecipeType::OperandOrNone, set, toggle, B};
  book.Function(B, id) = {RecipeType::Plain, get};
}

template <int I>
void FrameToggle(RecipeBook& book, std::uint32_t id) {
  book.Command(id) = {RecipeType::OperandOrNone, SetFrame<I>, ToggleFrame<I>, B};
  book.Function(B, id) = {RecipeType::Plain, GetFrame<I>};
}

}  // namespace

void RegisterControlStyleRecipes(RecipeBook& book) {
  FontToggle<&FontAttributes::bold>(book, 620);
  FontToggle<&FontAttributes::italic>(book, 703);
  FontToggle<&FontAttributes::underline>(book, 704);
  FontToggle<&FontAttributes::strike_out>(book, 705);
  FontToggle<&FontAttributes::serif>(book, 706);
  FontToggle<&FontAttributes::fixed>(book, 621);
  // Binds a number setter and its getter under one id.
  const auto number = [&book](std::uint32_t id, CommandFunction set, NumberFunction get) {
    book.Command(id) = {RecipeType::OneOperand, set, {}, N};
    book.Function(N, id) = {RecipeType::Plain, get};
  };
  number(702, SetFontHeight, GetFontHeight);
  number(707, SetFontWidth, GetFontWidth);
  number(708, SetFontAngle, GetFontAngle);
  number(710, SetTextColour, GetTextColour);
  number(711, SetBackColour, GetBackColour);
  // The code page has no getter.
  book.Command(743) = {RecipeType::OneOperand, SetFontCodePage, {}, N};
  book.Command(744) = {RecipeType::OneOperand, SetFontFace, {}, T};
  book.Function(T, 744) = {RecipeType::Plain, GetFontFace};
  book.Function(T, 745) = {RecipeType::Plain, InstalledFonts};

  book.Command(630) = {RecipeType::OneOperand, SetIcon, {}, Kind::Icon};
  book.Function(Kind::Icon, 630) = {RecipeType::Plain, GetIcon};
  book.Command(700) = {RecipeType::OneOperand, SetPicture, {}, Kind::Picture};
  book.Function(Kind::Picture, 700) = {RecipeType::Plain, GetPicture};

  FrameToggle<0>(book, 242);
  FrameToggle<1>(book, 243);
  FrameToggle<2>(book, 770);
  // The option has no getter.
  book.Command(771) = {RecipeType::OneOperand, SetOption, {}, N};
  WindowToggle(book, 772, SetMaximised, ToggleMaximised, GetMaximised);
  WindowToggle(book, 773, SetMinimised, ToggleMinimised, GetMinimised);
  WindowToggle(book, 749, SetTopmost, ToggleTopmost, GetTopmost);
  book.Function(N, 595) = {RecipeType::Plain, NewWindow};

  // Ids whose meaning is not known read as their kind's default.
  for (std::uint32_t id : {629u, 686u, 1010u}) book.Function(N, id) = {RecipeType::Plain, Zero};
  book.Function(B, 740) = {RecipeType::Plain, False};
}

}  // namespace arbor
