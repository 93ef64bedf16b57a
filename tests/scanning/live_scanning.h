// The live root on scanning's side, for the end-to-end tests: the system's
// scanning service, worker threads, the real recogniser, and save pickers
// answered by a fake portal; with the helpers those tests read files with.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../pdf/poppler_tools.h"
#include "os_actions/system_service.h"
#include "service/workers.h"
#include "support/fakes.h"

namespace pagora::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads a whole file as bytes; a file that cannot be opened gives an empty vector.
inline std::vector<std::uint8_t> read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// "WxH" of every image in a PDF, in page order.
inline std::vector<std::string> image_sizes(const fs::path& pdf) {
  const auto list = pdf::testing::run("pdfimages -list '" + pdf.string() + "'");
  std::vector<std::string> sizes;
  // Matches pdfimages' listing rows, page and number then "image", width and height, so a row
  // reading "1 0 image 1240 1754 rgb …" gives "1240x1754"; the header rows do not match.
  const std::regex line(R"(^\s*\d+\s+\d+\s+image\s+(\d+)\s+(\d+)\s)");
  std::istringstream in(list.out);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, line)) sizes.push_back(m[1].str() + "x" + m[2].str());
  }
  return sizes;
}

// mkdtemp fills in the six X's; if it fails, path stays empty, which the fixture's SetUp rejects.
// The folder and everything in it are removed on destruction.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "pagora-scan-flow-XXXXXX").string();
    if (mkdtemp(templ.data())) path = templ;
  }
  ~TempDir() { fs::remove_all(path); }
};

struct LiveScanning : ::testing::Test {
  // Shared so the test can read and answer the pickers the app opens through it.
  std::shared_ptr<FakePortal> portal = std::make_shared<FakePortal>();
  std::unique_ptr<surface::Pagora> app;
  vimo_ui::UpdateContext cx;
  TempDir dir;

  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    app = surface::Pagora::live(
        {.printing = os_actions::printing::make_system_service({.scanner_helper = PAGORA_SCANNER_HELPER}),
         .workers = std::make_shared<service::ThreadStarter>(),
         .portal = portal,
         .clipboard = std::make_shared<FakeClipboard>(),
         .thumbnailer = std::make_shared<FakeThumbnailer>(),
         .recognizer = std::make_shared<scanning::EngineRecognizer>()});
  }
  // Lets the root handle events until `done` holds, or fails after `limit`.
  template <class Done>
  ::testing::AssertionResult until(Done done, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return ::testing::AssertionFailure() << "timed out";
      // update reports whether it handled anything; when idle the loop sleeps 5 ms instead of
      // spinning.
      if (!app->update(cx)) std::this_thread::sleep_for(5ms);
    }
    return ::testing::AssertionSuccess();
  }
  // Posts an event and drains what is ready; work on worker threads may still be pending
  // afterwards, which is what until waits for.
  void send(Event m) {
    app->sender.send(std::move(m));
    while (app->update(cx)) {
    }
  }
  ::testing::AssertionResult scan() {
    // Succeeds only if the capture stops and exactly one page was added; otherwise the notice's
    // title, if any, says why.
    const auto before = app->scan.pages.size();
    send(msg::ScanAnotherPage{});
    send(msg::StartScan{});
    return until([&] { return !app->scan.scanning(); }) && app->scan.pages.size() == before + 1
               ? ::testing::AssertionSuccess()
               : ::testing::AssertionFailure() << "no page came: " << (app->notice ? app->notice->title : "");
  }
  ::testing::AssertionResult save(const fs::path& path, std::string_view success_title) {
    if (portal->answers.size() != 1) return ::testing::AssertionFailure() << "no save picker open";
    // Cleared so the wait below ends on the notice this save shows, not an earlier one.
    app->notice.reset();
    portal->answer({vimo_ui::PickAnswer::Picked{path.string()}});
    if (auto waited = until([&] { return app->notice.has_value(); }); !waited) return waited;
    if (app->notice->title != success_title) return ::testing::AssertionFailure() << app->notice->title;
    return ::testing::AssertionSuccess();
  }
};

}  // namespace pagora::testing
