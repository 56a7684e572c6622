// libmpg123 in feed mode: the whole stream is fed at once and read out as
// 16-bit samples at the stream's own rate.
#include <mpg123.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "sound/codec_decoders.h"

namespace arbor::codecs {
namespace {

struct Closer {
  void operator()(mpg123_handle* h) const { mpg123_delete(h); }
};
using Handle = std::unique_ptr<mpg123_handle, Closer>;

// Quiet, 16-bit signed output at any rate in one or two channels: the
// stream's own format, never resampled.
Handle OpenFeed() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
  Handle h(mpg123_new(nullptr, nullptr));
  if (!h) return nullptr;
  mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_format_none(h.get());
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i)
    mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(h.get()) != MPG123_OK) return nullptr;
  return h;
}

// A stream may change format between frames; what follows a change is not
// joined to samples of another rate or channel count.
bool SameFormat(mpg123_handle* h, DecodedPcm& out) {
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_SIGNED_16) return false;
  if (out.rate == 0) {
    out.rate = static_cast<std::int32_t>(rate);
    out.channels = channels;
  }
  return out.rate == rate && out.channels == channels;
}

}  // namespace

bool DecodeMpeg(std::span<const std::uint8_t> data, DecodedPcm& out) {
  Handle h = OpenFeed();
  if (!h || data.empty() || mpg123_feed(h.get(), data.data(), data.size()) != MPG123_OK) return false;
  const std::size_t limit = kMaxDecodedBytes / sizeof(std::int16_t);
  std::int16_t piece[16384];
  for (int idle = 0; idle < 64;) {
    std::size_t done = 0;
    const int result = mpg123_read(h.get(), piece, sizeof piece, &done);
    const std::size_t n = done / sizeof(std::int16_t);
    if (n > 0) {
      if (out.channels == 0 || out.samples.size() + n > limit) return false;
      out.samples.insert(out.samples.end(), piece, piece + n);
      idle = 0;
    } else {
      ++idle;
    }
    if (result == MPG123_NEW_FORMAT) {
      if (!SameFormat(h.get(), out)) break;
    } else if (result != MPG123_OK) {
      break;  // the end of the data (NEED_MORE, DONE) or damage: keep what came before
    }
  }
  return true;
}

}  // namespace arbor::codecs
