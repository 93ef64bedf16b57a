// The scan screen built from plain state: its two modes top to bottom, the
// controls each state offers, what they send, and the cells they are bound to.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>

#include "pages.h"
#include "scanning/screen.h"
#include "vimo_ui/testing.h"

namespace pagora::testing {
namespace {

using namespace vimo_ui;
using scanning::ScanScreenInput;
using vimo_ui::testing::buttons;
using vimo_ui::testing::find_all;
using vimo_ui::testing::has_text;

// An event's kind, and the scanner a SelectScanner names.
std::string describe(const Event& e) {
  // clang-format off
  static constexpr std::array<const char*, 37> kinds = {
      "Refresh", "ShowDashboard", "ShowQueue", "ShowHistory", "ShowDiagnostics", "FindPrinters",
      "DiscoveryFinished", "AddPrinter", "ShowDevice", "SetDefaultPrinter", "SetPrinterEnabled",
      "RequestCancelJob", "CancelJob", "RetryJob", "OperationFinished", "ChooseDocument", "ChoosePrintPrinter",
      "PrintDocument", "ClosePrintDocument", "ShowScan", "SelectScanner", "StartScan", "ScanFinished",
      "SaveScannedPage", "SaveScannedDocument", "CopyRecognizedText", "ScanAnotherPage", "PreviousPage",
      "NextPage", "MovePageEarlier", "MovePageLater", "RemovePage", "RotatePage", "ApplyCrop", "RecognizeText",
      "RecognitionFinished", "AddPrinterAddress"};
  // clang-format on
  if (std::holds_alternative<ev::CancelScan>(e)) return "CancelScan";
  // Events outside the Message alternatives are checked one by one before the table lookup.
  if (std::holds_alternative<ev::ReviewPages>(e)) return "ReviewPages";
  if (std::holds_alternative<ev::NewDocument>(e)) return "NewDocument";
  if (std::holds_alternative<ev::DiscardPages>(e)) return "DiscardPages";
  if (std::holds_alternative<ev::KeepPages>(e)) return "KeepPages";
  if (std::holds_alternative<ev::RotatePageLeft>(e)) return "RotatePageLeft";
  if (std::holds_alternative<ev::RotatePageHalf>(e)) return "RotatePageHalf";
  if (std::holds_alternative<ev::UndoPageStep>(e)) return "UndoPageStep";
  if (std::holds_alternative<ev::RedoPageStep>(e)) return "RedoPageStep";
  // The kinds table is indexed by the Message alternative's position, so its order has to follow
  // the variant's; an index of 37 or more throws from at().
  const auto* m = std::get_if<Message>(&e);
  if (!m) return "other event";
  std::string out = kinds.at(m->index());
  // A SelectScanner event reads, for example, "SelectScanner scanner1".
  if (const auto* select = std::get_if<msg::SelectScanner>(m)) out += " " + select->scanner_id;
  return out;
}

// The scan screen's state, with every field a test may change.
struct State {
  // Two scanners and no printer queues or jobs; scanner0 is the one the session starts with.
  ServiceSnapshot snapshot{std::vector<printing::PrinterQueue>{}, std::vector<printing::PrintJob>{},
                           std::vector<printing::Scanner>{{"scanner0", "Studio scanner"}, {"scanner1", "Attic"}}};
  scanning::ScanSession session;
  std::optional<Notice> notice;
  EventSender sender;
  Receiver<Event> receiver;

  // Buttons built from this state send into the channel's sending end, and press_all reads what
  // they sent from the receiving end.
  State() {
    session.scanner = "scanner0";
    auto [tx, rx] = channel<Event>();
    sender = std::move(tx);
    receiver = std::move(rx);
  }
  // The document holds `total` pages; the one at `index` is shown for review.
  void review(const ScanPage& p, std::size_t index = 0, std::size_t total = 1) {
    // Every page is a copy of p, so any index below total shows the same picture.
    session.pages.assign(total, p);
    session.selected = index;
    session.mode = scanning::Mode::Review;
  }
  // Pages held while the capture settings are shown.
  void hold_pages(std::size_t count) { session.pages.assign(count, traced_page(4, 3, 0)); }
  // A running capture; the tests expect session.scanning() to report it and the screen to show a
  // progress bar.
  void start_capture() { session.running = scanning::ScanRun{1, {}, std::nullopt}; }
  const ScanPage& page() const { return session.pages.at(session.selected); }
  WidgetPtr build() const {
    return scanning::scan_screen({.snapshot = snapshot, .session = session, .notice = notice}, sender);
  }
  // Presses every button in tree order: "label -> message".
  std::vector<std::string> press_all(const Widget& screen) {
    std::vector<std::string> out;
    for (const Button* b : buttons(screen)) {
      b->press();
      auto t = receiver.try_take();
      out.push_back(b->label + " -> " + (t.has_value() ? describe(*t.value) : "nothing"));
    }
    return out;
  }
};

std::string first_text(const Widget& w) {
  const auto all = vimo_ui::testing::texts(w);
  // Empty when the widget holds no text.
  return all.empty() ? "" : all.front();
}

// One line per item of the screen's column.
std::vector<std::string> sketch(const Widget& screen) {
  std::vector<std::string> out;
  EXPECT_EQ(screen.kind(), Kind::Scrollable);
  const auto* col = dynamic_cast<const Column*>(screen.children().at(0));
  if (!col) {
    ADD_FAILURE() << "not a scrolling column";
    return out;
  }
  for (const Widget* item : col->children()) {
    // Spacers show their height, or -1 when none is set.
    if (auto* s = dynamic_cast<const Spacer*>(item))
      out.push_back(fmt::format("space {}", s->height.value_or(-1)));
    else if (auto* b = dynamic_cast<const Banner*>(item))
      out.push_back("banner " + b->title);
    else if (auto* c = dynamic_cast<const Card*>(item))
      out.push_back("card " + c->title.value_or(""));
    else if (auto* r = dynamic_cast<const Row*>(item))
      out.push_back(fmt::format("row {}", r->items.size()));
    else
      out.push_back("column " + first_text(*item));
  }
  return out;
}

std::vector<std::string> labels_of(const Widget& w) { return vimo_ui::testing::button_labels(w); }

// Capture mode with a notice and two pages held: the column's order, the six setting groups and
// what each button sends.
TEST(CaptureMode, ReadsTopToBottomAndBindsThePageSettings) {
  State s;
  s.notice = Notice{"Text copied", "Paste the recognized text into any app.", true};
  s.hold_pages(2);
  const auto screen = s.build();
  EXPECT_EQ(sketch(*screen), (std::vector<std::string>{"column Pagora", "space 20", "banner Text copied", "space 14",
                                                       "card Current document", "space 16", "card Scanner", "space 16",
                                                       "card Page settings", "space 16", "row 2"}));
  EXPECT_TRUE(has_text(*screen, "Scan a document"));
  // Two held pages in capture mode are counted, with new scans said to be added to them.
  EXPECT_TRUE(has_text(*screen, "2 pages captured — new scans will be added"));
  const auto groups = find_all<ToggleGroup>(*screen);
  ASSERT_EQ(groups.size(), 6u);
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"pagora.scan.resolution", {"150 dpi", "300 dpi", "600 dpi"}},
      {"pagora.scan.color", {"Color", "Grayscale", "Text"}},
      {"pagora.scan.source", {"Flatbed", "Feeder", "Two-sided"}},
      {"pagora.scan.language", {"English", "Deutsch", "Français", "Español"}},
      {"pagora.scan.blank-pages", {"Keep blank pages", "Skip blank pages"}},
      {"pagora.scan.straighten", {"Keep as scanned", "Straighten pages"}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(groups[i]->control_id, expected[i].first);
    EXPECT_EQ(groups[i]->labels, expected[i].second);
    // Group i is bound to the same cell as setting i, so the groups' order must match the Setting
    // enumerators'.
    EXPECT_EQ(groups[i]->cell, s.session.settings[static_cast<scanning::Setting>(i)]);
  }
  for (const char* heading : {"Quality", "Appearance", "Paper source", "Text language", "Blank pages", "Page angle"}) {
    EXPECT_TRUE(has_text(*screen, heading)) << heading;
  }
  // Tree order; the chosen scanner's button carries "Selected:", and with no capture running
  // Cancel leaves for the dashboard.
  EXPECT_EQ(
      s.press_all(*screen),
      (std::vector<std::string>{"Pagora -> ShowDashboard", "Review pages -> ReviewPages", "New document -> NewDocument",
                                "Selected: Studio scanner -> SelectScanner scanner0", "Attic -> SelectScanner scanner1",
                                "Cancel -> ShowDashboard", "Scan page -> StartScan"}));
  // Capture mode shows no crop editor.
  EXPECT_TRUE(find_all<ImageCropEditor>(*screen).empty());
}

// Each case changes one part of a fresh state and lists the buttons and texts expected.
TEST(CaptureMode, TheScannerCardAndTheActionRowFollowTheState) {
  struct Case {
    const char* what;
    std::function<void(State&)> change;
    std::vector<std::string> buttons;
    std::vector<std::string> texts;
  };
  // With no scanner set, neither scanner button carries "Selected:" and "Scan page" is gone.
  const std::vector<Case> cases = {
      {"the second scanner chosen",
       [](State& s) { s.session.scanner = "scanner1"; },
       {"Pagora", "Studio scanner", "Selected: Attic", "Cancel", "Scan page"},
       {"No pages captured yet"}},
      {"no scanner set",
       [](State& s) { s.session.scanner.reset(); },
       {"Pagora", "Studio scanner", "Attic", "Cancel"},
       {}},
      {"a capture running",
       [](State& s) { s.start_capture(); },
       {"Pagora", "Selected: Studio scanner", "Attic", "Cancel"},
       {"Scanning page…"}},
      {"no scanner at all",
       [](State& s) {
         // An empty scanner list together with no scanner chosen leaves only Pagora and Cancel.
         s.snapshot.scanners = std::vector<printing::Scanner>{};
         s.session.scanner.reset();
       },
       {"Pagora", "Cancel"},
       {"No scanner is available. Check its cable or network connection, then refresh Pagora."}},
      {"the scanner list failed, a scanner chosen before",
       [](State& s) { s.snapshot.scanners = std::unexpected("down"); },
       {"Pagora", "Try again", "Cancel", "Scan page"},
       {"Scanners couldn't be checked"}},
  };
  for (const auto& c : cases) {
    State s;
    c.change(s);
    const auto screen = s.build();
    EXPECT_EQ(labels_of(*screen), c.buttons) << c.what;
    for (const auto& t : c.texts) EXPECT_TRUE(has_text(*screen, t)) << c.what << ": " << t;
    const auto bars = find_all<ProgressBar>(*screen);
    // A bar is expected only while a capture runs, and without a value, so it shows no fraction.
    if (s.session.scanning()) {
      ASSERT_EQ(bars.size(), 1u) << c.what;
      EXPECT_EQ(bars[0]->label, "Scanning page");
      EXPECT_FALSE(bars[0]->value);  // indeterminate
    } else {
      EXPECT_TRUE(bars.empty()) << c.what;
    }
  }
}

// The second of three 1200 × 800 pages in review, under a notice; width above height reads as
// "Landscape page".
TEST(ReviewMode, ReadsTopToBottomWithThePageInTheCropEditor) {
  State s;
  s.review(traced_page(1200, 800, 1), 1, 3);
  s.notice = Notice{"Could not crop this page", "crop selection was invalid", false};
  const auto screen = s.build();
  EXPECT_EQ(sketch(*screen), (std::vector<std::string>{"column Pagora", "space 20", "banner Could not crop this page",
                                                       "space 14", "row 3", "space 16", "row 2", "space 12",
                                                       "card Pages in this document", "space 12", "row 2"}));
  for (const char* t :
       {"Scanned document", "Review the page before saving it", "Page 2 of 3", "Landscape page",
        "Reading text as English", "Recognized 2 words.", "Page tools", "Page 2 selected · 3 pages total"}) {
    EXPECT_TRUE(has_text(*screen, t)) << t;
  }
  const auto editors = find_all<ImageCropEditor>(*screen);
  ASSERT_EQ(editors.size(), 1u);
  // Pointers are compared, so the editor shows the page's own pixel buffer.
  EXPECT_EQ(editors[0]->rgba, s.page().picture.rgba);  // shown, not copied
  EXPECT_EQ(editors[0]->width, 1200u);
  EXPECT_EQ(editors[0]->height, 800u);
  // Bound to the session's own crop cell, not a copy.
  EXPECT_EQ(editors[0]->cell, s.session.crop);
  const auto rows = find_all<Row>(*screen);
  std::size_t wrapping = 0;
  // Each row with wrap set adds one, a bool counting as 1.
  for (const Row* r : rows) wrapping += r->wrap;
  // The editor and the page card flow in a narrow window, and so do the
  // document's three buttons, the page tools and the three rows of the
  // page list.
  EXPECT_EQ(wrapping, 6u);
  // The capture settings are not shown while reviewing.
  EXPECT_TRUE(find_all<ToggleGroup>(*screen).empty());
  EXPECT_EQ(
      s.press_all(*screen),
      (std::vector<std::string>{
          "Pagora -> ShowDashboard", "Save document -> SaveScannedDocument", "Scan another page -> ScanAnotherPage",
          "New document -> NewDocument", "Rotate left -> RotatePageLeft", "Rotate right -> RotatePage",
          "Rotate 180° -> RotatePageHalf", "Apply crop -> ApplyCrop", "Copy recognized text -> CopyRecognizedText",
          "Previous page -> PreviousPage", "Next page -> NextPage", "Move before previous page -> MovePageEarlier",
          "Move after next page -> MovePageLater", "Remove this page -> RemovePage",
          // Nothing to take back or do again yet: both stay in place, not pressable.
          "Undo -> nothing", "Redo -> nothing", "Export this page -> SaveScannedPage",
          "Back to Pagora -> ShowDashboard"}));
}

// For a page at each position, only the page-list steps that can move somewhere are offered;
// removal is offered in every case.
TEST(ReviewMode, PageListButtonsFollowThePosition) {
  struct Case {
    std::size_t index, count;
    std::string counter;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases = {
      {0, 1, "Page 1 selected · 1 page total", {"pagora.scan.delete-page"}},
      {0,
       3,
       "Page 1 selected · 3 pages total",
       {"pagora.scan.next", "pagora.scan.move-later", "pagora.scan.delete-page"}},
      {1,
       3,
       "Page 2 selected · 3 pages total",
       {"pagora.scan.previous", "pagora.scan.next", "pagora.scan.move-earlier", "pagora.scan.move-later",
        "pagora.scan.delete-page"}},
      {2,
       3,
       "Page 3 selected · 3 pages total",
       {"pagora.scan.previous", "pagora.scan.move-earlier", "pagora.scan.delete-page"}},
  };
  // A fresh state per case with count copies of a 10 × 10 page, the chosen one at index.
  for (const auto& c : cases) {
    State s;
    s.review(traced_page(10, 10, 1), c.index, c.count);
    const auto screen = s.build();
    EXPECT_TRUE(has_text(*screen, c.counter)) << c.counter;
    std::vector<std::string> ids;
    for (const Button* b : buttons(*screen)) {
      for (const char* id : {"pagora.scan.previous", "pagora.scan.next", "pagora.scan.move-earlier",
                             "pagora.scan.move-later", "pagora.scan.delete-page"}) {
        if (b->control_id == id) ids.push_back(id);
      }
    }
    EXPECT_EQ(ids, c.ids) << c.counter;
    // Each of the four steps keeps a place of one size whether offered or
    // not, so "Remove this page" never slides up into one of them.
    std::vector<int> places;
    // Containers with a minimum height of 44 are taken as the four step places; their fixed widths
    // must all match and be above zero.
    for (const Container* box : find_all<Container>(*screen)) {
      if (box->min_height == 44) places.push_back(box->fixed_width.value_or(0));
    }
    // When no place is found the expected list is four zeros, which still fails against an empty
    // one; at(0) below fails too.
    EXPECT_EQ(places, (std::vector<int>(4, places.empty() ? 0 : places[0]))) << c.counter;
    EXPECT_GT(places.at(0), 0) << c.counter;
  }
}

// The text card's preview and the text tools for each state of the page's text and recognition.
TEST(ReviewMode, TheTextCardAndTextToolsFollowThePagesText) {
  struct Case {
    const char* what;
    std::function<void(ScanPage&)> change;
    std::optional<std::string> card_text;
    std::vector<std::string> tools;  // after "Rotate right", "Apply crop"
    std::optional<std::string> busy;
  };
  // "é" takes two bytes in UTF-8, so the preview cut at 320 characters keeps "é" and 319 "a", not
  // 320 bytes.
  const std::string long_text = "é" + std::string(499, 'a');  // 500 characters, 501 bytes
  // Only white space gives neither card nor copy; blank within the first 320 characters hides the
  // card but still offers copying the later words.
  const std::vector<Case> cases = {
      {"recognised text", [](ScanPage&) {}, "page 1", {"Copy recognized text"}, std::nullopt},
      {"500 characters show 320",
       [&](ScanPage& p) { p.text = long_text; },
       "é" + std::string(319, 'a'),
       {"Copy recognized text"},
       std::nullopt},
      {"only white space", [](ScanPage& p) { p.text = " \n\t "; }, std::nullopt, {}, std::nullopt},
      {"blank within the first 320",
       [](ScanPage& p) { p.text = std::string(320, ' ') + "late"; },
       std::nullopt,
       {"Copy recognized text"},
       std::nullopt},
      {"no engine at capture",
       [](ScanPage& p) {
         // No text and a status saying the engine is missing: no card and no tool.
         p.text.reset();
         p.status = "Text recognition is not installed; the scanned page is still ready.";
       },
       std::nullopt,
       {},
       std::nullopt},
      {"stale after an edit",
       [](ScanPage& p) {
         // Text dropped by an edit and marked stale: "Update recognized text" is offered in place
         // of copying.
         p.text.reset();
         p.text_stale = true;
       },
       std::nullopt,
       {"Update recognized text"},
       std::nullopt},
      {"recognising",
       [](ScanPage& p) {
         // While recognition runs, neither tool is offered and an indeterminate bar shows.
         p.text.reset();
         p.text_stale = true;
         p.recognizing = true;
       },
       std::nullopt,
       {},
       "Updating recognized text…"},
  };
  for (const auto& c : cases) {
    State s;
    // 800 × 800 is square and is expected to read as "Portrait page".
    ScanPage page = traced_page(800, 800, 1);
    c.change(page);
    s.review(page);
    const auto screen = s.build();
    EXPECT_TRUE(has_text(*screen, "Portrait page")) << c.what;
    EXPECT_TRUE(has_text(*screen, page.status)) << c.what;
    std::optional<std::string> card_text;
    for (const Card* card : find_all<Card>(*screen)) {
      // The preview is the first text of the card's first item.
      if (card->title == "Recognized text") card_text = first_text(*card->items.at(0));
    }
    EXPECT_EQ(card_text, c.card_text) << c.what;
    std::vector<std::string> tools;
    for (const auto& label : labels_of(*screen)) {
      if (label == "Update recognized text" || label == "Copy recognized text") tools.push_back(label);
    }
    EXPECT_EQ(tools, c.tools) << c.what;
    const auto bars = find_all<ProgressBar>(*screen);
    if (c.busy) {
      EXPECT_TRUE(has_text(*screen, *c.busy)) << c.what;
      ASSERT_EQ(bars.size(), 1u) << c.what;
      EXPECT_EQ(bars[0]->label, "Updating recognized text");
      EXPECT_FALSE(bars[0]->value);
    } else {
      EXPECT_TRUE(bars.empty()) << c.what;
    }
  }
}

// While a page scans, "Scan page" is gone and Cancel sends CancelScan instead of leaving.
TEST(CaptureMode, WhileAPageScansCancelStopsTheScanAndTheBackButtonLeaves) {
  State s;
  s.hold_pages(1);
  s.start_capture();
  const auto screen = s.build();
  EXPECT_EQ(
      s.press_all(*screen),
      (std::vector<std::string>{"Pagora -> ShowDashboard", "Review pages -> ReviewPages", "New document -> NewDocument",
                                "Selected: Studio scanner -> SelectScanner scanner0", "Attic -> SelectScanner scanner1",
                                "Cancel -> CancelScan"}));
  EXPECT_TRUE(has_text(*screen, "Scanning page…"));
}

// The discard question over three pages, in both modes; its body depends on whether the document
// was saved.
TEST(Document, DiscardingIsAskedWhereThePagesAreShown) {
  struct Case {
    const char* what;
    bool review;
    bool saved;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"review, not saved", true, false, "They have not been saved. This cannot be undone."},
      {"review, saved", true, true, "They are saved; the saved file stays as it is."},
      {"capture, not saved", false, false, "They have not been saved. This cannot be undone."},
  };
  for (const auto& c : cases) {
    State s;
    if (c.review) {
      s.review(traced_page(10, 10, 1), 0, 3);
    } else {
      s.hold_pages(3);
    }
    s.session.revision = 4;
    // Saved means saved_revision equals revision: 4 and 4 reads as saved, 2 against 4 as not.
    s.session.saved_revision = c.saved ? 4 : 2;
    s.session.confirming_discard = true;
    const auto screen = s.build();
    const auto banners = find_all<Banner>(*screen);
    ASSERT_EQ(banners.size(), 1u) << c.what;
    EXPECT_EQ(banners[0]->title, "Discard 3 scanned pages?") << c.what;
    EXPECT_TRUE(has_text(*screen, c.body)) << c.what;
    // The question's answers replace "New document" under the same control.
    EXPECT_EQ(vimo_ui::testing::buttons_with_id(*screen, "pagora.scan.new").size(), 1u) << c.what;
    // All buttons are pressed and their events looked up by label, as their order is not checked
    // here.
    const auto pressed = s.press_all(*screen);
    // The question's answers are offered and the usual "New document" button is not.
    EXPECT_NE(std::ranges::find(pressed, "Discard -> DiscardPages"), pressed.end()) << c.what;
    EXPECT_NE(std::ranges::find(pressed, "Keep pages -> KeepPages"), pressed.end()) << c.what;
    EXPECT_EQ(std::ranges::find(pressed, "New document -> NewDocument"), pressed.end()) << c.what;
  }
  // One page takes the singular: "Discard 1 scanned page?".
  State one;
  one.review(traced_page(10, 10, 1));
  one.session.confirming_discard = true;
  EXPECT_EQ(find_all<Banner>(*one.build()).at(0)->title, "Discard 1 scanned page?");
}

}  // namespace
}  // namespace pagora::testing
