// JPEG through libjpeg-turbo, from memory.
//
// libjpeg reports errors by calling error_exit, which must not return, so
// the decoding runs in one function that calls setjmp and keeps nothing
// with a destructor on its own frame: the longjmp then skips only C frames.
// Three things libjpeg would accept are refused here: missing image data (it
// would pad the missing rows with grey and call that a warning), more than
// kMaxScans progressive scans (each may walk the whole image, so a small
// file could cost minutes), and a header over the size limit.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jerror.h>
#include <jpeglib.h>

#include "image_codec/core.h"
#include "image_codec/orientation.h"

namespace image_codec::detail {
namespace {

// Real progressive files have about ten scans; libjpeg-turbo's own fuzzing
// draws the line at 500.
constexpr int kMaxScans = 500;

struct Session {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  // Filled in by decode(); only touched through this struct so that nothing
  // lives in registers across the longjmp.
  const DecodeOptions* options = nullptr;
  Image image;
  bool cmyk = false;
  bool adobe = false;
  std::uint16_t orientation = 1;
  bool created = false;

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

Session& session_of(j_common_ptr info) { return *static_cast<Session*>(info->client_data); }

[[noreturn]] void fail(j_common_ptr info) {
  Session& s = session_of(info);
  info->err->format_message(info, s.message);
  std::longjmp(s.jump, 1);
}

// Warnings that mean image data is missing; libjpeg would fill the rest of
// the picture with grey and carry on.
void on_message(j_common_ptr info, int level) {
  if (level == -1 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)) fail(info);
}

void on_progress(j_common_ptr info) {
  const auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxScans) {
    std::snprintf(session_of(info).message, JMSG_LENGTH_MAX, "too many progressive scans");
    std::longjmp(session_of(info).jump, 1);
  }
}

// The smallest eighths-scale whose longer side is still >= fit_within.
unsigned scale_eighths(std::uint32_t width, std::uint32_t height, std::uint32_t fit_within) {
  if (fit_within == 0) return 8;
  const std::uint64_t longer = std::max(width, height);
  for (unsigned n = 1; n < 8; ++n)
    if ((longer * n + 7) / 8 >= fit_within) return n;
  return 8;
}

// Returns false with s.message set on failure.
bool run(Session& s, std::span<const std::uint8_t> data) {
  if (setjmp(s.jump)) return false;
  jpeg_decompress_struct& d = s.info;
  jpeg_create_decompress(&d);  // keeps err and client_data, clears the rest
  s.created = true;
  d.progress = &s.progress;
  jpeg_mem_src(&d, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_save_markers(&d, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(&d, TRUE);
  {
    // Scoped: a string alive during a later libjpeg call would be skipped by the longjmp.
    const std::string size_error = check_size(d.image_width, d.image_height, *s.options);
    if (!size_error.empty()) {
      std::snprintf(s.message, JMSG_LENGTH_MAX, "%s", size_error.c_str());
      return false;
    }
  }
  for (jpeg_saved_marker_ptr m = d.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1) {
      s.orientation = exif_orientation({m->data, m->data_length});
      if (s.orientation != 1) break;
    }
  }

  const Channels want = s.options->channels;
  Channels got = want;
  if (d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK) {
    d.out_color_space = JCS_CMYK;
    s.cmyk = true;
    got = Channels::Rgba8;  // four samples a pixel, turned into RGB below
  } else if (d.jpeg_color_space == JCS_GRAYSCALE) {
    d.out_color_space = JCS_GRAYSCALE;
    got = Channels::Grey8;
  } else {
    d.out_color_space = want == Channels::Rgba8 ? JCS_EXT_RGBA : want == Channels::Rgb8 ? JCS_RGB : JCS_GRAYSCALE;
  }
  d.scale_num = scale_eighths(d.image_width, d.image_height, s.options->fit_within);
  d.scale_denom = 8;
  jpeg_calc_output_dimensions(&d);

  s.image.width = d.output_width;
  s.image.height = d.output_height;
  s.image.channels = got;
  // Reserved, not filled: rows are added as they are decoded, so a header
  // lying about the size costs address space, not memory.
  s.image.pixels.reserve(s.image.expected_size());
  jpeg_start_decompress(&d);
  s.adobe = d.saw_Adobe_marker;
  const std::size_t stride = std::size_t{d.output_width} * d.output_components;
  if (stride * d.output_height != s.image.expected_size()) {
    std::snprintf(s.message, JMSG_LENGTH_MAX, "unexpected output layout");
    return false;
  }
  while (d.output_scanline < d.output_height) {
    s.image.pixels.resize(stride * (d.output_scanline + 1));
    JSAMPROW row = s.image.pixels.data() + stride * d.output_scanline;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  return true;
}

// Adobe's CMYK JPEGs, by far the common kind, store the inks inverted:
// 255 is no ink. R = (255 - C') ... becomes simply C' × K' / 255.
void cmyk_to_rgba(Image& image) {
  std::uint8_t* p = image.pixels.data();
  const std::size_t count = std::size_t{image.width} * image.height;
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    const unsigned k = p[3];
    p[0] = static_cast<std::uint8_t>((p[0] * k + 127) / 255);
    p[1] = static_cast<std::uint8_t>((p[1] * k + 127) / 255);
    p[2] = static_cast<std::uint8_t>((p[2] * k + 127) / 255);
    p[3] = 255;
  }
}

}  // namespace

Decoded decode_jpeg(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  Session s;
  s.options = &options;
  s.info.err = jpeg_std_error(&s.errors);
  s.errors.error_exit = fail;
  s.errors.emit_message = on_message;
  s.progress.progress_monitor = on_progress;
  s.info.client_data = &s;
  if (!run(s, data)) return Decoded::failure(std::string("JPEG: ") + s.message);

  Image image = std::move(s.image);
  if (s.cmyk) {
    if (!s.adobe) {
      // Plain CMYK: 0 is no ink.
      for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(255 - image.pixels[i]);
    }
    cmyk_to_rgba(image);
  }
  if (image.channels != options.channels) image = convert(image, options.channels);
  return apply_orientation(std::move(image), s.orientation);
}

}  // namespace image_codec::detail
