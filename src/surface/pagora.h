// The root widget: the only owner of application state. The toolkit calls
// it on the user-interface thread; each update takes at most one event and
// hands it to the dispatcher, the one place where the state changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/event.h"
#include "model/notice.h"
#include "model/snapshot.h"
#include "printing/session.h"
#include "scanning/session.h"
#include "screens/screens.h"
#include "surface/collaborators.h"
#include "vimo_ui/channel.h"
#include "vimo_ui/widget.h"

namespace pagora::surface {

// The screen shown. Every rebuild draws this screen from the state, so a
// late answer can redraw the screen it belongs to without moving the user.
enum class Screen : std::uint8_t {
  Loading,
  Dashboard,  // the first-run screen while there is no snapshot
  Queue,
  Printer,  // the printer detail of `shown_queue`
  History,
  Discovery,
  Diagnostics,
  Print,
  Scan,
  Quit,     // "Quit Pagora?" while scanned pages are not saved
  Fixture,  // a preview fixture's tree, drawn once
};

class Pagora final : public vimo_ui::Widget {
 public:
  // The live root: Loading screen, the first refresh started.
  static std::unique_ptr<Pagora> live(Collaborators collaborators);
  // The initial state without a refresh (fixtures, tests); shows Loading.
  static std::unique_ptr<Pagora> idle(Collaborators collaborators);

  std::string_view type_name() const override { return "pagora::surface::Pagora"; }
  bool update(vimo_ui::UpdateContext& cx) override;
  void sync(vimo_ui::UpdateContext& cx) override;
  bool needs_idle_sync() const override;
  std::vector<const vimo_ui::Widget*> children() const override { return {view.get()}; }
  std::vector<vimo_ui::Widget*> children_mut() override { return {view.get()}; }
  // Closing with scanned pages not saved asks first; the answer comes back
  // through the dispatcher, which may then ask the toolkit to close.
  bool may_close() override;
  bool take_close_request() override { return std::exchange(close_requested, false); }

  // Automation: the resource tree built afresh from the state, and the one
  // operation type, whose accepted invocations reach the dispatcher within
  // the call. Control actions are the current screen's, through children.
  std::vector<vimo_actions::Resource> resources() const override;
  std::vector<std::string> resource_operation_types() const override;
  vimo_actions::InvokeResult invoke_resource_operation(vimo_actions::ExecutionKind kind,
                                                       std::string_view operation_type,
                                                       std::string_view argument_json) override;
  std::string_view short_type_name() const override { return "Pagora"; }
  // Key actions belong to the toolkit's controls; the root takes none.
  vimo_actions::InvokeResult perform_semantic_action(std::string_view) override { return {}; }

  // Shows `target`, built from the state; nothing changes when the state
  // cannot show it (no snapshot yet, no document chosen, a printer gone).
  void show(Screen target);
  // Draws the shown screen again, and only that one.
  void rebuild() { show(screen); }
  void rebuild_if(Screen shown) {
    if (screen == shown) rebuild();
  }
  // A preview fixture's tree, shown as it is.
  void show_fixture(vimo_ui::WidgetPtr tree);

  // Starts a refresh, dropping any outstanding one.
  void start_refresh();

  // The event update would handle next, taken: the pickers' and the
  // preview's answers, the refresh result, then one event from the channel,
  // in that order. update is this and the dispatcher.
  std::optional<Event> next_event();

  // ---- State. Only the user-interface thread touches it. ----
  Collaborators services;
  EventSender sender;
  vimo_ui::Receiver<Event> receiver;
  std::optional<ServiceSnapshot> snapshot;
  std::optional<vimo_ui::OneshotReceiver<ServiceSnapshot>> pending_refresh;
  // At most two refreshes run at once; a request beyond them waits for one.
  service::RefreshWorkers refresh_workers;
  std::optional<Notice> notice;
  // Print queue: the job awaiting "Confirm cancel".
  std::optional<std::string> cancel_confirmation;
  // Printer search: its result, absent while searching.
  std::optional<screens::FoundPrinters> discovery;
  scanning::ScanSession scan;
  print::PrintSession print;

  Screen screen = Screen::Loading;
  std::string shown_queue;                 // the printer detail's queue
  Screen before_quit = Screen::Dashboard;  // where "Cancel" on the quit question returns
  bool quit_confirmed = false;             // the user let the unsaved pages go
  bool close_requested = false;            // asks the toolkit to close the window
  vimo_ui::WidgetPtr view;

 private:
  explicit Pagora(Collaborators collaborators);
  // The tree of `target` from the state, or null when it cannot be shown.
  vimo_ui::WidgetPtr build(Screen target) const;
};

}  // namespace pagora::surface
