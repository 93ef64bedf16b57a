// Writes 10-page A4 300 dpi documents of rendered scans and reports time,
// peak memory and size for three writers on the same pages: this writer
// (libdeflate, pages in parallel), the same writer with zlib level 6 on one
// thread, and the img2pdf program reading the pages as PPM files. Beside
// them the writer's Compact output: its size a page, its time, and its
// images' PSNR against the scan as poppler decodes them (pdfimages).
//
// Each writer runs in a child process forked after the pages are rendered,
// so its peak resident size is the pages it was handed plus what it used,
// and no run inherits another's memory.
//
//   pdf_bench [--pages N] [--only clean|turned|noisy|photo|mixed] [--no-img2pdf]
//             [--keep-compact DIR]   (each Compact file kept as DIR/NAME.pdf, to look at)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "pages.h"
#include "pdf/writer.h"

// Handed to posix_spawnp so that img2pdf runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using pdf_bench::PageKind;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;

// The child sends this struct to the parent as raw bytes over a pipe, so it has to keep only plain
// fields such as doubles and bools.
struct Measure {
  double seconds = 0;
  double cpu_seconds = 0;  // user + system time of the writing process
  double output_bytes = 0;
  double peak_kib = 0;      // peak resident size of the process that wrote
  double baseline_kib = 0;  // resident size before writing (pages included)
  bool ok = false;
};

// compressBound gives the worst-case compressed size for n input bytes. The second function
// returns the compressed length, or 0 when compress2 fails, for example when out is too small.
pdf::Compressor zlib6() {
  return {[](std::size_t n) { return static_cast<std::size_t>(compressBound(static_cast<uLong>(n))); },
          [](std::span<const std::uint8_t> in, std::span<std::uint8_t> out) -> std::size_t {
            // len goes in as the capacity of out and comes back as the number of bytes compress2
            // wrote.
            uLongf len = out.size();
            return compress2(out.data(), &len, in.data(), in.size(), 6) == Z_OK ? len : 0;
          }};
}

double cpu_seconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A line such as "VmHWM:   123456 kB" yields 123456, because strtod skips the spaces and stops at
// " kB". It returns 0 when the field is missing or the file cannot be read.
double status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field)) return std::strtod(line.c_str() + std::strlen(field), nullptr);
  return 0;
}

// Runs the writer in a forked child and reads its figures back over a pipe.
Measure measure_writer(const std::vector<pdf::PdfPage>& pages, const pdf::WriterOptions& options) {
  int fds[2];
  // With no pipe, the default Measure comes back with ok false.
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Writing 5 to clear_refs resets VmHWM to the current resident size. The peak then counts only
    // from this point, not from the parent's history before the fork.
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak from here
    Measure m;
    // The baseline includes the rendered pages, since the child shares them with the parent.
    m.baseline_kib = status_kib("VmRSS:");
    const auto t0 = Clock::now();
    const auto out = pdf::write_searchable_pdf(pages, options);
    m.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    m.output_bytes = static_cast<double>(out.size());
    m.peak_kib = status_kib("VmHWM:");
    m.ok = true;
    const bool sent = write(fds[1], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    // _exit ends the child without running exit handlers or flushing the stdio buffers it shares
    // with the parent.
    _exit(sent ? 0 : 1);
  }
  // The parent closes its write end so that read sees end of file when a child dies before
  // writing, instead of blocking.
  close(fds[1]);
  Measure m;
  const bool got = read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  // wait4 reaps the child and reports its user and system time, which the child cannot measure for
  // itself.
  wait4(pid, &status, 0, &usage);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  m.cpu_seconds = cpu_seconds(usage);
  return m;
}

// A binary P6 header with maxval 255 is followed by the raw RGB rows. This expects rgb to hold
// width × height × 3 bytes.
void write_ppm(const fs::path& path, const pdf::PdfPage& page) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << page.width << ' ' << page.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
}

// The PPM files are written before t0, so only img2pdf's own run is timed. ru_maxrss is in KiB on
// Linux, and the baseline stays 0 here.
std::optional<Measure> measure_img2pdf(const std::vector<pdf::PdfPage>& pages, const fs::path& dir) {
  std::vector<std::string> args{"img2pdf"};
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const fs::path p = dir / ("page" + std::to_string(k) + ".ppm");
    write_ppm(p, pages[k]);
    args.push_back(p.string());
  }
  const fs::path out = dir / "img2pdf.pdf";
  args.push_back("-o");
  args.push_back(out.string());
  std::vector<char*> argv;
  // argv points into args, which has to outlive the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto t0 = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "img2pdf", nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  m.output_bytes = static_cast<double>(fs::file_size(out));
  m.peak_kib = static_cast<double>(usage.ru_maxrss);
  m.cpu_seconds = cpu_seconds(usage);
  m.ok = true;
  // The files are removed only on success. After a failure they stay until main removes the whole
  // folder.
  for (const auto& a : args)
    if (a.ends_with(".ppm") || a.ends_with(".pdf")) fs::remove(a);
  return m;
}

// The file the writer makes, for poppler's tools to read.
bool write_file(const fs::path& path, const std::vector<pdf::PdfPage>& pages, const pdf::WriterOptions& options) {
  std::ofstream out(path, std::ios::binary);
  // The streaming overload hands over the PDF piece by piece. Each piece is written to the file,
  // and the callback answers whether the stream is still good.
  return pdf::write_searchable_pdf(pages, options, [&](std::span<const std::uint8_t> piece) {
    out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    return static_cast<bool>(out);
  });
}

// The pixels of a binary PBM, PGM or PPM file as RGB, or none.
std::vector<std::uint8_t> read_netpbm(const fs::path& path, std::uint32_t& width, std::uint32_t& height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  unsigned maxval = 1;
  in >> magic >> width >> height;
  // P4 has no maxval field, so it keeps the value 1 set above.
  if (magic != "P4") in >> maxval;
  // This consumes the single whitespace byte between the header and the raster.
  in.get();
  if ((magic != "P4" && magic != "P5" && magic != "P6") || maxval != (magic == "P4" ? 1u : 255u)) return {};
  const std::size_t pixels = std::size_t{width} * height;
  std::vector<std::uint8_t> rgb(pixels * 3);
  if (magic == "P6") {
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  } else if (magic == "P5") {
    std::vector<std::uint8_t> grey(pixels);
    in.read(reinterpret_cast<char*>(grey.data()), static_cast<std::streamsize>(grey.size()));
    for (std::size_t i = 0; i < pixels; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey[i];
  } else {
    // PBM rows are padded to whole bytes: a width of 10 takes 2 bytes a row.
    const std::size_t row = (width + 7) / 8;
    std::vector<std::uint8_t> bits(row * height);
    in.read(reinterpret_cast<char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        // Bits run from the most significant first: for x = 9 it reads byte 1 with mask 0x40.
        const bool black = bits[row * y + x / 8] & (0x80 >> (x % 8));  // PBM: 1 is black
        const std::size_t i = std::size_t{y} * width + x;
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = black ? 0 : 255;
      }
    }
  }
  // A short read leaves the stream failed, so a truncated file gives an empty vector.
  return in ? rgb : std::vector<std::uint8_t>{};
}

// PSNR in dB of the image of page `index` (from 0) of `pdf`, as poppler
// decodes it (pdfimages), against the scan; none when it is not the scan's size.
std::optional<double> image_psnr(const fs::path& pdf, std::size_t index, const pdf::PdfPage& scan) {
  const fs::path prefix = pdf.parent_path() / "image";
  const std::string n = std::to_string(index + 1);
  // -f and -l limit pdfimages to the single page index + 1, because pdfimages counts pages from 1.
  // It names its output prefix-000 plus the extension of the image type.
  const std::string command =
      "pdfimages -f " + n + " -l " + n + " '" + pdf.string() + "' '" + prefix.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::optional<fs::path> found;
  for (const char* ext : {".ppm", ".pgm", ".pbm"}) {
    if (fs::exists(prefix.string() + "-000" + ext)) found = prefix.string() + "-000" + ext;
  }
  if (!found) return std::nullopt;
  std::uint32_t w = 0, h = 0;
  const auto decoded = read_netpbm(*found, w, h);
  fs::remove(*found);
  // When a decoded image differs in size from the scan, the page is left out of the PSNR figures.
  if (decoded.empty() || w != scan.width || h != scan.height) return std::nullopt;
  double se = 0;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const double d = static_cast<double>(decoded[i]) - static_cast<double>(scan.rgb[i]);
    se += d * d;
  }
  // Identical pixels would divide by zero, so 99 dB is returned, which the summary line calls
  // exact.
  if (se == 0) return 99.0;
  // N counts channel samples. A mean squared error of 6.5 gives 10·log10(65025 / 6.5) ≈ 40 dB.
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(decoded.size()) / se);
}

void print_row(const char* writer, const Measure& m, std::size_t pages) {
  std::printf("  %-22s %7.2f s %7.3f s/page %7.2f s cpu %8.1f MiB peak %8.1f MiB out\n", writer, m.seconds,
              m.seconds / static_cast<double>(pages), m.cpu_seconds, m.peak_kib / 1024, m.output_bytes / kMiB);
}

struct Document {
  std::string name;
  std::vector<PageKind> kinds;
};

}  // namespace

int main(int argc, char** argv) {
  // Line buffering makes each line appear as soon as it is printed, even when stdout is a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows while it runs
  std::size_t page_count = 10;
  std::string only;
  bool img2pdf = true;
  std::optional<fs::path> keep_compact;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pages" && i + 1 < argc) {
      page_count = std::strtoul(argv[++i], nullptr, 10);
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--no-img2pdf") {
      img2pdf = false;
    } else if (a == "--keep-compact" && i + 1 < argc) {
      keep_compact = argv[++i];
    } else {
      // Any unknown argument, or an option missing its value, ends the program with status 2.
      std::fprintf(stderr,
                   "usage: pdf_bench [--pages N] [--only clean|turned|noisy|photo|mixed] [--no-img2pdf] "
                   "[--keep-compact DIR]\n");
      return 2;
    }
  }

  std::vector<Document> docs = {
      {"clean", std::vector<PageKind>(page_count, PageKind::CleanText)},
      {"turned", std::vector<PageKind>(page_count, PageKind::TurnedText)},
      {"noisy", std::vector<PageKind>(page_count, PageKind::NoisyScan)},
      {"photo", std::vector<PageKind>(page_count, PageKind::Photo)},
      {"mixed", {}},
  };
  const PageKind cycle[] = {PageKind::CleanText, PageKind::TurnedText, PageKind::NoisyScan, PageKind::Photo};
  // The mixed document cycles through the four kinds: with 10 pages it is clean, turned, noisy,
  // photo, clean, turned, noisy, photo, clean, turned.
  for (std::size_t k = 0; k < page_count; ++k) docs.back().kinds.push_back(cycle[k % 4]);

  // The process id in the folder name keeps concurrent runs from sharing files.
  const fs::path dir = fs::temp_directory_path() / ("pdf-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  double load = 0;
  // This reads only the first field of /proc/loadavg, the one-minute average.
  std::ifstream("/proc/loadavg") >> load;  // other work on the machine skews wall times
  std::printf("A4 300 dpi RGB pages (%u x %u), %zu per document, %u cores, load average %.2f\n", pdf_bench::kA4Width,
              pdf_bench::kA4Height, page_count, std::thread::hardware_concurrency(), load);

  bool all_met = true;
  for (const Document& doc : docs) {
    // An --only value that names no document skips every document, and the program exits with 0.
    if (!only.empty() && only != doc.name) continue;
    std::vector<pdf::PdfPage> pages;
    // Seeds 100 + k give each page in a document different content, and the same content on every
    // run.
    for (std::size_t k = 0; k < doc.kinds.size(); ++k) pages.push_back(pdf_bench::render_page(doc.kinds[k], 100 + k));
    double input = 0;
    for (const auto& p : pages) input += static_cast<double>(p.rgb.size());

    std::printf("\n%s document (%s...), input %.1f MiB\n", doc.name.c_str(),
                std::string(pdf_bench::kind_name(doc.kinds.front())).c_str(), input / kMiB);
    const Measure ours = measure_writer(pages, {});
    const Measure zlib = measure_writer(pages, {zlib6(), 1});
    // Both runs have to succeed, because the ratios below divide by their figures.
    if (!ours.ok || !zlib.ok) {
      std::printf("  a writer run failed\n");
      return 1;
    }
    print_row("libdeflate, parallel", ours, pages.size());
    print_row("zlib 6, serial", zlib, pages.size());
    std::optional<Measure> ref;
    if (img2pdf) {
      ref = measure_img2pdf(pages, dir);
      if (ref) {
        print_row("img2pdf (PPM files)", *ref, pages.size());
      } else {
        std::printf("  img2pdf did not run\n");
      }
    }

    pdf::WriterOptions compact_options;
    compact_options.output = pdf::Output::Compact;
    // Compact is timed in a child like the others. It is then written a second time, untimed, in
    // this process to a file that pdfimages can read.
    const Measure compact = measure_writer(pages, compact_options);
    if (compact.ok) {
      print_row("Compact", compact, pages.size());
      const fs::path file = dir / "compact.pdf";
      std::vector<double> psnr;
      if (write_file(file, pages, compact_options)) {
        for (std::size_t k = 0; k < pages.size(); ++k) {
          if (const auto p = image_psnr(file, k, pages[k])) psnr.push_back(*p);
        }
      }
      // With an even count the median is the upper middle value, psnr[size / 2].
      std::sort(psnr.begin(), psnr.end());
      std::printf(
          "  Compact: %.3f MB a page (%.0f KB), %.2fx Lossless's time; image PSNR median %.1f dB, "
          "lowest %.1f dB (99: exact; %zu pages)\n",
          compact.output_bytes / 1e6 / static_cast<double>(pages.size()),
          compact.output_bytes / 1e3 / static_cast<double>(pages.size()), compact.seconds / ours.seconds,
          psnr.empty() ? 0.0 : psnr[psnr.size() / 2], psnr.empty() ? 0.0 : psnr.front(), psnr.size());
      if (keep_compact) {
        fs::copy_file(file, *keep_compact / (doc.name + ".pdf"), fs::copy_options::overwrite_existing);
      }
      fs::remove(file);
    }

    const double speedup = zlib.seconds / ours.seconds;
    const double size_ratio = ours.output_bytes / zlib.output_bytes;
    // The bound is in KiB: a 300 MiB baseline with 40 MiB of output gives 380 MiB.
    const double bound_kib = ours.baseline_kib + 2 * ours.output_bytes / 1024;
    const double writer_kib = ours.peak_kib - ours.baseline_kib;
    std::printf("  speed-up over zlib 6 serial: %.2fx wall, %.2fx cpu; size vs zlib 6: %+.2f %%\n", speedup,
                zlib.cpu_seconds / ours.cpu_seconds, (size_ratio - 1) * 100);
    std::printf(
        "  peak %.1f MiB = before writing %.1f MiB (pages and program) + writer %.1f MiB; "
        "bound before writing + 2 x output = %.1f MiB\n",
        ours.peak_kib / 1024, ours.baseline_kib / 1024, writer_kib / 1024, bound_kib / 1024);
    if (ref) std::printf("  per page vs img2pdf: %.2fx faster\n", ref->seconds / ours.seconds);
    // An img2pdf target passes when img2pdf did not run. The fivefold speed-up applies only to the
    // noisy document.
    const struct {
      const char* what;
      bool met;
    } targets[] = {
        {"output at most 5 % larger than zlib 6", size_ratio <= 1.05},
        {"peak under pages + 2 x output", ours.peak_kib <= bound_kib},
        {"faster than img2pdf", !ref || ours.seconds < ref->seconds},
        {"5x faster than zlib 6 serial (noisy)", doc.name != "noisy" || speedup >= 5},
    };
    bool met = true;
    for (const auto& t : targets) {
      if (!t.met) std::printf("  target missed: %s\n", t.what);
      met = met && t.met;
    }
    if (met) std::printf("  targets met\n");
    // Any missed target in any document makes the exit status 1.
    all_met = all_met && met;
  }
  fs::remove_all(dir);
  return all_met ? 0 : 1;
}
