// The root widget's automation: the resource tree from the snapshot, the
// operation table with its answers and the messages it sends, and the
// control resources of the screens it shows.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "automation/operations.h"
#include "service/workers.h"
#include "support/fakes.h"
#include "vimo_ui/automation.h"
#include "vimo_ui/client_json.h"

namespace pagora::testing {
namespace {

using printing::JobState;
using vimo_actions::ExecutionKind;
using vimo_actions::InvokeStatus;
using vimo_actions::Resource;

// Fixture holding a Rig of fakes, the live application built from the rig's collaborators, and one
// UpdateContext reused by every update. Members are initialised in declaration order, so rig must
// stay above app, because app is built from rig.collaborators().
struct AutomationTest : ::testing::Test {
  Rig rig;
  std::unique_ptr<surface::Pagora> app = surface::Pagora::live(rig.collaborators());
  vimo_ui::UpdateContext cx;

  // Calls update until it returns false, which drains every queued message so that assertions see
  // the settled state. An update that kept returning true would hang the test here.
  void settle() {
    while (app->update(cx)) {
    }
  }
  // Sets the fake printing service's three results, runs the refresh worker by name and then
  // settles, so the snapshot holds exactly these queues, jobs and scanners. Because the ASSERT
  // sits inside a void helper, a failure returns only from load, and the calling test carries on.
  void load(std::vector<printing::PrinterQueue> queues, std::vector<printing::PrintJob> jobs,
            std::vector<printing::Scanner> scanners = {}) {
    rig.printing->queues_result = std::move(queues);
    rig.printing->jobs_result = std::move(jobs);
    rig.printing->scanners_result = std::move(scanners);
    ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
    settle();
  }
  // The raw byte is cast to ExecutionKind so that cases can pass values outside the named kinds,
  // such as 0, 3 or 255. The status becomes "handled", "not handled", or on failure the error text
  // itself, so each case compares one string.
  std::string invoke(std::uint8_t kind, std::string_view type, std::string_view argument) {
    const auto r = app->invoke_resource_operation(static_cast<ExecutionKind>(kind), type, argument);
    switch (r.status) {
      case InvokeStatus::Handled: return "handled";
      case InvokeStatus::NotHandled: return "not handled";
      case InvokeStatus::Failed: return r.error;
    }
    // Reached only if the status holds a value that none of the three cases names.
    return "?";
  }
  // What the application did since the last call: the screen it shows, the
  // service calls its workers made, the documents it asked the portal for.
  std::string effect() {
    // Counts the calls made so far, so that only the calls from this step are reported.
    const auto before = rig.printing->calls().size();
    // The first settle lets messages from the invoke queue their workers. Running all workers and
    // settling again lets the workers' results reach the view before its name is read.
    settle();
    rig.workers->run_all();
    settle();
    const auto calls = rig.printing->calls();
    // The result is the screen name, then each new call in order, then "portal" while any portal
    // request is held, for example "dashboard, pause Office".
    std::string out = screen_name(*app->view);
    for (auto i = before; i < calls.size(); ++i) out += ", " + calls[i];
    // Portal requests are not cleared here, so the caller must clear them, or "portal" appears in
    // every later effect.
    if (!rig.portal->requests.empty()) out += ", portal";
    return out;
  }
};

// A JSON string literal whose text may hold U+0000.
std::string text(std::string_view s) { return vimo_ui::client_json::quote(s); }
// Builds the operation text from a name and an item. The decode test below shows that it splits
// again at the first NUL, and actions() prints that NUL as '|'.
std::string nul(std::string_view name, std::string_view item) { return automation::operation_text(name, item); }

// Each case lists the kind, the operation type, the argument, the expected answer and the expected
// effect. After every case the dashboard is restored, so a refusal must leave the screen on
// "dashboard" with no service call.
TEST_F(AutomationTest, EachOperationSendsItsMessageAndEveryRefusalChangesNothing) {
  struct Case {
    std::uint8_t kind;
    std::string type, argument, answer, effect;
  };
  // The only type that is handled. It is matched exactly, so "Pagora.operation" and any other type
  // answer "not handled", and the argument is not read at all; that is why "not json" passes
  // without an error.
  const std::string op = "pagora.operation";
  const std::string wrong_kind = "Pagora operation has the wrong execution kind";
  const std::string gone = "Pagora resource is no longer available";
  // The cases pin the order of the checks. The type is checked first; kind 0 then answers "not
  // handled", while 3, 255 and a mismatched kind answer wrong_kind. After that, the name is
  // matched exactly with no trimming or case folding, so "Refresh", "" and " refresh" are unknown.
  // The item is checked last: "device" or "pause" with no item, or with an empty one, is gone, and
  // an item given to refresh is ignored.
  const std::vector<Case> cases = {
      {1, op, text("refresh"), "handled", "dashboard, queues, jobs, scanners"},
      {1, op, text(nul("refresh", "anything\0more")), "handled", "dashboard, queues, jobs, scanners"},
      {1, op, text("discover"), "handled", "discovery, discover"},
      {1, op, text(nul("default", "Office")), "handled", "dashboard, default Office"},
      {1, op, text(nul("pause", "Office")), "handled", "dashboard, pause Office"},
      {1, op, text(nul("resume", "Office")), "handled", "dashboard, resume Office"},
      // No confirmation step, unlike the queue screen's button.
      {1, op, text(nul("cancel", "Office-7")), "handled", "dashboard, cancel Office-7"},
      {1, op, text(nul("retry", "Office-7")), "handled", "dashboard, retry Office-7"},
      {2, op, text("dashboard"), "handled", "dashboard"},
      {2, op, text("queue"), "handled", "queue"},
      {2, op, text("history"), "handled", "history"},
      {2, op, text("diagnostics"), "handled", "device-help"},
      {2, op, text("print"), "handled", "dashboard, portal"},
      {2, op, text("scan"), "handled", "scan"},
      {2, op, text(nul("device", "Office")), "handled", "printer"},
      {2, op, text(nul("scan-device", "scanner1")), "handled", "scan"},
      // An item that no longer exists is the dispatcher's business.
      {2, op, text(nul("device", "Vanished")), "handled", "dashboard"},
      {2, op, text("refresh"), wrong_kind, "dashboard"},
      {0, op, text("refresh"), "not handled", "dashboard"},
      {3, op, text("refresh"), wrong_kind, "dashboard"},
      {255, op, text("queue"), wrong_kind, "dashboard"},
      {1, "vimo.ui.control.invoke", text("refresh"), "not handled", "dashboard"},
      {1, "Pagora.operation", text("refresh"), "not handled", "dashboard"},
      {0, "other", "not json", "not handled", "dashboard"},
      {1, op, text("Refresh"), "unknown Pagora operation", "dashboard"},
      {1, op, text(""), "unknown Pagora operation", "dashboard"},
      {1, op, text(" refresh"), "unknown Pagora operation", "dashboard"},
      {2, op, text("device"), gone, "dashboard"},
      {2, op, text(nul("device", "")), gone, "dashboard"},
      {1, op, text("device"), wrong_kind, "dashboard"},  // the kind check comes first
      {1, op, text("pause"), gone, "dashboard"},
      {1, op, text(nul("Pause", "")), "unknown Pagora operation", "dashboard"},
  };
  // One queue, one stopped job and one scanner are the items the cases name. "Vanished" is absent
  // on purpose.
  load({queue("Office")}, {job("Office-7", JobState::Stopped)}, {{"scanner1", "Desk"}});
  // After each case, ShowDashboard, clearing the portal and a further effect() drain everything.
  // The next case then starts on the dashboard, and its effect counts only its own calls, because
  // that count begins after this drain.
  for (const auto& c : cases) {
    // The argument is streamed on failure so that the message shows which case failed.
    EXPECT_EQ(invoke(c.kind, c.type, c.argument), c.answer) << c.argument;
    EXPECT_EQ(effect(), c.effect) << c.argument;
    app->sender.send(msg::ShowDashboard{});
    rig.portal->requests.clear();
    effect();
  }
}

// Each argument must be refused with the reader's own reason, and none may queue work or move the
// screen.
TEST_F(AutomationTest, AnArgumentThatIsNotOneJsonStringFailsWithTheReadersReason) {
  // A 20000-character array nested 10000 deep, which checks that deep nesting still yields a short
  // reason.
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  // The inputs are a number, an object, two strings, a bare word, an unterminated string, an empty
  // argument, the deep array, and a string followed by a NUL and "x" (11 bytes). They also include
  // an array that holds a string, and a lone surrogate escape followed by a megabyte of spaces and
  // "x".
  for (const std::string& argument :
       {std::string("5"), std::string("{\"a\":1}"), std::string("\"refresh\" \"x\""), std::string("refresh"),
        std::string("\"refresh"), std::string(""), deep, std::string("\"refresh\"\0x", 11),
        std::string("[\"refresh\"]"), std::string("\"\\ud800\"") + std::string(1 << 20, ' ') + "x"}) {
    const auto got = invoke(1, "pagora.operation", argument);
    // The argument is cut to 30 characters in the message because some inputs are megabytes long.
    EXPECT_TRUE(got.starts_with("invalid Pagora operation: ")) << argument.substr(0, 30) << " -> " << got;
    // Something must follow the prefix, and the whole answer must stay under 400 characters, so
    // the reason never echoes a huge input back.
    EXPECT_GT(got.size(), std::string_view("invalid Pagora operation: ").size());
    EXPECT_LT(got.size(), 400u);
  }
  // None of the refusals changed anything: the screen is still loading, and the only worker name
  // is the refresh worker.
  settle();
  EXPECT_EQ(screen_name(*app->view), "loading");
  EXPECT_EQ(rig.workers->names, std::vector<std::string>{std::string(service::kRefreshWorker)});
  // The exact reason for the number case, which fixes the reader's wording.
  EXPECT_EQ(invoke(1, "pagora.operation", "5"), "invalid Pagora operation: expected a JSON string, found number");
}

// Calls the decoder directly, so the item can be checked byte for byte.
TEST(AutomationOperations, OnlyTheFirstNulSplitsAndNothingIsTrimmed) {
  // The item has spaces at both ends and a NUL in the middle.
  const auto d = automation::decode_operation(ExecutionKind::Perform, "pagora.operation",
                                              text(nul("pause", std::string(" Off\0ice ", 9))));
  ASSERT_EQ(d.status, automation::Decoded::Status::Accepted);
  EXPECT_EQ(d.operation, automation::Operation::Pause);
  // The item keeps its spaces and its own NUL, because only the first NUL separates the name from
  // the item.
  EXPECT_EQ(d.item, std::string(" Off\0ice ", 9));
  // The id is the prefix followed by each byte as two lowercase hex digits, so the 6 bytes of
  // "Office" give 12 digits.
  EXPECT_EQ(automation::hex_id("pagora.printer.", "Office"), "pagora.printer.4f6666696365");
  // The bytes are not checked as UTF-8; 0xff is encoded just like the two bytes of é.
  EXPECT_EQ(automation::hex_id("p.", "\xc3\xa9\xff"), "p.c3a9ff");
}

// A resource as one line per action: "name | description | kind | text".
std::vector<std::string> actions(const Resource& r) {
  // One string per action, in the resource's own order.
  std::vector<std::string> out;
  for (const auto& a : r.actions) {
    // The argument is read back as a JSON string, and "?" is shown when it does not read. The NUL
    // becomes '|', so "device\0Office" is shown as "device|Office".
    const auto t = vimo_ui::client_json::read_string(a.argument_json);
    std::string shown = t.value.value_or("?");
    std::replace(shown.begin(), shown.end(), '\0', '|');
    // Every action must use the single operation type, whatever its kind.
    EXPECT_EQ(a.operation_type, "pagora.operation");
    // The kind is printed as its integer value.
    out.push_back(fmt::format("{} | {} | {} | {}", a.name, a.description, static_cast<int>(a.kind), shown));
  }
  return out;
}

TEST_F(AutomationTest, BeforeTheFirstRefreshOnlyTheTopLevelResourceWithItsEightActions) {
  // Before any snapshot the tree has only the root: no printer, job or scanner children.
  const auto list = app->resources();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "pagora");
  EXPECT_EQ(list[0].type, "pagora.dashboard");
  EXPECT_EQ(list[0].title, "Pagora");
  EXPECT_TRUE(list[0].children.empty());
  EXPECT_EQ(actions(list[0]), (std::vector<std::string>{
                                  "refresh | Refresh printers and documents | 1 | refresh",
                                  "open-dashboard | Open dashboard | 2 | dashboard",
                                  "open-queue | Open print queue | 2 | queue",
                                  "open-history | Open print history | 2 | history",
                                  "run-diagnostics | Run printer diagnostics | 2 | diagnostics",
                                  "find-printers | Find network printers | 1 | discover",
                                  "print-document | Print a document | 2 | print",
                                  "scan-document | Scan a document | 2 | scan",
                              }));
  // The root registers exactly one operation type, the same one each action carries.
  EXPECT_EQ(app->resource_operation_types(), std::vector<std::string>{"pagora.operation"});
  EXPECT_EQ(app->short_type_name(), "Pagora");
  // The root's own entry leads the handler table and reaches the root.
  const auto handlers = app->resource_operation_handlers();
  ASSERT_FALSE(handlers.empty());
  EXPECT_EQ(handlers[0].operation_type, "pagora.operation");
  EXPECT_EQ(handlers[0].widget, app.get());
  // The v2 entry point reports a failure as Failed with the error text in the second field and
  // nothing in the third.
  const auto v2 = app->invoke_resource_operation_v2(ExecutionKind::Perform, "pagora.operation", text("Refresh"));
  EXPECT_EQ(v2, (vimo_actions::InvokeResultV2{vimo_actions::InvokeOutcome::Failed, "unknown Pagora operation", {}}));
  // Completed is the v2 counterpart of handled.
  EXPECT_EQ(app->invoke_resource_operation_v2(ExecutionKind::Navigate, "pagora.operation", text("queue")).outcome,
            vimo_actions::InvokeOutcome::Completed);
}

TEST_F(AutomationTest, ChildrenFollowTheSnapshotWithThePerItemRules) {
  // Not accepting jobs, so this printer's toggle offers Resume.
  auto paused = queue("Office");
  paused.accepting = false;
  // Still accepting although its state is Paused. The toggle below still offers Pause, so it
  // follows accepting and not the state.
  auto accepting_but_paused = queue("Back room");
  accepting_but_paused.state = printing::PrinterState::Paused;
  // A job with a document name, which is used as its title.
  auto named = job("Office-12", JobState::Pending);
  named.document_name = "Travel plan.pdf";
  // queue("Office_Laser-2", true) is the only queue that gets no set-default action. The five job
  // states each get a different set of actions below.
  load({queue("Office_Laser-2", true), paused, accepting_but_paused},
       {job("Office-7", JobState::Stopped), named, job("plain", JobState::Completed), job("x-3", JobState::Aborted),
        job("y-4", JobState::Unknown)},
       {{"test:0", "Flatbed"}});
  const auto list = app->resources();
  ASSERT_EQ(list.size(), 1u);
  const auto& c = list[0].children;
  std::vector<std::string> rows;
  // Each row shows id, type and title, so the test pins both the order and the naming.
  for (const auto& r : c) rows.push_back(fmt::format("{} | {} | {}", r.id, r.type, r.title));
  // Printers come first, then jobs, then scanners, each group in snapshot order. Printer titles
  // show '_' and '-' as spaces, so "Office_Laser-2" becomes "Office Laser 2". A job without a
  // document name is titled "Document " plus the part after '-' ("Office-7" becomes "Document 7"),
  // or the whole id when there is no '-' ("plain" becomes "Document plain").
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "pagora.printer.4f66666963655f4c617365722d32 | pagora.printer | Office Laser 2",
                      "pagora.printer.4f6666696365 | pagora.printer | Office",
                      "pagora.printer.4261636b20726f6f6d | pagora.printer | Back room",
                      "pagora.job.4f66666963652d37 | pagora.job | Document 7",
                      "pagora.job.4f66666963652d3132 | pagora.job | Travel plan.pdf",
                      "pagora.job.706c61696e | pagora.job | Document plain",
                      "pagora.job.782d33 | pagora.job | Document 3",
                      "pagora.job.792d34 | pagora.job | Document 4",
                      "pagora.scanner.746573743a30 | pagora.scanner | Flatbed",
                  }));
  // Every printer offers open, which navigates with the raw queue name. The toggle that performs
  // is Pause here, because this queue accepts jobs.
  EXPECT_EQ(actions(c[0]), (std::vector<std::string>{"open | Open printer | 2 | device|Office_Laser-2",
                                                     "toggle-enabled | Pause printer | 1 | pause|Office_Laser-2"}));
  EXPECT_EQ(actions(c[1]), (std::vector<std::string>{"open | Open printer | 2 | device|Office",
                                                     "set-default | Set as default printer | 1 | default|Office",
                                                     "toggle-enabled | Resume printer | 1 | resume|Office"}));
  EXPECT_EQ(actions(c[2])[2], "toggle-enabled | Pause printer | 1 | pause|Back room");
  // The Stopped job offers cancel and retry, Pending offers only cancel, Aborted offers only
  // retry, and Completed and Unknown offer neither. Every job offers open-queue.
  EXPECT_EQ(actions(c[3]), (std::vector<std::string>{"open-queue | Open queue | 2 | queue",
                                                     "cancel | Cancel document | 1 | cancel|Office-7",
                                                     "retry | Print again | 1 | retry|Office-7"}));
  EXPECT_EQ(actions(c[4]), (std::vector<std::string>{"open-queue | Open queue | 2 | queue",
                                                     "cancel | Cancel document | 1 | cancel|Office-12"}));
  EXPECT_EQ(actions(c[5]), std::vector<std::string>{"open-queue | Open queue | 2 | queue"});
  EXPECT_EQ(actions(c[6]),
            (std::vector<std::string>{"open-queue | Open queue | 2 | queue", "retry | Print again | 1 | retry|x-3"}));
  EXPECT_EQ(actions(c[7]), std::vector<std::string>{"open-queue | Open queue | 2 | queue"});
  // A scanner has one navigating action, which carries its device id rather than its title.
  EXPECT_EQ(actions(c[8]), std::vector<std::string>{"scan | Scan a document | 2 | scan-device|test:0"});

  // A failed list leaves out its own group only.
  rig.printing->queues_result = std::unexpected("no queues");
  // The Refresh message and effect() together run the refresh again, so the tree is rebuilt from
  // the failed snapshot.
  app->sender.send(msg::Refresh{});
  effect();
  std::vector<std::string> types;
  const auto after = app->resources();
  for (const auto& r : after[0].children) types.push_back(r.type);
  EXPECT_EQ(types, (std::vector<std::string>{"pagora.job", "pagora.job", "pagora.job", "pagora.job", "pagora.job",
                                             "pagora.scanner"}));
}

// Ids in tree order with duplicates kept, which the scan screen's count below relies on.
std::vector<std::string> control_ids(const vimo_ui::Widget& root) {
  std::vector<std::string> out;
  for (const auto& r : vimo_ui::automation::control_resources(root)) out.push_back(r.id);
  return out;
}

// Presses a control resource with the "invoke" action and no arguments unless others are given.
// The answer is folded into one string, as in invoke().
std::string press(vimo_ui::Widget& root, std::string_view resource, std::string_view action = "invoke",
                  std::string_view arguments = "") {
  const auto r = vimo_ui::automation::invoke_action(root, resource, action, arguments);
  return r.status == InvokeStatus::Handled ? "handled" : r.status == InvokeStatus::Failed ? r.error : "not handled";
}

TEST_F(AutomationTest, ControlsOfTheCurrentScreenArePressedByTheirIds) {
  // Before the first refresh the header's "pagora.add" is inert.
  EXPECT_EQ(press(*app, "vimo.control:pagora.add"), "the control has no action");
  // The inert press queued nothing: the screen is still loading and only the refresh worker has
  // run.
  settle();
  EXPECT_EQ(screen_name(*app->view), "loading");
  EXPECT_EQ(rig.workers->names, std::vector<std::string>{std::string(service::kRefreshWorker)});
  load({queue("Office")}, {}, {{"scanner0", "Desk"}, {"scanner1", "Attic"}});
  // Once a snapshot exists, the same header control opens discovery and starts a search.
  EXPECT_EQ(press(*app, "vimo.control:pagora.add"), "handled");
  EXPECT_EQ(effect(), "discovery, discover");
  // Returns to the dashboard and drains, so the printer card is in the tree.
  app->sender.send(msg::ShowDashboard{});
  effect();
  // The printer card's id carries the raw queue name.
  const auto ids = control_ids(*app);
  EXPECT_NE(std::find(ids.begin(), ids.end(), "vimo.control:pagora.device.open.Office"), ids.end());
  // Pressing the card's control navigates to the printer screen without any service call.
  EXPECT_EQ(press(*app, "vimo.control:pagora.device.open.Office"), "handled");
  EXPECT_EQ(effect(), "printer");

  // Two scanners: one resource id twice, each button with its own scanner.
  app->sender.send(msg::ShowScan{});
  effect();
  const auto scan_ids = control_ids(*app);
  // Both scanner buttons publish the same resource id, so pressing by id cannot pick one of them.
  EXPECT_EQ(std::count(scan_ids.begin(), scan_ids.end(), "vimo.control:pagora.scan.device"), 2);
  // Each button is pressed directly, found by its label. Attic comes before Desk, so the second
  // press must move the selection away from scanner1 again.
  for (const auto& [label, id] : {std::pair{"Attic", "scanner1"}, std::pair{"Desk", "scanner0"}}) {
    // Searches the current view, which is where the scan screen's buttons live.
    const auto found = vimo_ui::testing::buttons_with_id(*app->view, "pagora.scan.device");
    const auto it = std::find_if(found.begin(), found.end(), [&](const auto* b) { return b->label == label; });
    ASSERT_NE(it, found.end()) << label;
    (*it)->press();
    effect();
    EXPECT_EQ(app->scan.scanner, id) << label;
  }
  // "select" without an index picks segment 0; with one, that segment.
  EXPECT_EQ(app->scan.settings[scanning::Setting::Resolution]->get(), 1u);
  EXPECT_EQ(press(*app, "vimo.control:pagora.scan.resolution.select", "select"), "handled");
  EXPECT_EQ(app->scan.settings[scanning::Setting::Resolution]->get(), 0u);
  EXPECT_EQ(press(*app, "vimo.control:pagora.scan.resolution.select", "select", R"({"index":2})"), "handled");
  EXPECT_EQ(app->scan.settings[scanning::Setting::Resolution]->get(), 2u);
  // Index 2 was accepted and 3 is refused, so the valid indices stop at 2 here.
  EXPECT_EQ(press(*app, "vimo.control:pagora.scan.resolution.select", "select", R"({"index":3})"),
            "segment index out of range");
  // A refused select leaves the setting where the previous select put it.
  EXPECT_EQ(app->scan.settings[scanning::Setting::Resolution]->get(), 2u);
  // Key actions are the controls' own business, never the root's.
  EXPECT_EQ(app->perform_semantic_action("vimo.key-action:Enter").status, InvokeStatus::NotHandled);
}

}  // namespace
}  // namespace pagora::testing
