// Compressed models: after the header, the size of the whole uncompressed
// model (32 bits), then blocks of a 16-bit uncompressed size, a 16-bit
// compressed size and that many bytes: "CK" and raw deflate data, each
// block inflated with the previous block's output as its dictionary.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "render3d/detail/xfile_data.h"

namespace arbor::xfile {
namespace {

constexpr std::size_t kDictionaryBytes = 32768;
// Deflate gives at most about 1,032 bytes for one; more is not a model.
constexpr std::size_t kMaxRatio = 1100;
constexpr std::size_t kMaxOutput = std::size_t{512} << 20;

std::uint16_t U16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | in[at + 1] << 8);
}

// One block appended to `out`; false when its data is damaged.
bool InflateBlock(std::span<const std::uint8_t> data, std::size_t size, std::size_t dictionary,
                  std::vector<std::uint8_t>& out) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  const std::size_t start = out.size();
  bool ok = dictionary == 0 ||
            inflateSetDictionary(&z, out.data() + start - dictionary, static_cast<uInt>(dictionary)) == Z_OK;
  out.resize(start + size);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data() + start;
  z.avail_out = static_cast<uInt>(size);
  if (ok) {
    const int result = inflate(&z, Z_FINISH);
    ok = result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR;
  }
  out.resize(start + (size - z.avail_out));
  inflateEnd(&z);
  return ok;
}

}  // namespace

bool InflateBody(std::span<const std::uint8_t> input, std::size_t body, std::vector<std::uint8_t>& out) {
  out.clear();
  std::size_t pos = body + 4;  // the whole size: the blocks say it again
  const std::size_t limit = std::min(kMaxOutput, input.size() * kMaxRatio);
  std::size_t previous = 0;  // the previous block's output
  while (pos + 4 <= input.size()) {
    const std::size_t size = U16(input, pos), packed = U16(input, pos + 2);
    pos += 4;
    if (packed < 2 || packed > input.size() - pos || input[pos] != 'C' || input[pos + 1] != 'K') break;
    if (out.size() + size > limit) break;
    const std::size_t before = out.size();
    if (!InflateBlock(input.subspan(pos + 2, packed - 2), size, std::min(previous, kDictionaryBytes), out)) break;
    previous = out.size() - before;
    pos += packed;
  }
  return !out.empty();
}

}  // namespace arbor::xfile
