#include "host/fonts/pango_text.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace arbor::pango {
namespace {

// A mask side beyond this is cut off: no screen shows more.
constexpr int kLargestSide = 16384;
constexpr std::int64_t kLargestArea = std::int64_t{1} << 26;
// A longer line cannot fit any screen; the rest is not laid out.
constexpr std::size_t kLongestLine = 32768;

// The faces programs name, as metric-compatible families with fallbacks.
const char* FamilyFor(const std::string& face) {
  if (face == "Times New Roman") return "Liberation Serif,DejaVu Serif,serif";
  if (face == "Courier New") return "Liberation Mono,DejaVu Sans Mono,monospace";
  // Impact is a heavy condensed sans: the narrow sans, bold, comes closest.
  if (face == "Impact") return "Liberation Sans Narrow,Liberation Sans,DejaVu Sans Condensed,sans-serif";
  return "Liberation Sans,DejaVu Sans,sans-serif";
}

// One font map and context of our own (not the toolkit's shared one), with
// fixed options: grey smoothing, no hinting, unhinted metrics, so that the
// same text gives the same pixels on every run.
std::mutex g_lock;

PangoContext* FontContext() {
  static PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* c = pango_font_map_create_context(map);
    g_object_unref(map);  // the context keeps it
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    return c;
  }();
  return context;
}

// Holds a GObject or a boxed Pango/cairo value until the end of the scope.
template <typename T, void (*kFree)(T*)>
struct Owned {
  T* p;
  explicit Owned(T* value) : p(value) {}
  ~Owned() {
    if (p != nullptr) kFree(p);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};
void UnrefLayout(PangoLayout* layout) { g_object_unref(layout); }

// The text as valid UTF-8 of a bounded length.
std::string CleanText(const std::string& text) {
  std::string clean = text.size() > kLongestLine ? text.substr(0, kLongestLine) : text;
  if (!g_utf8_validate(clean.data(), static_cast<gssize>(clean.size()), nullptr)) {
    gchar* valid = g_utf8_make_valid(clean.data(), static_cast<gssize>(clean.size()));
    clean = valid;
    g_free(valid);
  }
  return clean;
}

// The font at the size whose cell (ascent + descent) is height_px.
PangoFontDescription* Describe(PangoContext* context, const FontRequest& font, int height_px) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, FamilyFor(font.face_utf8));
  const bool heavy = font.bold || font.face_utf8 == "Impact";
  pango_font_description_set_weight(desc, heavy ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(desc, static_cast<double>(height_px) * PANGO_SCALE);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, desc, nullptr);
  const int cell = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
  pango_font_metrics_unref(metrics);
  if (cell > 0) {
    const double size = static_cast<double>(height_px) * height_px * PANGO_SCALE / cell;
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
  }
  return desc;
}

// The horizontal scale that gives the requested average character width.
double WidthScale(PangoContext* context, const PangoFontDescription* desc, int width_px) {
  if (width_px <= 0) return 1.0;
  PangoFontMetrics* metrics = pango_context_get_metrics(context, desc, nullptr);
  const double natural = static_cast<double>(pango_font_metrics_get_approximate_char_width(metrics)) / PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  if (!(natural > 0)) return 1.0;
  return std::clamp(width_px / natural, 1.0 / 64, 64.0);
}

struct Box {
  double x1, y1, x2, y2;
};

}  // namespace

bool RenderTextLine(const FontRequest& font, const std::string& text_utf8, TextMask& out) {
  out = TextMask{};
  if (font.height_px <= 0 || font.height_px > kLargestSide) return false;
  const std::string text = CleanText(text_utf8);
  if (text.empty()) return true;
  const double angle = std::isfinite(font.angle) ? font.angle : 0.0;

  std::lock_guard<std::mutex> guard(g_lock);
  PangoContext* context = FontContext();
  pango_context_set_matrix(context, nullptr);
  PangoFontDescription* desc = Describe(context, font, font.height_px);
  const double scale_x = WidthScale(context, desc, font.width_px);

  Owned<PangoLayout, UnrefLayout> layout(pango_layout_new(context));
  pango_layout_set_font_description(layout.p, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout.p, text.data(), static_cast<int>(text.size()));
  PangoAttrList* attributes = pango_attr_list_new();
  if (font.underline) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.strike_out) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout.p, attributes);
  pango_attr_list_unref(attributes);

  PangoRectangle ink, logical;
  pango_layout_get_extents(layout.p, &ink, &logical);
  auto px = [](int units) { return static_cast<double>(units) / PANGO_SCALE; };
  out.advance_px = static_cast<int>(std::lround(px(logical.width) * scale_x));

  // The box to keep, in layout pixels: the line's cell and whatever ink
  // reaches past it to the right or below.
  Box box{0, 0, std::max(px(logical.x + logical.width), px(ink.x + ink.width)),
          std::max(px(logical.y + logical.height), px(ink.y + ink.height))};
  // Turning by the angle (counter-clockwise on the screen, whose y runs
  // down) after widening; the mask is the bounding box of the turned box.
  const double c = std::cos(angle), s = std::sin(angle);
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  if (angle == 0.0) {
    max_x = box.x2 * scale_x;
    max_y = box.y2;
  } else {
    box.x1 = std::min(px(logical.x), px(ink.x));
    box.y1 = std::min(px(logical.y), px(ink.y));
    bool first = true;
    for (const double bx : {box.x1, box.x2}) {
      for (const double by : {box.y1, box.y2}) {
        const double tx = bx * scale_x * c + by * s, ty = -bx * scale_x * s + by * c;
        min_x = first ? tx : std::min(min_x, tx);
        max_x = first ? tx : std::max(max_x, tx);
        min_y = first ? ty : std::min(min_y, ty);
        max_y = first ? ty : std::max(max_y, ty);
        first = false;
      }
    }
  }
  const double left = std::floor(min_x), top = std::floor(min_y);
  int width = static_cast<int>(std::min<double>(std::ceil(max_x) - left, kLargestSide));
  int height = static_cast<int>(std::min<double>(std::ceil(max_y) - top, kLargestSide));
  if (width <= 0 || height <= 0) return true;
  if (static_cast<std::int64_t>(width) * height > kLargestArea) width = static_cast<int>(kLargestArea / height);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, -left, -top);
  cairo_rotate(cr, -angle);
  cairo_scale(cr, scale_x, 1.0);
  pango_cairo_update_context(cr, context);
  pango_layout_context_changed(layout.p);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  pango_cairo_show_layout(cr, layout.p);
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  out.width = width;
  out.height = height;
  out.coverage.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row)
    std::memcpy(out.coverage.data() + static_cast<std::size_t>(row) * width, data + static_cast<std::size_t>(row) * stride,
                static_cast<std::size_t>(width));
  cairo_surface_destroy(surface);
  pango_context_set_matrix(context, nullptr);  // the next line measures untransformed
  return true;
}

}  // namespace arbor::pango
