// Thousands of random messages and worker results, arriving in any order and
// late: the root widget never crashes, always shows a screen of the
// catalogue, never loses, duplicates or reorders a scanned page except as the
// one event it handled says, and is never moved to another screen by an
// event the user did not send, except by the refresh result (which brings
// the dashboard), the printer search's result and the answers of the
// document picker and of closing the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "scanning/image.h"
#include "support/fakes.h"
#include "surface/dispatch.h"

namespace pagora::testing {
namespace {

// Every pixel of a page made here has one colour, its key: rotation and crop
// keep it, so it names the page through every edit.
std::uint32_t key_of(const ScanPage& page) {
  std::uint32_t key = 0;
  std::memcpy(&key, page.picture.rgba->data(), 4);
  return key;
}

scanning::RgbaImage plain_image(std::uint32_t key, std::uint32_t width, std::uint32_t height) {
  scanning::RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::memcpy(image.pixels.data() + i, &key, 4);
  return image;
}

struct Walk {
  std::mt19937 rng{20261211};
  std::uint32_t next_key = 0xFF000001u;  // opaque, so a PNG keeps it exactly

  std::uint32_t fresh_key() { return next_key++; }
  std::uint32_t side() { return 1 + rng() % 9; }

  ScanPage page() {
    const auto image = plain_image(fresh_key(), side(), side());
    ScanPage p;
    p.status = "Recognized 1 words.";
    p.language = (rng() % 2) ? "Spanish" : "English";
    p.text = "word";
    p.encoded = std::make_shared<const std::vector<std::uint8_t>>(*scanning::encode_png(image));
    p.picture = scanning::picture_of(image);
    p.width = image.width;
    p.height = image.height;
    return p;
  }

  vimo_ui::CropSelection frame() {
    std::uniform_real_distribution<double> f(-0.05, 1.05);
    switch (rng() % 3) {
      case 0: return {};
      case 1: return {0.1, 0.2, 0.55, 0.7};
      default: return {f(rng), f(rng), f(rng), f(rng)};
    }
  }

  // A user's action: a control's message or event, or an automation call.
  Event user_event(const surface::Pagora& app) {
    switch (rng() % 48) {
      case 0: return ev::CancelScan{};
      case 1: return ev::ReviewPages{};
      case 2: return ev::NewDocument{};
      case 3: return ev::DiscardPages{};
      case 4: return ev::KeepPages{};
      case 5: return ev::QuitSave{};
      case 6: return ev::QuitDiscard{};
      case 7: return ev::QuitCancel{};
      default: return message(app);
    }
  }

  Message message(const surface::Pagora& app) {
    std::uniform_int_distribution<int> kind(0, 35);
    std::uniform_int_distribution<int> coin(0, 1);
    const std::vector<std::string> names = {"Office", "office", "Studio_printer", "", "Ghost"};
    const std::string name = names[rng() % names.size()];
    switch (kind(rng)) {
      case 0: return msg::Refresh{};
      case 1: return msg::ShowDashboard{};
      case 2: return msg::ShowQueue{};
      case 3: return msg::ShowHistory{};
      case 4: return msg::ShowDiagnostics{};
      case 5: return msg::FindPrinters{};
      case 6:
        if (coin(rng)) return msg::DiscoveryFinished{std::unexpected("offline")};
        return msg::DiscoveryFinished{std::vector<printing::FoundPrinter>{{"ipps://a/ipp/print", name, std::nullopt}}};
      case 7: return msg::AddPrinter{{"ipps://a/ipp/print", name, "here"}};
      case 8: return msg::ShowDevice{name};
      case 9: return msg::SetDefaultPrinter{name};
      case 10: return msg::SetPrinterEnabled{name, coin(rng) == 1};
      case 11: return msg::RequestCancelJob{name + "-1"};
      case 12: return msg::CancelJob{name + "-1"};
      case 13: return msg::RetryJob{name + "-1"};
      case 14: return msg::OperationFinished{"t", "b", coin(rng) == 1};
      case 15: return msg::ChooseDocument{};
      case 16: return msg::ChoosePrintPrinter{name};
      case 17: return msg::PrintDocument{};
      case 18: return msg::ClosePrintDocument{};
      case 19: return (rng() % 4 == 0) ? Message{msg::ShowScan{}} : Message{msg::ScanAnotherPage{}};
      case 20: return msg::SelectScanner{coin(rng) ? "scanner0" : name};
      case 21: return msg::StartScan{};
      case 22: {
        // For the running capture, an earlier one, or none.
        const std::uint64_t run = app.scan.running && coin(rng) ? app.scan.running->id : app.scan.last_run - coin(rng);
        if (coin(rng)) return msg::ScanFinished{std::unexpected("jammed"), run};
        return msg::ScanFinished{page(), run};
      }
      case 23: return msg::SaveScannedPage{};
      case 24: return msg::SaveScannedDocument{};
      case 25: return msg::CopyRecognizedText{};
      case 26: return msg::ScanAnotherPage{};
      case 27: return msg::PreviousPage{};
      case 28: return msg::NextPage{};
      case 29: return msg::MovePageEarlier{};
      case 30: return msg::MovePageLater{};
      case 31: return msg::RemovePage{};
      case 32: return msg::RotatePage{};
      case 33: return msg::ApplyCrop{};
      case 34: return msg::RecognizeText{};
      default: {
        // A result for nothing, or for a page as it is now or once was.
        SharedBytes image;
        if (!app.scan.pages.empty() && coin(rng)) image = app.scan.pages[rng() % app.scan.pages.size()].encoded;
        if (coin(rng)) return msg::RecognitionFinished{image, std::unexpected("no engine")};
        return msg::RecognitionFinished{image, msg::Recognized{.text = "late words", .status = "Recognized 2 words."}};
      }
    }
  }
};

struct Document {
  std::vector<std::uint32_t> keys;
  std::size_t selected = 0;
};

Document document_of(const surface::Pagora& app) {
  Document d;
  for (const auto& p : app.scan.pages) d.keys.push_back(key_of(p));
  d.selected = app.scan.selected;
  return d;
}

// What one handled event may have done to the pages: nothing, a page added
// at the end, the selected page removed or moved by one place, or all pages
// let go when the user answered "Discard". An event the user did not send
// may only add a page.
::testing::AssertionResult allowed_change(const Document& before, const Document& after, bool by_user, bool discarded) {
  const auto& b = before.keys;
  const auto& a = after.keys;
  if (a == b) return ::testing::AssertionSuccess();
  if (a.empty() && discarded) return ::testing::AssertionSuccess();
  if (a.size() == b.size() + 1 && std::equal(b.begin(), b.end(), a.begin()) &&
      std::find(b.begin(), b.end(), a.back()) == b.end()) {
    return ::testing::AssertionSuccess();
  }
  if (by_user && before.selected < b.size()) {
    auto removed = b;
    removed.erase(removed.begin() + static_cast<long>(before.selected));
    if (a == removed) return ::testing::AssertionSuccess();
    for (const std::size_t other : {before.selected - 1, before.selected + 1}) {
      if (other >= b.size()) continue;
      auto swapped = b;
      std::swap(swapped[before.selected], swapped[other]);
      if (a == swapped) return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "pages went from " << ::testing::PrintToString(b) << " (selected "
                                       << before.selected << ") to " << ::testing::PrintToString(a);
}

using surface::Screen;

// The screens an event that the user did not send may bring: none, except
// these.
::testing::AssertionResult allowed_move(const Event& event, Screen before, Screen after) {
  if (before == after) return ::testing::AssertionSuccess();
  if (std::holds_alternative<ev::RefreshFinished>(event) && after == Screen::Dashboard) {
    return ::testing::AssertionSuccess();
  }
  if (message_if<msg::DiscoveryFinished>(event) && after == Screen::Discovery) return ::testing::AssertionSuccess();
  // The user's own answer in the picker, and their closing the window.
  if (std::holds_alternative<ev::DocumentPicked>(event) && (after == Screen::Print || after == Screen::Dashboard)) {
    return ::testing::AssertionSuccess();
  }
  if (std::holds_alternative<ev::QuitRequested>(event) && after == Screen::Quit) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "an event the user did not send (index " << event.index()
                                       << ") moved the screen from " << static_cast<int>(before) << " to "
                                       << static_cast<int>(after);
}

::testing::AssertionResult consistent(const surface::Pagora& app) {
  const auto& pages = app.scan.pages;
  auto keys = document_of(app).keys;
  std::sort(keys.begin(), keys.end());
  if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
    return ::testing::AssertionFailure() << "a page twice";
  for (const auto& p : pages) {
    const auto& picture = p.picture;
    if (!p.encoded || p.encoded->empty() || !picture.rgba ||
        picture.rgba->size() != std::size_t{picture.width} * picture.height * 4 || picture.width > p.width ||
        picture.height > p.height) {
      return ::testing::AssertionFailure() << "a page lost its file or its picture";
    }
  }
  if (pages.empty() ? app.scan.selected != 0 : app.scan.selected >= pages.size()) {
    return ::testing::AssertionFailure() << "selected " << app.scan.selected << " of " << pages.size();
  }
  if (app.scan.current_page() && app.scan.current_page() != &pages[app.scan.selected]) {
    return ::testing::AssertionFailure() << "the shown page is not the selected one";
  }
  return ::testing::AssertionSuccess();
}

TEST(RandomMessages, NeverCrashLoseAPageOrShowAnUnknownScreen) {
  const std::set<std::string> catalogue = {"loading",   "first-run",   "dashboard", "queue", "printer", "history",
                                           "discovery", "device-help", "print",     "scan",  "quit"};
  std::string templ = (std::filesystem::temp_directory_path() / "pagora-random-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const std::filesystem::path dir = templ;

  Walk walk;
  auto& rng = walk.rng;
  Rig rig;
  rig.printing->scanners_result = std::vector<printing::Scanner>{{"scanner0", "Studio scanner"}};
  auto app = surface::Pagora::live(rig.collaborators());
  std::set<std::string> seen;
  std::size_t most_pages = 0;
  for (int step = 0; step < 20000; ++step) {
    switch (rng() % 9) {
      case 0:
        rig.printing->queues_result =
            (rng() % 4 == 0) ? printing::Result<std::vector<printing::PrinterQueue>>(std::unexpected("down"))
                             : std::vector{queue("Office", rng() % 2 == 0), queue("Studio_printer")};
        rig.printing->jobs_result = (rng() % 4 == 0)
                                        ? printing::Result<std::vector<printing::PrintJob>>(std::unexpected("down"))
                                        : std::vector{job("Office-1", static_cast<printing::JobState>(rng() % 8))};
        rig.printing->operations_fail = rng() % 2 == 0;
        rig.recognizer->answer =
            (rng() % 3 == 0)
                ? std::expected<ocr::OcrResult, ocr::OcrError>(std::unexpected(ocr::OcrError::engine_missing()))
                : words({"one", "two"});
        [[fallthrough]];
      case 1:
        if (!rig.workers->started.empty()) {
          // Run a random waiting worker, not always the oldest.
          auto i = rng() % rig.workers->started.size();
          auto started = std::move(rig.workers->started[i]);
          rig.workers->started.erase(rig.workers->started.begin() + static_cast<long>(i));
          if (started.name == service::kScanWorker) {
            rig.printing->scan_result =
                (rng() % 5 == 0) ? printing::Result<printing::ImageBytes>(std::unexpected("jammed"))
                                 : *scanning::encode_png(plain_image(walk.fresh_key(), walk.side(), walk.side()));
          }
          started.work();
        }
        break;
      case 2:
        if (!rig.portal->answers.empty()) {
          switch (rng() % 4) {
            case 0:
              rig.portal->answer({vimo_ui::PickAnswer::Picked{(dir / (rng() % 2 ? "doc.pdf" : "page")).string()}});
              break;
            case 1: rig.portal->answer({vimo_ui::PickAnswer::Cancelled{}}); break;
            case 2: rig.portal->answer({vimo_ui::PickAnswer::Failed{"gone"}}); break;
            default: rig.portal->answers.pop_front(); break;
          }
        }
        break;
      case 3: rig.workers->refuse = !rig.workers->refuse; break;
      case 4: app->scan.crop->set(walk.frame()); break;
      case 5:
        // Closing the window; the program may ask first.
        if (rng() % 8 == 0) app->may_close();
        break;
      default: {
        // The user's action, handled at once as a click's message is.
        const Document before = document_of(*app);
        const Event event = walk.user_event(*app);
        const bool discarding = std::holds_alternative<ev::DiscardPages>(event) && app->scan.confirming_discard;
        surface::dispatch(*app, event);
        ASSERT_TRUE(allowed_change(before, document_of(*app), true, discarding)) << "step " << step;
        ASSERT_TRUE(consistent(*app)) << "step " << step;
        break;
      }
    }
    // Whatever has arrived from workers, pickers and the refresh.
    for (int n = 0; n < 4; ++n) {
      const Document before = document_of(*app);
      const Screen shown = app->screen;
      auto event = app->next_event();
      if (!event) break;
      const Event seen_event = *event;
      surface::dispatch(*app, std::move(*event));
      ASSERT_TRUE(allowed_change(before, document_of(*app), false, false)) << "step " << step;
      ASSERT_TRUE(allowed_move(seen_event, shown, app->screen)) << "step " << step;
      ASSERT_TRUE(consistent(*app)) << "step " << step;
    }
    (void)app->take_close_request();
    most_pages = std::max(most_pages, app->scan.pages.size());
    ASSERT_NE(app->view, nullptr);
    const auto name = screen_name(*app->view);
    ASSERT_TRUE(catalogue.contains(name)) << "step " << step << " showed an unknown screen";
    seen.insert(name);
  }
  std::filesystem::remove_all(dir);
  // The walk reached most of the catalogue and built real documents, so the
  // checks above meant something.
  EXPECT_GE(seen.size(), 7u);
  EXPECT_GE(most_pages, 3u);
}

}  // namespace
}  // namespace pagora::testing
