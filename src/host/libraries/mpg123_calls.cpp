// libmpg123, for MPEG audio sounds.
#include <mpg123.h>

#include "host/libraries/lazy_library.h"

namespace {
// Every wrapper below reaches libmpg123 only through this object.
arbor::LazyLibrary g_mpg123("libmpg123.so.0", "decoding this MPEG audio");
}  // namespace

#define MPG123(function) ARBOR_REAL(g_mpg123, function)

extern "C" {

// Each definition keeps the library's own C name and signature, forwards its arguments unchanged
// and returns the library's result, so code written against mpg123.h calls it as usual.
int mpg123_init(void) { return MPG123(mpg123_init)(); }
mpg123_handle* mpg123_new(const char* decoder, int* error) { return MPG123(mpg123_new)(decoder, error); }
void mpg123_delete(mpg123_handle* h) { MPG123(mpg123_delete)(h); }
int mpg123_param(mpg123_handle* h, int type, long value, double fvalue) {
  return MPG123(mpg123_param)(h, type, value, fvalue);
}
void mpg123_rates(const long** list, size_t* number) { MPG123(mpg123_rates)(list, number); }
int mpg123_format_none(mpg123_handle* h) { return MPG123(mpg123_format_none)(h); }
int mpg123_format(mpg123_handle* h, long rate, int channels, int encodings) {
  return MPG123(mpg123_format)(h, rate, channels, encodings);
}
// Feed mode: after mpg123_open_feed the caller pushes compressed bytes with mpg123_feed and pulls
// PCM with mpg123_read. mpg123_read returns MPG123_NEED_MORE when input runs out, and
// MPG123_NEW_FORMAT once mpg123_getformat can report the stream's format.
int mpg123_open_feed(mpg123_handle* h) { return MPG123(mpg123_open_feed)(h); }
int mpg123_feed(mpg123_handle* h, const unsigned char* in, size_t size) { return MPG123(mpg123_feed)(h, in, size); }
int mpg123_read(mpg123_handle* h, void* out, size_t size, size_t* done) {
  return MPG123(mpg123_read)(h, out, size, done);
}
int mpg123_getformat(mpg123_handle* h, long* rate, int* channels, int* encoding) {
  return MPG123(mpg123_getformat)(h, rate, channels, encoding);
}

}  // extern "C"
