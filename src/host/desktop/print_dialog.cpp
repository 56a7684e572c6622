/*
 * Prints one RGB picture as a single page through the GTK print dialog. RunPrintDialog checks the
 * request, hands it to the "draw-page" handler and blocks in the dialog until the user prints or
 * cancels. DrawPage turns the page size from points into device pixels and asks the request's
 * placement rule where the picture goes. It then copies the pixels into a cairo image and paints
 * that image scaled into the placed rectangle.
 */
#include "host/desktop/print_dialog.h"

#include <cstring>

namespace arbor {
namespace {

// Draws the page in device pixels: the placement rule is given the page's
// real resolution.
void DrawPage(GtkPrintOperation*, GtkPrintContext* context, gint, gpointer data) {
  const auto* request = static_cast<const PrintRequest*>(data);
  cairo_t* cr = gtk_print_context_get_cairo_context(context);
  const double dpi_x = gtk_print_context_get_dpi_x(context), dpi_y = gtk_print_context_get_dpi_y(context);
  if (dpi_x <= 0 || dpi_y <= 0) return;
  // The context's size is in points because the operation's unit is set to points, so dpi / 72
  // turns it into device pixels; for example, 595 pt at 300 dpi gives 2479 pixels.
  const int page_w = static_cast<int>(gtk_print_context_get_width(context) * dpi_x / 72.0);
  const int page_h = static_cast<int>(gtk_print_context_get_height(context) * dpi_y / 72.0);
  const PrintRect r = request->place(page_w, page_h, request->width, request->height);

  // The request's rows are packed 3 bytes per pixel, while the surface's rows are `stride` bytes
  // apart and may be longer than width * 4.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, request->width, request->height);
  unsigned char* pixels = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < request->height; ++y)
    for (int x = 0; x < request->width; ++x) {
      const std::uint8_t* in = &request->rgb[(static_cast<std::size_t>(y) * request->width + x) * 3];
      // RGB24 keeps each pixel as a native-endian 32-bit word with red in bits 16-23 and the top
      // byte unused, so the whole word is built and copied at once.
      const std::uint32_t pixel = 0xFF000000u | (in[0] << 16) | (in[1] << 8) | in[2];
      std::memcpy(pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, &pixel, 4);
    }
  cairo_surface_mark_dirty(image);
  cairo_save(cr);
  // Undoes the points-to-pixels scale, so the placed rectangle is given in device pixels.
  cairo_scale(cr, 72.0 / dpi_x, 72.0 / dpi_y);
  cairo_translate(cr, r.x, r.y);
  // Stretches the picture's own size to the placed rectangle's size.
  cairo_scale(cr, static_cast<double>(r.width) / request->width, static_cast<double>(r.height) / request->height);
  cairo_set_source_surface(cr, image, 0, 0);
  // Nearest filtering keeps each source pixel a sharp block instead of blurring it when scaled up.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

}  // namespace

bool RunPrintDialog(GtkWindow* parent, const PrintRequest& request) {
  // An empty picture, a missing placement rule, or fewer than width * height * 3 bytes fails at
  // once; for example, a 4x2 picture needs 24 bytes.
  if (request.width <= 0 || request.height <= 0 || !request.place ||
      request.rgb.size() < static_cast<std::size_t>(request.width) * request.height * 3)
    return false;
  GtkPrintOperation* operation = gtk_print_operation_new();
  gtk_print_operation_set_n_pages(operation, 1);
  gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
  if (!request.title_utf8.empty()) gtk_print_operation_set_job_name(operation, request.title_utf8.c_str());
  // The run below blocks until the dialog and printing are done, so the request pointer stays
  // valid for every draw-page call.
  g_signal_connect(operation, "draw-page", G_CALLBACK(DrawPage), const_cast<PrintRequest*>(&request));
  const GtkPrintOperationResult result =
      gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, parent, nullptr);
  g_object_unref(operation);
  while (gtk_events_pending()) gtk_main_iteration();
  // Only an actual print counts; cancel and error both give false.
  return result == GTK_PRINT_OPERATION_RESULT_APPLY;
}

}  // namespace arbor
