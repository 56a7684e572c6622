/*
 * Writes a printed page as a one-page PDF and a screenshot as a PNG, both through cairo image
 * surfaces. WritePrintedPage turns the request's packed RGB bytes into a cairo image, asks
 * request.place where on the page it goes, and paints it there at 300 pixels an inch.
 * WriteScreenPng copies 32-bit pixels row by row into an image and saves that.
 */
#include "host/print/pdf_page.h"

#include "host/headless/print_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstring>
#include <vector>

namespace arbor::pdf {

bool WritePrintedPage(const PrintRequest& request, const std::string& path) {
  // rgb must hold 3 bytes for each pixel, and place must be set, as it positions the picture.
  if (request.width <= 0 || request.height <= 0 || !request.place ||
      request.rgb.size() < static_cast<std::size_t>(request.width) * request.height * 3)
    return false;
  // Page sizes and placement are pixels at 300 an inch; 72 / 300 = 0.24 points a pixel, so 2400
  // pixels become 576 points.
  const double points_per_pixel = 72.0 / 300.0;
  cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), kHeadlessPageWidth * points_per_pixel,
                                                  kHeadlessPageHeight * points_per_pixel);
  if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pdf);
    return false;
  }
  cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, request.title_utf8.c_str());
  // The picture as an image surface, 32 bits a pixel.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, request.width, request.height);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < request.height; ++y)
    for (int x = 0; x < request.width; ++x) {
      const std::uint8_t* in = &request.rgb[(static_cast<std::size_t>(y) * request.width + x) * 3];
      // RGB24 reads each pixel as a native 32-bit word 0x00RRGGBB, so the word is built from r, g
      // and b and copied whole; this format does not use the top byte.
      std::uint32_t pixel = 0xFF000000u | (in[0] << 16) | (in[1] << 8) | in[2];
      std::memcpy(data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, &pixel, 4);
    }
  // Needed after writing the image data directly, before cairo reads it.
  cairo_surface_mark_dirty(image);

  const PrintRect r = request.place(kHeadlessPageWidth, kHeadlessPageHeight, request.width, request.height);
  cairo_t* cr = cairo_create(pdf);
  // The order matters: page pixels become points first, then the origin moves to the placed
  // corner, and last the picture is stretched to the placed size, so 320 pixels placed 1600 wide
  // scale by 5.
  cairo_scale(cr, points_per_pixel, points_per_pixel);
  cairo_translate(cr, r.x, r.y);
  cairo_scale(cr, static_cast<double>(r.width) / request.width, static_cast<double>(r.height) / request.height);
  cairo_set_source_surface(cr, image, 0, 0);
  // A plain copy of the pixels, however large they print.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_show_page(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  // Finishing writes out the file, so its status is read only afterwards, where errors in that
  // last write show.
  cairo_surface_finish(pdf);
  const bool written = ok && cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  return written;
}

bool WriteScreenPng(const std::vector<std::uint32_t>& pixels, int width, int height, const std::string& path,
                    std::string& error) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(cairo_surface_status(image));
    cairo_surface_destroy(image);
    return false;
  }
  // cairo requires a flush before its data is touched directly.
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // Rows are copied one at a time because cairo's stride may exceed width * 4; pixels must hold
  // width * height words of 0x00RRGGBB.
  for (int y = 0; y < height; ++y)
    std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, pixels.data() + static_cast<std::ptrdiff_t>(y) * width,
                static_cast<std::size_t>(width) * 4);
  cairo_surface_mark_dirty(image);
  const cairo_status_t status = cairo_surface_write_to_png(image, path.c_str());
  cairo_surface_destroy(image);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = status == CAIRO_STATUS_WRITE_ERROR ? "the file cannot be written" : cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace arbor::pdf
