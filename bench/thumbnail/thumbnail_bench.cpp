// The print preview, timed from the worker's start to RGBA in hand, on four
// documents made here: a 30-page text PDF, a one-page scanned-image PDF
// (an A4 300 dpi JPEG), a 24-megapixel JPEG photo and a 1 MB text file.
// In the same run, on the same files, the usual command-line tools make a
// 720 px picture of the first page:
//   pdftoppm -scale-to 720 -f 1 -l 1 -png      (PDFs)
//   convert -thumbnail 720x720                  (images and text)
//   gs at 72 dpi, first page only               (PDFs: what convert runs for
//                                                a PDF, which the system's
//                                                ImageMagick policy refuses)
// and poppler-qt6 is set against libpoppler-cpp, rendering the first page
// of each PDF at the same scale in this process.
//
// The preview is drawn by the preview helper, as in the program; a second
// table sets that against drawing in this process.
//
// Figures are medians of wall and CPU time (CPU of every thread of the
// preview, or of the child process for the tools). The tools' figures
// include starting the process, as the worker's include opening the file.
//
//   thumbnail_bench [--runs N] [--tool-runs N] [--convert PATH] [--keep DIR]
#include <fcntl.h>
#include <fmt/format.h>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <poppler-qt6.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "thumbnail/thumbnail.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using thumbnail::testing::Bytes;

struct Figure {
  double wall_ms = 0;
  double cpu_ms = 0;
  std::string note;  // why there is no figure, or what happened
  bool ok() const { return note.empty(); }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const auto n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double process_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double rusage_ms(const rusage& u) {
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

Figure time_in_process(int runs, const std::function<std::string()>& work) {
  std::vector<double> wall, cpu;
  if (auto failure = work(); !failure.empty()) return {0, 0, failure};  // warm-up, and a check
  for (int i = 0; i < runs; ++i) {
    const double c0 = process_cpu_ms();
    const auto t0 = Clock::now();
    work();
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    cpu.push_back(process_cpu_ms() - c0);
  }
  return {median(wall), median(cpu), {}};
}

// Runs a program with its output thrown away; killed after `limit`.
Figure time_program(int runs, std::vector<std::string> argv, std::chrono::seconds limit) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < runs; ++i) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {0, 0, fmt::format("{} cannot be started", argv[0])};
    int status = 0;
    rusage usage{};
    bool killed = false;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
      if (Clock::now() - t0 > limit) {
        kill(pid, SIGKILL);
        killed = true;
        wait4(pid, &status, 0, &usage);
        break;
      }
      usleep(500);
    }
    if (killed) return {0, 0, fmt::format("over {} s, stopped", limit.count())};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {0, 0, "failed"};
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    cpu.push_back(rusage_ms(usage));
  }
  return {median(wall), median(cpu), {}};
}

// ---- The documents ----

QImage noisy_page(int width, int height) {
  // Grey paper with noise and dark lines where text would be, like a scan.
  QImage page(width, height, QImage::Format_RGB32);
  auto* random = QRandomGenerator::global();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(page.scanLine(y));
    const bool text_row = (y / 40) % 3 == 1 && y > height / 10 && y < height * 9 / 10;
    for (int x = 0; x < width; ++x) {
      int v = 236 + static_cast<int>(random->bounded(14));
      if (text_row && x > width / 10 && x < width * 9 / 10 && random->bounded(3) == 0) v = 40;
      row[x] = qRgb(v, v - 2, v - 6);
    }
  }
  return page;
}

QImage photo(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  auto* random = QRandomGenerator::global();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int n = static_cast<int>(random->bounded(24));
      row[x] = qRgb((x * 255 / width + n) % 256, (y * 255 / height + n) % 256, (x + y) * 255 / (width + height));
    }
  }
  return image;
}

Bytes jpeg_of(const QImage& image, int quality) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", quality);
  return Bytes(out.begin(), out.end());
}

void write(const fs::path& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string words(int count, int seed) {
  static const char* vocabulary[] = {"printer", "document", "page",  "the",     "of",     "and",   "travel",
                                     "receipt", "scanner",  "queue", "network", "simple", "quiet", "morning"};
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += vocabulary[(seed * 31 + i * 7 + i * i) % 14];
  }
  return out;
}

void text_pdf(const fs::path& path, int pages) {
  QPdfWriter writer(QString::fromStdString(path.string()));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(300);
  QPainter painter(&writer);
  QFont font("DejaVu Serif");
  font.setPointSizeF(11);
  painter.setFont(font);
  const int line = painter.fontMetrics().lineSpacing();
  for (int p = 0; p < pages; ++p) {
    if (p) writer.newPage();
    int y = 250;
    for (int l = 0; y < writer.height() - 250; ++l, y += line) {
      painter.drawText(250, y, QString::fromStdString(words(11, p * 100 + l)));
    }
  }
}

struct Document {
  std::string name;
  fs::path path;
  bool pdf = false;
  bool image = false;
};

std::vector<Document> make_documents(const fs::path& dir) {
  std::vector<Document> docs;
  text_pdf(dir / "text-30-pages.pdf", 30);
  docs.push_back({"30-page text PDF", dir / "text-30-pages.pdf", true, false});

  const QImage scan = noisy_page(2480, 3508);
  write(dir / "scanned-page.pdf", thumbnail::testing::pdf({thumbnail::testing::PdfPage{
                                      595.28, 841.89, "q 595.28 0 0 841.89 0 0 cm /Im1 Do Q\n", 0,
                                      thumbnail::testing::PdfImage{2480, 3508, 0, jpeg_of(scan, 85)}}}));
  docs.push_back({"1-page scanned PDF", dir / "scanned-page.pdf", true, false});

  write(dir / "photo-24mp.jpg", jpeg_of(photo(6000, 4000), 90));
  docs.push_back({"24 MP JPEG", dir / "photo-24mp.jpg", false, true});

  std::string text;
  for (int l = 0; text.size() < 1'000'000; ++l) text += words(12, l) + "\n";
  write(dir / "text-1mb.txt", Bytes(text.begin(), text.end()));
  docs.push_back({"1 MB text file", dir / "text-1mb.txt", false, false});
  return docs;
}

// ---- The two poppler bindings, first page at 720 px ----

std::string poppler_qt6(const fs::path& path) {
  auto doc = Poppler::Document::load(QString::fromStdString(path.string()));
  if (!doc || doc->numPages() < 1) return "cannot open";
  doc->setRenderHint(Poppler::Document::Antialiasing);
  doc->setRenderHint(Poppler::Document::TextAntialiasing);
  auto page = doc->page(0);
  const auto size = page->pageSizeF();
  const double dpi = 720 * 72.0 / std::max(size.width(), size.height());
  const QImage image = page->renderToImage(dpi, dpi);
  return image.isNull() ? "no picture" : "";
}

std::string poppler_cpp(const fs::path& path) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.string()));
  if (!doc || doc->pages() < 1) return "cannot open";
  std::unique_ptr<poppler::page> page(doc->create_page(0));
  const auto box = page->page_rect();
  const double dpi = 720 * 72.0 / std::max(box.width(), box.height());
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing);
  const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
  return image.is_valid() ? "" : "no picture";
}

std::string cell(const Figure& f) {
  return f.ok() ? fmt::format("{:8.1f} {:8.1f}", f.wall_ms, f.cpu_ms) : fmt::format("{:>17}", f.note);
}

std::string ratio(const Figure& tool, const Figure& ours) {
  return tool.ok() && ours.ok() ? fmt::format("{:6.1f}x", tool.wall_ms / ours.wall_ms) : "     - ";
}

}  // namespace

// This process's peak resident memory so far, in MiB.
double peak_rss_mib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  double kib = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atof(line + 6);
  }
  std::fclose(status);
  return kib / 1024;
}

// Two hostile PDFs, one that takes 1.7 GB to draw and one of a million
// page fills that draws for minutes, each previewed through the helper and
// then in this process (last: it leaves this process's peak high and may
// leave a thread drawing): the answer and its time, how much this
// process's peak grew, the helpers' peak so far, and the CPU used by this
// process and its helpers in the two seconds after the answer.
void hostile(const fs::path& dir, thumbnail::SystemThumbnailer& thumbnailer) {
  using thumbnail::testing::PdfPage;
  const fs::path large = dir / "large-drawing.pdf";
  write(
      large,
      thumbnail::testing::pdf({PdfPage{
          595, 842, "q 595 0 0 842 0 0 cm /Im1 Do Q\n", 0,
          thumbnail::testing::PdfImage{24000, 24000, 0, thumbnail::testing::progressive_jpeg_dc_only(24000, 24000)}}}));
  std::string fills = "0 0 1 rg\n";
  for (int i = 0; i < 1'000'000; ++i) fills += "0 0 595 842 re f\n";
  const fs::path slow = dir / "slow-drawing.pdf";
  write(slow, thumbnail::testing::pdf({PdfPage{595, 842, fills, 0, std::nullopt}}));

  std::printf("\nHostile PDFs:\n\n%-22s %-11s %-12s %8s %16s %16s %20s\n", "document", "drawn", "answer", "wall ms",
              "peak growth MiB", "helper peak MiB", "CPU ms 2 s after");
  const auto run = [&](const fs::path& path, const char* name, const std::function<bool()>& draw) {
    const double peak = peak_rss_mib();
    const auto t0 = Clock::now();
    const bool drawn = draw();
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const double grown = peak_rss_mib() - peak;
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const double cpu0 = process_cpu_ms() + rusage_ms(children);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    getrusage(RUSAGE_CHILDREN, &children);
    const double after = process_cpu_ms() + rusage_ms(children) - cpu0;
    std::printf("%-22s %-11s %-12s %8.0f %16.0f %16.0f %20.0f\n",
                fmt::format("{} ({:.1f} MB)", path.filename().string(), fs::file_size(path) / 1e6).c_str(), name,
                drawn ? "picture" : "unavailable", wall, grown, children.ru_maxrss / 1024.0, after);
    std::fflush(stdout);
  };
  for (const auto& path : {large, slow}) {
    run(path, "helper", [&] { return thumbnailer.generate(path.string(), thumbnail::Category::Pdf, 720).has_value(); });
  }
  for (const auto& path : {slow, large}) {
    run(path, "in process",
        [&] { return thumbnail::generate(path.string(), thumbnail::Category::Pdf, 720).has_value(); });
  }
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int runs = 9, tool_runs = 5;
  std::string convert = "/usr/bin/convert";
  std::optional<fs::path> keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--runs") runs = std::atoi(argv[i + 1]);
    if (flag == "--tool-runs") tool_runs = std::atoi(argv[i + 1]);
    if (flag == "--convert") convert = argv[i + 1];
    if (flag == "--keep") keep = argv[i + 1];
  }

  const fs::path dir = keep.value_or(fs::temp_directory_path() / fmt::format("thumbnail-bench-{}", getpid()));
  fs::create_directories(dir);
  std::fprintf(stderr, "making the documents in %s ...\n", dir.c_str());
  const auto docs = make_documents(dir);
  const fs::path out = dir / "out";
  fs::create_directories(out);
  // Each preview drawn by the helper, as the program draws it.
  thumbnail::SystemThumbnailer thumbnailer(PAGORA_PREVIEW_HELPER);

  std::printf("Preview: median of %d runs (tools: %d), wall and CPU in ms; ratio = tool wall / preview wall\n\n", runs,
              tool_runs);
  std::printf("%-20s %10s %17s | %17s %7s | %17s %7s | %17s %7s\n", "document", "size", "preview wall/cpu",
              "pdftoppm wall/cpu", "ratio", "convert wall/cpu", "ratio", "gs 72dpi wall/cpu", "ratio");
  for (const auto& doc : docs) {
    const std::string path = doc.path.string();
    const Figure ours = time_in_process(runs, [&] {
      const auto category = thumbnailer.category_for_path(path);
      const auto result = thumbnailer.generate(path, category, 720);
      return result ? std::string() : result.error();
    });
    Figure pdftoppm{0, 0, "-"}, magick, gs{0, 0, "-"};
    if (doc.pdf) {
      pdftoppm = time_program(
          tool_runs, {"pdftoppm", "-scale-to", "720", "-f", "1", "-l", "1", "-png", path, (out / "pdftoppm").string()},
          std::chrono::seconds(60));
      gs = time_program(
          tool_runs,
          {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", "-dFirstPage=1", "-dLastPage=1",
           "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-sOutputFile=" + (out / "gs.png").string(), path},
          std::chrono::seconds(60));
    }
    // convert reads a text file through its "text:" coder, which lays out
    // every page before taking the first.
    const std::string input = doc.pdf ? path + "[0]" : doc.image ? path : "text:" + path + "[0]";
    magick = time_program(tool_runs, {convert, "-thumbnail", "720x720", input, (out / "convert.png").string()},
                          std::chrono::seconds(doc.pdf || doc.image ? 60 : 20));
    if (doc.pdf && magick.note == "failed") magick.note = "refused (policy)";
    std::printf("%-20s %9.1fk %s | %s %s | %s %s | %s %s\n", doc.name.c_str(), fs::file_size(doc.path) / 1024.0,
                cell(ours).c_str(), cell(pdftoppm).c_str(), ratio(pdftoppm, ours).c_str(), cell(magick).c_str(),
                ratio(magick, ours).c_str(), cell(gs).c_str(), ratio(gs, ours).c_str());
    std::fflush(stdout);
  }

  // What the helper costs: its start, its libraries' loading and the pipe.
  std::printf(
      "\nPreview through the helper against drawn in this process, median of %d runs, wall and CPU in ms\n"
      "(CPU of this process only):\n\n",
      runs);
  std::printf("%-20s %17s %17s\n", "document", "helper", "in process");
  for (const auto& doc : docs) {
    const std::string path = doc.path.string();
    const Figure helper = time_in_process(runs, [&] {
      const auto result = thumbnailer.generate(path, thumbnailer.category_for_path(path), 720);
      return result ? std::string() : result.error();
    });
    const Figure here = time_in_process(runs, [&] {
      const auto result = thumbnail::generate(path, thumbnail::category_for_path(path), 720);
      return result ? std::string() : result.error();
    });
    std::printf("%-20s %s %s\n", doc.name.c_str(), cell(helper).c_str(), cell(here).c_str());
  }

  std::printf("\nFirst page at 720 px in this process, median of %d runs, wall and CPU in ms:\n\n", runs);
  std::printf("%-20s %17s %17s\n", "document", "poppler-qt6", "libpoppler-cpp");
  for (const auto& doc : docs) {
    if (!doc.pdf) continue;
    const Figure qt = time_in_process(runs, [&] { return poppler_qt6(doc.path); });
    const Figure cpp = time_in_process(runs, [&] { return poppler_cpp(doc.path); });
    std::printf("%-20s %s %s\n", doc.name.c_str(), cell(qt).c_str(), cell(cpp).c_str());
  }
  hostile(dir, thumbnailer);
  if (!keep) fs::remove_all(dir);
  return 0;
}
