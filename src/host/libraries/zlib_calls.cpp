// zlib, for compressed 3D models.
#include <zlib.h>

#include "host/libraries/lazy_library.h"

namespace {
arbor::LazyLibrary g_zlib("libz.so.1", "a compressed 3D model");
}  // namespace

#define ZLIB(function) ARBOR_REAL(g_zlib, function)

extern "C" {

// zlib's inflateInit2 macro calls this function with ZLIB_VERSION and sizeof(z_stream), so the
// library can check that the header matches. A negative window_bits means raw deflate data with no
// zlib header.
int inflateInit2_(z_streamp stream, int window_bits, const char* version, int stream_size) {
  return ZLIB(inflateInit2_)(stream, window_bits, version, stream_size);
}
int inflate(z_streamp stream, int flush) { return ZLIB(inflate)(stream, flush); }
int inflateEnd(z_streamp stream) { return ZLIB(inflateEnd)(stream); }
int inflateSetDictionary(z_streamp stream, const Bytef* dictionary, uInt length) {
  return ZLIB(inflateSetDictionary)(stream, dictionary, length);
}

}  // extern "C"
