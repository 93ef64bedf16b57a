// One zlib stream (RFC 1950) compressed as independent strips on several
// threads, joined the way parallel gzip tools join their blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace image_codec::detail {

// The stream in pieces, or a failure text and no pieces.
struct Strips {
  std::vector<std::vector<std::uint8_t>> pieces;
  std::string error;
};

// Hands one strip's uncompressed bytes to the compressor, piece by piece.
using StripSink = std::function<void(std::span<const std::uint8_t> piece)>;

// Calls `produce(index, sink)` once for each strip 0 .. strips-1, possibly on
// several threads at once (never the same index twice), and returns the zlib
// stream of all strips' bytes in index order, cut at strip boundaries: the
// pieces joined form one valid stream. `level` (0..9) and `strategy`
// (Z_DEFAULT_STRATEGY, Z_RLE, ...) are zlib's; `threads` 0 means one per core. The bytes do not depend on the number of
// threads.
Strips zlib_in_strips(std::size_t strips, int level, int strategy, unsigned threads,
                      const std::function<void(std::size_t index, const StripSink& sink)>& produce);

}  // namespace image_codec::detail
