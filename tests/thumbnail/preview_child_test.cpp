// Previews drawn by the preview helper: right for real documents, and
// "unavailable" — within its bounds, with nothing of it left running — for
// documents that need gigabytes or minutes, a helper that crashes or lies,
// and a preview superseded by the next one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "files.h"
#include "thumbnail/preview_answer.h"
#include "thumbnail/thumbnail.h"

namespace thumbnail::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool alive(pid_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Waits until the thumbnailer has a helper drawing, and answers it.
pid_t running_helper(const SystemThumbnailer& thumbnailer) {
  const auto give_up = Clock::now() + 5s;
  while (Clock::now() < give_up) {
    if (const auto pids = thumbnailer.running_previews(); !pids.empty()) return pids.front();
    std::this_thread::sleep_for(5ms);
  }
  return 0;
}

// Writes the file `make` makes in a child process, so that making a large
// document does not raise this process's peak memory.
std::string write_apart(const Folder& folder, const std::string& name, Bytes (*make)()) {
  const pid_t pid = fork();
  if (pid == 0) {
    folder.write(name, make());
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return folder.path(name);
}

Bytes two_page_pdf() {
  return pdf({PdfPage{595, 842, "1 0 0 rg 0 421 595 421 re f\n", 0, std::nullopt}, filled_page(842, 595, "0 0 1")});
}

// A page of a million full-page fills: minutes of drawing, little memory.
Bytes slow_pdf() {
  std::string content = "0 0 1 rg\n";
  for (int i = 0; i < 1'000'000; ++i) content += "0 0 595 842 re f\n";
  return pdf({PdfPage{595, 842, content, 0, std::nullopt}});
}

TEST(PreviewHelper, DrawsRealDocuments) {
  Folder folder;
  SystemThumbnailer thumbnailer(PAGORA_PREVIEW_HELPER);
  const struct {
    std::string name;
    Bytes file;
    std::uint32_t width, height;
  } table[] = {
      {"portrait A4 PDF", two_page_pdf(), 509, 720},
      {"PNG", png(300, 200), 300, 200},
      {"text", text("Hello\nworld\n"), 509, 720},
  };
  for (const auto& row : table) {
    const auto path = folder.write("doc", row.file);
    const auto result = thumbnailer.generate(path, thumbnailer.category_for_path(path), 720);
    ASSERT_TRUE(result.has_value()) << row.name << ": " << result.error();
    EXPECT_NEAR(result->width, row.width, 1) << row.name;
    EXPECT_NEAR(result->height, row.height, 1) << row.name;
    ASSERT_EQ(result->rgba->size(), std::size_t{result->width} * result->height * 4) << row.name;
    // The same picture as drawn in this process.
    const auto here = generate(path, category_for_path(path), 720);
    ASSERT_TRUE(here.has_value()) << row.name;
    EXPECT_EQ(*here->rgba, *result->rgba) << row.name;
  }
  EXPECT_TRUE(thumbnailer.running_previews().empty());
}

// Documents that would take the window's memory or a core for minutes: an
// answer within the wall bound, the window's own memory hardly grown, the
// helper gone.
TEST(PreviewHelper, HostileDocumentsStayWithinItsBounds) {
  Folder folder;
  SystemThumbnailer thumbnailer(PAGORA_PREVIEW_HELPER);
  const struct {
    std::string name;
    Bytes (*make)();
    bool drawn;  // whether a picture may come back at all
  } table[] = {
      // 1.7 MB holding a JPEG whose decoding takes 1.7 GB: within the limit
      // poppler's allocation fails and it draws the page without it.
      {"PDF of a huge progressive JPEG",
       [] {
         return pdf({PdfPage{595, 842, "q 595 0 0 842 0 0 cm /Im1 Do Q\n", 0,
                             PdfImage{24000, 24000, 0, progressive_jpeg_dc_only(24000, 24000)}}});
       },
       true},
      // 59 million pixels, just within what images may hold: 470 MiB to draw.
      {"PNG bomb", [] { return png_bomb(7700, 7700); }, true},
      {"PDF that draws for minutes", [] { return slow_pdf(); }, false},
  };
  for (const auto& row : table) {
    const auto path = write_apart(folder, row.name, row.make);
    const long before = peak_rss_kib();
    const auto start = Clock::now();
    const auto result = thumbnailer.generate(path, thumbnailer.category_for_path(path), 720);
    EXPECT_LT(Clock::now() - start, kChildLimits.wall + 500ms) << row.name;
    if (!row.drawn) {
      EXPECT_FALSE(result.has_value()) << row.name;
    }
    EXPECT_LT(peak_rss_kib() - before, 50 * 1024) << row.name << ": KiB more at the window's peak";
    EXPECT_TRUE(thumbnailer.running_previews().empty()) << row.name;
  }
}

// The CPU limit ends a helper that draws on, whatever its wall bound: the
// page of a million fills takes all the CPU the helper is given.
TEST(PreviewHelper, TheCpuLimitEndsIt) {
  Folder folder;
  SystemThumbnailer thumbnailer(PAGORA_PREVIEW_HELPER, ChildLimits{kChildLimits.address_space, 1s, 60s});
  const auto path = folder.write("slow.pdf", slow_pdf());
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  const auto start = Clock::now();
  EXPECT_FALSE(thumbnailer.generate(path, Category::Pdf, 720).has_value());
  EXPECT_LT(Clock::now() - start, 30s);
  rusage after{};
  getrusage(RUSAGE_CHILDREN, &after);
  const auto cpu = [](const rusage& u) {
    return std::chrono::seconds(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           std::chrono::microseconds(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  };
  // The soft limit, and a little for the kernel to notice it.
  EXPECT_LT(cpu(after) - cpu(before), 1500ms);
}

// Helpers that crash, say nothing, lie or never answer: unavailable, and
// no more memory taken than one preview's worth.
TEST(PreviewHelper, ACrashOrABadAnswerIsUnavailable) {
  Folder folder;
  const auto document = folder.write("two.pdf", two_page_pdf());
  // "PPV1", then width, height and format as 32-bit little-endian numbers.
  const std::string header_16 = R"(PPV1\020\000\000\000\020\000\000\000\001\000\000\000)";
  const struct {
    std::string name;
    std::string script;
  } table[] = {
      {"crash", "kill -SEGV $$"},
      {"exit without an answer", "exit 0"},
      {"not a picture", "printf 'garbage, and more of it' >&4"},
      {"pixels cut short", "printf '" + header_16 + "0123456789' >&4"},
      {"larger than asked", R"(printf 'PPV1\000\000\001\000\000\000\001\000\001\000\000\000' >&4; sleep 30)"},
      {"never answers", "sleep 30"},
  };
  for (const auto& row : table) {
    const auto helper = folder.write("helper", text("#!/bin/sh\n" + row.script + "\n"));
    ASSERT_EQ(chmod(helper.c_str(), 0700), 0);
    SystemThumbnailer thumbnailer(helper, ChildLimits{kChildLimits.address_space, 5s, 1s});
    const long before = peak_rss_kib();
    const auto start = Clock::now();
    const auto result = thumbnailer.generate(document, Category::Pdf, 720);
    EXPECT_FALSE(result.has_value()) << row.name;
    EXPECT_LT(Clock::now() - start, 1500ms) << row.name;
    EXPECT_LT(peak_rss_kib() - before, 20 * 1024) << row.name;
  }
}

// The helper killed from outside mid-drawing: unavailable at once.
TEST(PreviewHelper, AHelperKilledMidDrawingIsUnavailable) {
  Folder folder;
  SystemThumbnailer thumbnailer(PAGORA_PREVIEW_HELPER);
  const auto path = folder.write("slow.pdf", slow_pdf());
  auto drawing = std::async(std::launch::async, [&] { return thumbnailer.generate(path, Category::Pdf, 720); });
  const pid_t pid = running_helper(thumbnailer);
  ASSERT_NE(pid, 0);
  const auto start = Clock::now();
  ASSERT_EQ(::kill(pid, SIGSEGV), 0);
  EXPECT_FALSE(drawing.get().has_value());
  EXPECT_LT(Clock::now() - start, 500ms);
  EXPECT_FALSE(alive(pid));
}

// A new pick stops the drawing of the one before: its helper is gone at
// once (nothing goes on using a core), and the next preview is right.
TEST(PreviewHelper, ASupersededPreviewIsStoppedAtOnce) {
  Folder folder;
  SystemThumbnailer thumbnailer(PAGORA_PREVIEW_HELPER);
  const auto slow = folder.write("slow.pdf", slow_pdf());
  const auto plain = folder.write("two.pdf", two_page_pdf());
  auto first = std::async(std::launch::async, [&] { return thumbnailer.generate(slow, Category::Pdf, 720); });
  const pid_t pid = running_helper(thumbnailer);
  ASSERT_NE(pid, 0);
  const auto start = Clock::now();
  thumbnailer.stop_previews();
  EXPECT_FALSE(first.get().has_value());
  EXPECT_LT(Clock::now() - start, 500ms);
  EXPECT_FALSE(alive(pid)) << "the first helper is reaped";
  EXPECT_TRUE(thumbnailer.generate(plain, Category::Pdf, 720).has_value());
}

// The answer reader, on answers the helper could send.
TEST(PreviewAnswer, ReadsOnlyPicturesWithinTheSizeAskedFor) {
  const auto rgba = std::make_shared<const std::vector<std::uint8_t>>(std::size_t{3} * 2 * 4, 7);
  const auto whole = preview_answer::encode(PreviewImage{3, 2, rgba});
  const auto back = preview_answer::parse(whole, 720);
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(back.image.width, 3u);
  EXPECT_EQ(back.image.height, 2u);
  EXPECT_EQ(*back.image.rgba, *rgba);

  const auto with = [&](std::size_t at, std::uint8_t value) {
    auto bytes = whole;
    bytes[at] = value;
    return bytes;
  };
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t size;
  } bad[] = {
      {"empty", {}, 720},
      {"header only", {whole.begin(), whole.begin() + 16}, 720},
      {"one byte short", {whole.begin(), whole.end() - 1}, 720},
      {"one byte long",
       [&] {
         auto b = whole;
         b.push_back(0);
         return b;
       }(),
       720},
      {"another mark", with(0, 'X'), 720},
      {"no width", with(4, 0), 720},
      {"another format", with(12, 2), 720},
      {"wider than asked", whole, 2},
  };
  for (const auto& row : bad) EXPECT_FALSE(preview_answer::parse(row.bytes, row.size).ok()) << row.name;
}

}  // namespace
}  // namespace thumbnail::testing
