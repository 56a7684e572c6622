// libsndfile (with its codec libraries), for compressed sounds and the
// virtual CD's sound files.
#include <sndfile.h>

#include "host/libraries/lazy_library.h"

namespace {
// Every sf_ wrapper below forwards unchanged to this library under the same name and signature.
arbor::LazyLibrary g_sndfile("libsndfile.so.1", "decoding this sound");
}  // namespace

#define SNDFILE_CALL(function) ARBOR_REAL(g_sndfile, function)

extern "C" {

SNDFILE* sf_open(const char* path, int mode, SF_INFO* info) { return SNDFILE_CALL(sf_open)(path, mode, info); }
// The SF_VIRTUAL_IO callbacks receive `user` on every call, so the data can come from whatever
// those callbacks read instead of a path.
SNDFILE* sf_open_virtual(SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* user) {
  return SNDFILE_CALL(sf_open_virtual)(io, mode, info, user);
}
const char* sf_strerror(SNDFILE* file) { return SNDFILE_CALL(sf_strerror)(file); }
int sf_command(SNDFILE* file, int command, void* data, int size) {
  return SNDFILE_CALL(sf_command)(file, command, data, size);
}
sf_count_t sf_seek(SNDFILE* file, sf_count_t frames, int whence) { return SNDFILE_CALL(sf_seek)(file, frames, whence); }
// Counts frames, not samples: `to` must hold frames times the channel count in shorts, e.g. 1024
// stereo frames need 2048.
sf_count_t sf_readf_short(SNDFILE* file, short* to, sf_count_t frames) {
  return SNDFILE_CALL(sf_readf_short)(file, to, frames);
}
int sf_close(SNDFILE* file) { return SNDFILE_CALL(sf_close)(file); }

}  // extern "C"
