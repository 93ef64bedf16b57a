// Every screen's control ids, with their widget and execution kind, against
// the program's vocabulary: one table, built from the screens themselves.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "printing/screen.h"
#include "scanning/screen.h"
#include "screens/loading.h"
#include "screens/screens.h"
#include "vimo_ui/automation.h"
#include "vimo_ui/testing.h"

namespace pagora::testing {
namespace {

namespace printing = os_actions::printing;
using printing::JobState;

// "id B|S|T|D|N kind" with the item of the three item-carrying ids as {}.
std::set<std::string> controls(const vimo_ui::Widget& screen) {
  // Ordered set of "id widget kind" strings, so comparisons ignore tree order and collapse
  // duplicates.
  std::set<std::string> out;
  // Replaces the item suffix of the three per-item id prefixes with "{}", so one card per printer,
  // job or found printer yields a single entry.
  auto general = [](std::string id) {
    for (std::string_view prefix : {"pagora.device.open.", "pagora.history.repeat.", "pagora.discover.add."}) {
      if (id.starts_with(prefix)) return std::string(prefix) + "{}";
    }
    return id;
  };
  // Only controls that publish a resource are seen here; the dropdown and number field are
  // gathered separately below.
  for (const auto& r : vimo_ui::automation::control_resources(screen)) {
    // at(0) reads the first action and throws if a control has none, which turns into a test
    // failure.
    const auto& a = r.actions.at(0);
    // Segmented controls map to S and text fields to T; every other resource type is counted as a
    // button, B.
    const std::string widget = r.type == "vimo.control.segmented" ? "S" : r.type == "vimo.control.text" ? "T" : "B";
    // Strips the "vimo.control:" prefix. A Navigate kind prints "navigate" and any other kind
    // prints "perform".
    out.insert(general(r.id.substr(std::string_view("vimo.control:").size())) + " " + widget + " " +
               (a.kind == vimo_actions::ExecutionKind::Navigate ? "navigate" : "perform"));
  }
  // The dropdown and the number field publish nothing; their ids name them.
  for (const auto* d : vimo_ui::testing::find_all<vimo_ui::Dropdown>(screen)) out.insert(d->id + " D");
  for (const auto* n : vimo_ui::testing::find_all<vimo_ui::NumberInput>(screen)) out.insert(n->id + " N");
  return out;
}

// A queue with only a name and responded set, the minimum the screens show as a printer.
printing::PrinterQueue printer(std::string name) {
  printing::PrinterQueue q;
  q.name = std::move(name);
  q.responded = true;
  return q;
}

// Every job here belongs to the "Office" queue, the only printer in the full snapshot.
printing::PrintJob job(std::string id, JobState state) {
  printing::PrintJob j;
  j.id = std::move(id);
  j.state = state;
  j.queue_name = "Office";
  return j;
}

TEST(ControlIds, EveryScreenOffersExactlyTheIdsOfTheVocabulary) {
  // The sender is handed to each screen builder, which binds its controls to it.
  auto [sender, receiver] = vimo_ui::channel<Event>();
  // The full snapshot has one printer, three jobs (processing, aborted and completed) and two
  // scanners.
  const ServiceSnapshot full{std::vector{printer("Office")},
                             std::vector{job("Office-1", JobState::Processing), job("Office-2", JobState::Aborted),
                                         job("Office-3", JobState::Completed)},
                             std::vector<printing::Scanner>{{"scanner0", "Desk"}, {"scanner1", "Attic"}}};
  // The printers list fails while the other two lists are empty; the diagnostics screen then
  // offers service.retry.
  const ServiceSnapshot failing{std::unexpected("no"), std::vector<printing::PrintJob>{},
                                std::vector<printing::Scanner>{}};
  const std::optional<Notice> no_notice;
  // One found printer, so discovery shows its add button instead of retry.
  const screens::FoundPrinters found = std::vector<printing::FoundPrinter>{{"ipp://a", "Hall", std::nullopt}};
  const screens::FoundPrinters none = std::vector<printing::FoundPrinter>{};
  // A failed search offers the same controls as an empty result.
  const screens::FoundPrinters search_failed = std::unexpected("no");
  const std::optional<ScanPage> no_page;
  std::optional<ScanPage> page = ScanPage{};
  // A 4 by 4 picture at four bytes per pixel, 64 bytes of 255, with one encoded byte and
  // recognised text.
  page->picture = {4, 4, std::make_shared<const std::vector<std::uint8_t>>(4 * 4 * 4, std::uint8_t{255})};
  page->encoded = std::make_shared<const std::vector<std::uint8_t>>(1, std::uint8_t{1});
  page->width = page->height = 4;
  page->text = "words";
  // A copy with its text cleared and marked stale, so review offers recognise instead of
  // copy-text.
  std::optional<ScanPage> stale = page;
  stale->text.reset();
  stale->text_stale = true;
  // `count` pages, the one at `index` shown when there is a page to show.
  auto scan = [&](const std::optional<ScanPage>& p, std::size_t index, std::size_t count, bool asking = false,
                  const std::function<void(scanning::ScanSession&)>& tweak = {}) {
    scanning::ScanSession session;
    session.scanner = "scanner0";
    // Fills in count copies of p, or of page when p is empty. A count of 0 means no pages.
    session.pages.assign(count, p.value_or(*page));
    session.selected = index;
    // Review when p holds a page, Capture otherwise. So no_page with a count of 2 is capture with
    // pages held behind it.
    session.mode = p ? scanning::Mode::Review : scanning::Mode::Capture;
    session.confirming_discard = asking;
    // The tweak runs last, so it can override anything set above.
    if (tweak) tweak(session);
    return scanning::scan_screen({.snapshot = full, .session = session, .notice = no_notice}, sender);
  };
  // A print session with a document, a target and a preview still loading.
  print::PrintSession printing;
  printing.document_path = "/tmp/a.pdf";
  printing.target = "Office";
  printing.preview = print::PreviewLoading{};

  struct Screen {
    std::string name;
    vimo_ui::WidgetPtr tree;
    std::set<std::string> expected;
  };
  std::vector<Screen> table;
  // Loading and first run show the header buttons as navigate, while the dashboard below shows the
  // same ids as perform, so the kind depends on the screen.
  table.push_back({"loading", screens::loading_screen(), {"pagora.add B navigate", "pagora.print B navigate"}});
  table.push_back(
      {"first run",
       screens::first_run_screen(),
       {"pagora.add B navigate", "pagora.print B navigate", "pagora.add.first B navigate", "pagora.help B navigate"}});
  // The card alone, built for a failed "printers" group, which offers a single retry.
  table.push_back(
      {"partial failure", screens::partial_failure_card({"printers"}, sender), {"pagora.service.retry B perform"}});
  table.push_back(
      {"dashboard",
       screens::dashboard_screen(full, no_notice, sender),
       {"pagora.add B perform", "pagora.print B perform", "pagora.refresh B perform", "pagora.device.open.{} B perform",
        "pagora.queue B perform", "pagora.job.cancel B perform", "pagora.scan.open B perform",
        "pagora.history.open B perform", "pagora.diagnostics.open B perform"}});
  // With no printers, jobs or scanners, the device, queue, job and scan entries vanish, and
  // discover.empty takes their place.
  table.push_back(
      {"dashboard without printers",
       screens::dashboard_screen(ServiceSnapshot{std::vector<printing::PrinterQueue>{},
                                                 std::vector<printing::PrintJob>{}, std::vector<printing::Scanner>{}},
                                 no_notice, sender),
       {"pagora.add B perform", "pagora.print B perform", "pagora.refresh B perform", "pagora.discover.empty B perform",
        "pagora.history.open B perform", "pagora.diagnostics.open B perform"}});
  // Confirming a cancel for Office-1 changes no control id, as the next entry shows.
  table.push_back({"queue",
                   screens::queue_screen(full, std::nullopt, no_notice, sender),
                   {"pagora.back B perform", "pagora.job.cancel B perform", "pagora.job.retry B perform"}});
  table.push_back({"queue confirming",
                   screens::queue_screen(full, "Office-1", no_notice, sender),
                   {"pagora.back B perform", "pagora.job.cancel B perform", "pagora.job.retry B perform"}});
  table.push_back({"printer",
                   screens::printer_screen(printer("Office"), sender),
                   {"pagora.back B perform", "pagora.device.enabled B perform", "pagora.device.default B perform",
                    "pagora.device.queue B perform", "pagora.device.diagnostics B perform"}});
  // One repeat button per job, collapsed to a single entry.
  table.push_back({"history",
                   screens::history_screen(full, sender),
                   {"pagora.back B perform", "pagora.history.repeat.{} B perform"}});
  // The address field and its add button are always there, along with either one add button per
  // found printer or a retry button.
  table.push_back({"discovery, found",
                   screens::discovery_screen(found, {}, sender),
                   {"pagora.back B perform", "pagora.discover.address T perform",
                    "pagora.discover.address.add B perform", "pagora.discover.add.{} B perform"}});
  table.push_back({"discovery, none",
                   screens::discovery_screen(none, {}, sender),
                   {"pagora.back B perform", "pagora.discover.address T perform",
                    "pagora.discover.address.add B perform", "pagora.discover.retry B perform"}});
  table.push_back({"discovery, failed",
                   screens::discovery_screen(search_failed, {}, sender),
                   {"pagora.back B perform", "pagora.discover.address T perform",
                    "pagora.discover.address.add B perform", "pagora.discover.retry B perform"}});
  // With a failing printers list the screen adds service.retry and drops the device and scan
  // entries.
  table.push_back({"device help",
                   screens::diagnostics_screen(full, sender),
                   {"pagora.back B perform", "pagora.diagnostics.refresh B perform",
                    "pagora.diagnostics.device B perform", "pagora.diagnostics.scan B perform"}});
  table.push_back(
      {"device help, failing",
       screens::diagnostics_screen(failing, sender),
       {"pagora.back B perform", "pagora.service.retry B perform", "pagora.diagnostics.refresh B perform"}});
  // The dropdown and the copies field appear with only their widget letter, because they publish
  // no resource.
  table.push_back(
      {"print",
       print::print_screen({.snapshot = full, .session = printing, .document_path = *printing.document_path}, sender),
       {"pagora.back B perform", "pagora.print.printer D", "pagora.print.copies N", "pagora.print.cancel B perform",
        "pagora.print.submit B perform"}});
  // On the capture screen every setting is a segmented control that navigates, and start and
  // cancel perform.
  table.push_back(
      {"scan, capture",
       scan(no_page, 0, 0),
       {"pagora.back B perform", "pagora.scan.device B perform", "pagora.scan.resolution.select S navigate",
        "pagora.scan.color.select S navigate", "pagora.scan.source.select S navigate",
        "pagora.scan.language.select S navigate", "pagora.scan.blank-pages.select S navigate",
        "pagora.scan.straighten.select S navigate", "pagora.scan.cancel B perform", "pagora.scan.start B perform"}});
  // The first of two pages, with its text: nothing earlier, nothing to recognise.
  table.push_back(
      {"scan, review first",
       scan(page, 0, 2),
       {"pagora.back B perform", "pagora.scan.save-document B perform", "pagora.scan.again B perform",
        "pagora.scan.new B perform", "pagora.scan.rotate-left B perform", "pagora.scan.rotate B perform",
        "pagora.scan.rotate-half B perform", "pagora.scan.apply-crop B perform", "pagora.scan.undo B perform",
        "pagora.scan.redo B perform", "pagora.scan.copy-text B perform", "pagora.scan.next B perform",
        "pagora.scan.move-later B perform", "pagora.scan.delete-page B perform", "pagora.scan.save-page B perform",
        "pagora.scan.done B perform"}});
  // The second, its text out of date: nothing later, nothing to copy.
  table.push_back(
      {"scan, review second stale",
       scan(stale, 1, 2),
       {"pagora.back B perform", "pagora.scan.save-document B perform", "pagora.scan.again B perform",
        "pagora.scan.new B perform", "pagora.scan.rotate-left B perform", "pagora.scan.rotate B perform",
        "pagora.scan.rotate-half B perform", "pagora.scan.apply-crop B perform", "pagora.scan.undo B perform",
        "pagora.scan.redo B perform", "pagora.scan.recognize B perform", "pagora.scan.previous B perform",
        "pagora.scan.move-earlier B perform", "pagora.scan.delete-page B perform", "pagora.scan.save-page B perform",
        "pagora.scan.done B perform"}});
  // Pages held behind the capture settings stay reachable, and letting them
  // go is asked first.
  {
    // The last page removed: the notice offers to bring it back.
    scanning::ScanSession session;
    // One recorded removal of page 0, with both selections at 0, and a notice naming it. This
    // history makes undo-remove appear.
    session.scanner = "scanner0";
    session.history.record({.changed = {}, .removed = {{0, *page}}, .selected_before = 0, .selected_after = 0});
    const std::optional<Notice> removed = Notice{"Page 1 removed", "Undo brings it back where it was.", true};
    session.removal_notice = removed;
    table.push_back({"scan, capture after a removal",
                     scanning::scan_screen({.snapshot = full, .session = session, .notice = removed}, sender),
                     {"pagora.back B perform", "pagora.scan.undo-remove B perform", "pagora.scan.device B perform",
                      "pagora.scan.resolution.select S navigate", "pagora.scan.color.select S navigate",
                      "pagora.scan.source.select S navigate", "pagora.scan.language.select S navigate",
                      "pagora.scan.blank-pages.select S navigate", "pagora.scan.straighten.select S navigate",
                      "pagora.scan.cancel B perform", "pagora.scan.start B perform"}});
  }
  // With pages held and a discard being confirmed, new, keep and review join the capture controls.
  table.push_back(
      {"scan, capture with pages, asking",
       scan(no_page, 0, 2, /*asking=*/true),
       {"pagora.back B perform", "pagora.scan.new B perform", "pagora.scan.keep B perform",
        "pagora.scan.review B perform", "pagora.scan.device B perform", "pagora.scan.resolution.select S navigate",
        "pagora.scan.color.select S navigate", "pagora.scan.source.select S navigate",
        "pagora.scan.language.select S navigate", "pagora.scan.blank-pages.select S navigate",
        "pagora.scan.straighten.select S navigate", "pagora.scan.cancel B perform", "pagora.scan.start B perform"}});
  // A stack of sheets in the feeder, and a document with a blank page in it.
  table.push_back(
      {"scan, capture from the feeder",
       scan(no_page, 0, 0, false, [](scanning::ScanSession& s) { s.settings[scanning::Setting::Source]->set(1); }),
       {"pagora.back B perform", "pagora.scan.device B perform", "pagora.scan.resolution.select S navigate",
        "pagora.scan.color.select S navigate", "pagora.scan.source.select S navigate",
        "pagora.scan.language.select S navigate", "pagora.scan.blank-pages.select S navigate",
        "pagora.scan.straighten.select S navigate", "pagora.scan.cancel B perform", "pagora.scan.start B perform",
        "pagora.scan.all B perform"}});
  // A single blank page adds remove-blank and has no neighbours to step or move to.
  table.push_back(
      {"scan, review with a blank page",
       scan(page, 0, 1, false, [](scanning::ScanSession& s) { s.pages[0].blank = true; }),
       {"pagora.back B perform", "pagora.scan.save-document B perform", "pagora.scan.again B perform",
        "pagora.scan.new B perform", "pagora.scan.rotate-left B perform", "pagora.scan.rotate B perform",
        "pagora.scan.rotate-half B perform", "pagora.scan.apply-crop B perform", "pagora.scan.undo B perform",
        "pagora.scan.redo B perform", "pagora.scan.copy-text B perform", "pagora.scan.delete-page B perform",
        "pagora.scan.remove-blank B perform", "pagora.scan.save-page B perform", "pagora.scan.done B perform"}});
  // Quit built with 2, offering save, discard and cancel.
  table.push_back({"quit",
                   screens::quit_screen(2, sender),
                   {"pagora.quit.save B perform", "pagora.quit.discard B perform", "pagora.quit.cancel B perform"}});
  // Collects the id part of every entry, everything before the first space, across all screens.
  std::set<std::string> seen;
  for (const auto& s : table) {
    // A null tree stops the whole test, since nothing after it can be read.
    ASSERT_TRUE(s.tree) << s.name;
    const auto got = controls(*s.tree);
    EXPECT_EQ(got, s.expected) << s.name;
    for (const auto& c : got) seen.insert(c.substr(0, c.find(' ')));
  }
  // Together the screens offer the whole vocabulary.
  const std::set<std::string> vocabulary = {"pagora.add",
                                            "pagora.print",
                                            "pagora.back",
                                            "pagora.add.first",
                                            "pagora.help",
                                            "pagora.service.retry",
                                            "pagora.refresh",
                                            "pagora.device.open.{}",
                                            "pagora.queue",
                                            "pagora.job.cancel",
                                            "pagora.discover.empty",
                                            "pagora.scan.open",
                                            "pagora.history.open",
                                            "pagora.diagnostics.open",
                                            "pagora.job.retry",
                                            "pagora.device.enabled",
                                            "pagora.device.default",
                                            "pagora.device.queue",
                                            "pagora.device.diagnostics",
                                            "pagora.history.repeat.{}",
                                            "pagora.discover.retry",
                                            "pagora.discover.add.{}",
                                            "pagora.discover.address",
                                            "pagora.discover.address.add",
                                            "pagora.print.printer",
                                            "pagora.print.copies",
                                            "pagora.print.cancel",
                                            "pagora.print.submit",
                                            "pagora.scan.device",
                                            "pagora.scan.resolution.select",
                                            "pagora.scan.color.select",
                                            "pagora.scan.source.select",
                                            "pagora.scan.language.select",
                                            "pagora.scan.blank-pages.select",
                                            "pagora.scan.straighten.select",
                                            "pagora.scan.all",
                                            "pagora.scan.remove-blank",
                                            "pagora.scan.cancel",
                                            "pagora.scan.start",
                                            "pagora.scan.save-document",
                                            "pagora.scan.new",
                                            "pagora.scan.keep",
                                            "pagora.scan.review",
                                            "pagora.quit.save",
                                            "pagora.quit.discard",
                                            "pagora.quit.cancel",
                                            "pagora.scan.again",
                                            "pagora.scan.rotate",
                                            "pagora.scan.rotate-left",
                                            "pagora.scan.rotate-half",
                                            "pagora.scan.undo",
                                            "pagora.scan.redo",
                                            "pagora.scan.undo-remove",
                                            "pagora.scan.apply-crop",
                                            "pagora.scan.recognize",
                                            "pagora.scan.copy-text",
                                            "pagora.scan.previous",
                                            "pagora.scan.next",
                                            "pagora.scan.move-earlier",
                                            "pagora.scan.move-later",
                                            "pagora.scan.delete-page",
                                            "pagora.scan.save-page",
                                            "pagora.scan.done",
                                            "pagora.diagnostics.refresh",
                                            "pagora.diagnostics.device",
                                            "pagora.diagnostics.scan"};
  // Every vocabulary id appears on some screen, and no screen offers an id outside it. A new
  // control id must be added both here and to the expected set of the screens that show it.
  EXPECT_EQ(seen, vocabulary);
}

}  // namespace
}  // namespace pagora::testing
