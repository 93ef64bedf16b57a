// Each strip is deflated on its own, with no history from the strip before
// it, and ends with a sync flush (an empty stored block), which leaves the
// output on a byte boundary with the stream still open; only the last strip
// is finished. Concatenated after a zlib header, the strips are therefore one
// deflate stream. The stream's Adler-32 is the checksums of the strips
// combined in order (zlib's adler32_combine), so no thread reads another's
// data. Losing the 32 KiB history at each boundary costs a few hundred bytes
// per strip at most; strips of a megabyte or more make that negligible.
#include "image_codec/zlib_strips.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "thread_name/thread_name.h"

namespace image_codec::detail {
namespace {

struct Strip {
  std::vector<std::uint8_t> out;
  uLong adler = adler32(0, nullptr, 0);
  std::size_t length = 0;  // uncompressed bytes
  std::string error;
};

// Ends the deflate state however the strip ends, a throwing producer included.
struct DeflateState {
  z_stream z{};
  bool started = false;
  ~DeflateState() {
    if (started) deflateEnd(&z);
  }
};

// Deflates what `produce` hands over into `strip`, as raw deflate without a
// header, ending with a sync flush or, for the last strip, the final block.
void deflate_strip(Strip& strip, std::size_t index, bool last, int level, int strategy,
                   const std::function<void(std::size_t, const StripSink&)>& produce) {
  DeflateState state;
  z_stream& z = state.z;
  state.started = deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) == Z_OK;
  if (!state.started) {
    strip.error = "cannot start compression";
    return;
  }
  std::array<std::uint8_t, 1 << 16> buffer{};
  bool ok = true;
  const auto pump = [&](int flush) {
    int rc = Z_OK;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) return false;
      strip.out.insert(strip.out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    return true;
  };
  const StripSink sink = [&](std::span<const std::uint8_t> piece) {
    while (ok && !piece.empty()) {
      const auto n = static_cast<uInt>(std::min<std::size_t>(piece.size(), 1u << 30));
      strip.adler = adler32(strip.adler, piece.data(), n);
      strip.length += n;
      z.next_in = const_cast<Bytef*>(piece.data());  // zlib's API is not const-correct
      z.avail_in = n;
      ok = pump(Z_NO_FLUSH);
      piece = piece.subspan(n);
    }
  };
  produce(index, sink);
  ok = ok && pump(last ? Z_FINISH : Z_SYNC_FLUSH);
  if (!ok) strip.error = "compression failed";
}

// The two header bytes: deflate with a 32 KiB window, the level class for
// information only, and the check bits that make the pair a multiple of 31.
std::array<std::uint8_t, 2> zlib_header(int level) {
  const unsigned level_class = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 || level < 0 ? 2 : 3;
  const unsigned cmf = 0x78;
  unsigned flg = level_class << 6;
  flg += 31 - (cmf * 256 + flg) % 31;
  return {static_cast<std::uint8_t>(cmf), static_cast<std::uint8_t>(flg)};
}

}  // namespace

Strips zlib_in_strips(std::size_t strips, int level, int strategy, unsigned threads,
                      const std::function<void(std::size_t, const StripSink&)>& produce) {
  if (strips == 0) return {{}, "nothing to compress"};
  std::vector<Strip> done(strips);
  std::atomic<std::size_t> next{0};
  std::mutex failure_m;
  std::exception_ptr failure;
  // Threads take the next strip until none is left, so a slow thread never
  // holds up the others and the output is the same for any thread count.
  const auto work = [&] {
    try {
      for (std::size_t i = next++; i < strips; i = next++)
        deflate_strip(done[i], i, i + 1 == strips, level, strategy, produce);
    } catch (...) {
      std::lock_guard lock(failure_m);
      if (!failure) failure = std::current_exception();
      next = strips;  // the others stop after their current strip
    }
  };
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const auto helpers = static_cast<unsigned>(std::min<std::size_t>(threads, strips) - 1);
  {
    std::vector<std::jthread> pool;
    pool.reserve(helpers);
    try {
      for (unsigned t = 0; t < helpers; ++t)
        pool.emplace_back([&work] {
          thread_name::name_current("vimo-png-strips");
          work();
        });
    } catch (const std::system_error&) {
      // No more threads to be had: the ones started and this one do it all.
    }
    work();
  }
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      return {{}, "out of memory while compressing"};
    } catch (...) {
      return {{}, "compression failed"};
    }
  }

  uLong adler = done.front().adler;
  for (std::size_t i = 1; i < strips; ++i)
    adler = adler32_combine(adler, done[i].adler, static_cast<z_off_t>(done[i].length));
  std::vector<std::vector<std::uint8_t>> pieces;
  pieces.reserve(strips);
  for (Strip& s : done) {
    if (!s.error.empty()) return {{}, s.error};
    pieces.push_back(std::move(s.out));
  }
  const auto header = zlib_header(level);
  pieces.front().insert(pieces.front().begin(), header.begin(), header.end());
  for (int shift = 24; shift >= 0; shift -= 8) pieces.back().push_back(static_cast<std::uint8_t>(adler >> shift));
  return {std::move(pieces), {}};
}

}  // namespace image_codec::detail
