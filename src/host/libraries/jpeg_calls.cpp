// libjpeg, for JPEG pictures.
#include <cstdio>  // jpeglib.h expects FILE and size_t declared

#include <jpeglib.h>

#include "host/libraries/lazy_library.h"

namespace {
// Opened on the first libjpeg call, whichever it is; the use text names the need in the message
// when the library is missing.
arbor::LazyLibrary g_jpeg("libjpeg.so.62", "a JPEG picture");
}  // namespace

#define JPEG(function) ARBOR_REAL(g_jpeg, function)

extern "C" {

struct jpeg_error_mgr* jpeg_std_error(struct jpeg_error_mgr* error) { return JPEG(jpeg_std_error)(error); }
// Reached through the jpeg_create_decompress macro, which passes the header's version and the
// struct's size for the library to check against its own.
void jpeg_CreateDecompress(j_decompress_ptr info, int version, size_t size) {
  JPEG(jpeg_CreateDecompress)(info, version, size);
}
void jpeg_destroy_decompress(j_decompress_ptr info) { JPEG(jpeg_destroy_decompress)(info); }
int jpeg_read_header(j_decompress_ptr info, boolean require_image) { return JPEG(jpeg_read_header)(info, require_image); }
boolean jpeg_start_decompress(j_decompress_ptr info) { return JPEG(jpeg_start_decompress)(info); }
JDIMENSION jpeg_read_scanlines(j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION count) {
  return JPEG(jpeg_read_scanlines)(info, rows, count);
}
boolean jpeg_finish_decompress(j_decompress_ptr info) { return JPEG(jpeg_finish_decompress)(info); }
// A source manager that installs this as its resync hook gets this wrapper's address, and the
// wrapper forwards to the real function.
boolean jpeg_resync_to_restart(j_decompress_ptr info, int desired) { return JPEG(jpeg_resync_to_restart)(info, desired); }

}  // extern "C"
