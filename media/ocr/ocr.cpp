// recognize: prepare the page, hand it to the engine as a PNG file with no
// name, read the engine's word table.
#include "ocr/ocr.h"

#include "ocr/engine.h"
#include "ocr/prepare.h"
#include "ocr/text.h"
#include "ocr/word_table.h"

#include "bounded_command/bounded_command.h"
#include "image_codec/png.h"
#include "posix_file/unique_fd.h"
#include "posix_file/write_all.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace ocr {
namespace {

// Caps the engine's standard output, which carries the whole word table, at 16 MiB; going over it
// is reported as output_limit_text rather than truncating the table.
constexpr std::size_t engine_stdout_limit = 16'777'216;
// Only the first 4096 bytes of the engine's diagnostics are allowed; going over it is reported as
// diagnostics_limit_text.
constexpr std::size_t engine_stderr_limit = 4096;
// When the engine exits with a failure, at most this many characters of its trimmed diagnostics
// become the error message.
constexpr std::size_t message_characters = 500;
// Each attempt draws a fresh random name; after 100 names already in use, create gives up with
// file_exists.
constexpr int temporary_name_attempts = 100;

// The page for the engine: a file with no name, made in the temporary folder
// (O_TMPFILE, or named and unlinked at once where the file system has no
// unnamed files), which the engine reads as /proc/self/fd/3. Nothing is left
// behind however recognition ends, a crash of this process included.
class PageFile {
 public:
  // Falls back to a named file only on EOPNOTSUPP, EISDIR or EINVAL, the answers of a folder whose
  // file system has no unnamed files; any other failure of open is returned as it stands.
  std::error_code create(const std::filesystem::path& folder) {
    posix_file::UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd.valid()) {
      fd_ = std::move(fd);
      return {};
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return {errno, std::generic_category()};
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    // The alphabet holds 62 letters and digits plus its terminating NUL, so sizeof alphabet - 2
    // keeps the pick in 0..61 and never draws the NUL.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
      std::string name = ".tmp";
      // Names look like ".tmp" followed by six drawn characters and ".png", one of 62^6, about
      // 5.7e10, names.
      for (int i = 0; i < 6; ++i) name += alphabet[pick(random)];
      name += ".png";
      const std::filesystem::path candidate = folder / name;
      // O_EXCL makes open fail with EEXIST when the name is taken, so an existing file is never
      // opened or truncated.
      posix_file::UniqueFd named(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (named.valid()) {
        ::unlink(candidate.c_str());
        fd_ = std::move(named);
        return {};
      }
      // Only a name clash is worth another name; other errors end the attempts.
      if (errno != EEXIST) return {errno, std::generic_category()};
    }
    return std::make_error_code(std::errc::file_exists);
  }

  // The descriptor stays owned by fd_; callers only borrow the number.
  int fd() const { return fd_.get(); }

 private:
  posix_file::UniqueFd fd_;
};

// Rows present are pixels.size() / width, so width 100 with 9950 pixels gives 99 rows and fails a
// height of 100. The max with 1 avoids a division by zero for width 0.
std::optional<OcrError> write_png(const GrayImage& image, const PageFile& file) {
  const std::size_t width = image.width;
  if (image.pixels.size() / std::max<std::size_t>(width, 1) < image.height) {
    return OcrError::image_encoding("the prepared image is smaller than its size");
  }
  const auto png = image_codec::encode_png_rows(
      {image.width, image.height, image_codec::PngColour::Grey, 8},
      [&](std::uint32_t y, std::uint8_t* out) { std::memcpy(out, image.pixels.data() + y * width, width); });
  if (!png) return OcrError::image_encoding(png.error());
  if (const auto written = posix_file::write_all(file.fd(), *png); !written) {
    return OcrError::image_encoding(written.error().message());
  }
  return std::nullopt;
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Cases are tried in order: an I/O error, a limit by stream name, a timeout, then a finished
// process. A missing program gets its own engine_missing error, and any other outcome becomes
// process_failed_text.
std::expected<OcrResult, OcrError> map_engine_answer(bounded_command::RunResult answer, std::string_view language) {
  namespace bc = bounded_command;
  if (auto* error = std::get_if<bc::IoError>(&answer)) {
    if (error->kind == bc::IoErrorKind::NotFound) return std::unexpected(OcrError::engine_missing());
    return std::unexpected(OcrError::io_error(error->error));
  }
  if (auto* exceeded = std::get_if<bc::LimitExceeded>(&answer)) {
    if (exceeded->stream == "stdout") return std::unexpected(OcrError::engine_failed(std::string(output_limit_text)));
    if (exceeded->stream == "stderr")
      return std::unexpected(OcrError::engine_failed(std::string(diagnostics_limit_text)));
    return std::unexpected(OcrError::engine_failed(std::string(process_failed_text)));
  }
  if (std::holds_alternative<bc::TimedOut>(answer)) {
    return std::unexpected(OcrError::engine_failed(std::string(timed_out_text)));
  }
  auto* finished = std::get_if<bc::Finished>(&answer);
  if (finished == nullptr) return std::unexpected(OcrError::engine_failed(std::string(process_failed_text)));
  if (finished->exit_status != 0) {
    // Diagnostics are decoded lossily, so bytes that are not valid text cannot stop the message
    // from being built.
    const std::string diagnostics = text::decode_lossy(as_text(finished->standard_error));
    return std::unexpected(
        OcrError::engine_failed(std::string(text::first_characters(text::trim(diagnostics), message_characters))));
  }
  // A zero exit status means standard output holds the TSV word table.
  return parse_word_table(text::decode_lossy(as_text(finished->standard_output)), language);
}

struct Prepared {
  GrayImage image;
  std::optional<double> turned_degrees;  // absent when the page was left as it was
};

// The size and buffer checks come before gray_with_contrast, which reads every row of the view.
std::expected<Prepared, OcrError> prepare(const ImageView& image) {
  if (!image_size_acceptable(image.width, image.height)) return std::unexpected(OcrError::image_too_large());
  // A view whose buffer is shorter than its size would be read out of bounds.
  if (!image_buffer_complete(image)) {
    return std::unexpected(OcrError::image_encoding("the pixel buffer is smaller than the image size"));
  }
  GrayImage gray = gray_with_contrast(image);
  const auto angle = estimate_skew(gray);
  if (angle && std::abs(*angle) >= min_corrected_angle) return Prepared{rotate_gray(gray, *angle), angle};
  return Prepared{std::move(gray), std::nullopt};
}

}  // namespace

std::expected<GrayImage, OcrError> prepare_image(const ImageView& image) {
  auto prepared = prepare(image);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  return std::move(prepared->image);
}

// A table that read_word_table rejects yields only its error; the partly filled result is dropped.
std::expected<OcrResult, OcrError> parse_word_table(std::string_view table, std::string_view language) {
  OcrResult result;
  if (auto error = read_word_table(table, language, result)) return std::unexpected(std::move(*error));
  return result;
}

std::expected<OcrResult, OcrError> recognize(const ImageView& image, std::string_view language) {
  // The defaults are a 120 s limit, the system's temporary folder, the process's search path and
  // one engine thread.
  return detail::recognize_with(image, language, detail::EngineSettings{});
}

namespace detail {

std::expected<OcrResult, OcrError> recognize_with(const ImageView& image, std::string_view language,
                                                  const EngineSettings& settings) {
  // The language is checked before any image work and before it becomes a command argument.
  if (!is_valid_language(language)) return std::unexpected(OcrError::invalid_language());
  auto prepared = prepare(image);
  if (!prepared) return std::unexpected(std::move(prepared.error()));

  std::filesystem::path folder;
  if (settings.temporary_folder) {
    folder = *settings.temporary_folder;
  } else {
    std::error_code error;
    folder = std::filesystem::temp_directory_path(error);
    if (error) return std::unexpected(OcrError::io_error(error));
  }
  PageFile file;
  if (const auto error = file.create(folder)) return std::unexpected(OcrError::io_error(error));
  if (auto error = write_png(prepared->image, file)) return std::unexpected(std::move(*error));

  bounded_command::PreparedCommand command;
  command.program = "tesseract";
  // The child gets the page file as descriptor 3 through run.descriptor_3, so it reads the unnamed
  // file through that path; "stdout" sends the table to standard output.
  command.arguments = {"/proc/self/fd/3", "stdout", "-l", std::string(language), "tsv"};
  if (settings.single_threaded) command.environment.emplace_back("OMP_THREAD_LIMIT", "1");
  command.search_path = settings.search_path;
  bounded_command::RunOptions run;
  run.descriptor_3 = file.fd();
  auto answer = bounded_command::run_prepared_with_limits(command, run, engine_stdout_limit, engine_stderr_limit,
                                                          settings.time_limit);
  auto result = map_engine_answer(std::move(answer), language);
  // A Deskew is attached only when the page was turned, with the input image's size, so page_words
  // can map boxes back to the page as scanned.
  if (result && prepared->turned_degrees) result->deskew = Deskew{*prepared->turned_degrees, image.width, image.height};
  return result;
}

}  // namespace detail
}  // namespace ocr
