// The desktop file picker against a fake portal on a private session bus,
// and Qt's dialog where no portal answers. Run under dbus-run-session.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <QDBusMessage>
#include <QDBusPendingCall>

#include "fake_portal.h"
#include "qt_wait.h"
#include "vimo_ui/qt/automation_bus.h"
#include "vimo_ui/qt/host.h"
#include "vimo_ui/qt/portal.h"
#include "vimo_ui/widgets.h"

namespace vimo_ui::qt {
namespace {

using testing_portal::FakePortal;

// The fake answers with this file URI, and the open-file test expects the percent escapes to come
// back as the raw bytes of the local path below.
const std::string uri_with_spaces_and_accents = "file:///tmp/Re%CC%81sume%CC%81%20f%C3%BCr%20Zo%C3%AB.pdf";
const std::string path_with_spaces_and_accents = "/tmp/Re\xcc\x81sume\xcc\x81 f\xc3\xbcr Zo\xc3\xab.pdf";

// An open request with one named filter of four MIME types plus the catch-all filter; the tests
// read it back as the fake's 'filters' and 'current_filter' options and, without a portal, as two
// Qt name filters.
PickRequest document_request() {
  return PickRequest::open("Choose a document to print", "Choose")
      .with_thread_name("pagora-document-picker")
      .filter(FileFilter::named("Documents and images")
                  .mimetype("application/pdf")
                  .mimetype("image/png")
                  .mimetype("image/jpeg")
                  .mimetype("text/plain"))
      .with_all_files();
}

// A save request with a suggested name and no filters or choices.
PickRequest save_request() {
  return PickRequest::save("Save scanned page", "Save", "Scanned page.png").with_thread_name("pagora-scan-save-picker");
}

// A save with a choice of how, as the scanned document's save asks.
PickRequest save_with_choice(std::string selected) {
  // The choice is given as an id, a label, option id/label pairs, the selected option id and a
  // glob pattern list; the fake prints it as 'output: File [...] initial <selected>', and Qt's
  // dialog gets one name filter per option with that pattern.
  return PickRequest::save("Save scanned document", "Save", "Scanned document.pdf")
      .with_thread_name("pagora-scan-document-save-picker")
      .choice({"output",
               "File",
               {{"lossless", "Lossless (larger file)"}, {"compact", "Compact (smaller file)"}},
               std::move(selected),
               {"*.pdf"}});
}

// Flattens an answer into one comparable string: a pick gives 'picked PATH' plus ' id=option' for
// each returned choice, a cancel gives 'cancelled', and any other variant gives 'failed'.
std::string describe(const PickAnswer& answer) {
  if (const auto* picked = std::get_if<PickAnswer::Picked>(&answer.value)) {
    std::string out = "picked " + picked->path;
    for (const auto& [id, option] : picked->choices) out += " " + id + "=" + option;
    return out;
  }
  if (std::holds_alternative<PickAnswer::Cancelled>(answer.value)) return "cancelled";
  return "failed";
}

// The answer, once it arrived; "closed" when the channel closed unanswered,
// "nothing" when neither happened in time.
std::string wait_answer(OneshotReceiver<PickAnswer>& rx, int timeout_ms = 5000) {
  // Starting from 'nothing' makes a timeout show up in the expectation instead of looking like a
  // failed request.
  std::string out = "nothing";
  run_until(
      [&] {
        // One try_take per pass: a value is described, a disconnect sets 'closed', and the wait
        // ends on any status other than Empty.
        auto take = rx.try_take();
        if (take.has_value()) out = describe(*take.value);
        if (take.disconnected()) out = "closed";
        return take.status != TakeStatus::Empty;
      },
      timeout_ms);
  return out;
}

void pump_for(int ms) {
  // The predicate never holds, so the loop runs for the full ms and handles any queued D-Bus
  // replies and signals meanwhile.
  run_until([] { return false; }, ms);
}

bool still_waiting(OneshotReceiver<PickAnswer>& rx, int for_ms) {
  // An answer seen here is taken and lost, so this is used only where no answer should have
  // arrived yet.
  return !run_until([&] { return rx.try_take().status != TakeStatus::Empty; }, for_ms);
}

// Builds the two arguments of a Response: the uint code and a results map with 'uris' as a string
// list. In these tests, code 0 gives a pick, 1 gives 'cancelled', and 2 and 7 give 'failed'.
QVariantList response(uint code, const QStringList& uris) {
  QVariantMap results;
  results[QStringLiteral("uris")] = uris;
  return {QVariant::fromValue(code), results};
}

// Polls the top-level widgets until a visible file dialog with this title shows up; returns
// nullptr if run_until gives up first.
QFileDialog* shown_dialog(const QString& title) {
  QFileDialog* found = nullptr;
  run_until([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (dialog && dialog->isVisible() && dialog->windowTitle() == title) found = dialog;
    }
    return found != nullptr;
  });
  return found;
}

class PortalTest : public ::testing::Test {
 protected:
  // Each test needs a connected session bus, both for the fake portal and for the portal's own
  // connection.
  void SetUp() override { ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session"; }

  // A fake portal on the bus and the picker that asks it.
  void start_fake(FakePortal::Reply reply = FakePortal::Reply::Handle) {
    // The reply mode picks how the fake answers the method call. The portal is made after the fake
    // has started, so it finds the fake on the bus.
    fake = std::make_unique<FakePortal>(reply);
    ASSERT_TRUE(fake->start());
    portal = make_desktop_portal();
  }

  // Waits until `calls` calls reached the fake.
  bool wait_calls(std::size_t calls) const {
    // calls() keeps every call the fake got, so a test waiting for its n-th request waits for n
    // calls.
    return run_until([&] { return fake->calls().size() >= calls; });
  }

  std::unique_ptr<FakePortal> fake;
  std::shared_ptr<Portal> portal;
};

TEST_F(PortalTest, OpenFileAsksWithTheRequestAndAPickIsALocalPath) {
  start_fake();
  auto rx = document_request().send(*portal);
  ASSERT_TRUE(wait_calls(1));

  const auto call = fake->calls()[0];
  EXPECT_EQ(call.method, "OpenFile");
  EXPECT_EQ(call.title, "Choose a document to print");
  EXPECT_EQ(call.options.value("accept_label").toString(), "Choose");
  // One file only: the request does not ask for several.
  EXPECT_EQ(call.options.value("multiple").toBool(), false);
  EXPECT_EQ(call.options.value("filters").toString(),
            "Documents and images: mime application/pdf, mime image/png, mime image/jpeg, mime text/plain | "
            "All files: glob *");
  EXPECT_EQ(call.options.value("current_filter").toString(),
            "Documents and images: mime application/pdf, mime image/png, mime image/jpeg, mime text/plain");
  // The portal sends its own handle_token, and the request path the fake sees ends in it; this is
  // the path the Response will come on.
  const QString token = call.options.value("handle_token").toString();
  ASSERT_FALSE(token.isEmpty());
  EXPECT_TRUE(call.request_path.endsWith("/" + token)) << call.request_path.toStdString();

  // Nothing answers until the fake responds, so after 100 ms the request is still open.
  EXPECT_TRUE(still_waiting(rx, 100));
  // The first argument of respond() is the index of the call in calls(), here the first one.
  fake->respond(0, response(0, {QString::fromStdString(uri_with_spaces_and_accents)}));
  EXPECT_EQ(wait_answer(rx), "picked " + path_with_spaces_and_accents);
}

TEST_F(PortalTest, SaveFileSuggestsTheNameAndCancelIsCancelled) {
  start_fake();
  auto rx = save_request().send(*portal);
  ASSERT_TRUE(wait_calls(1));
  const auto call = fake->calls()[0];
  EXPECT_EQ(call.method, "SaveFile");
  EXPECT_EQ(call.title, "Save scanned page");
  EXPECT_EQ(call.options.value("accept_label").toString(), "Save");
  EXPECT_EQ(call.options.value("current_name").toString(), "Scanned page.png");
  // A save request without filters sends no 'filters' option at all.
  EXPECT_FALSE(call.options.contains("filters"));
  fake->respond(0, response(1, {}));
  EXPECT_EQ(wait_answer(rx), "cancelled");
}

TEST_F(PortalTest, ChoicesGoToThePortalsComboBoxAndComeBackWithThePick) {
  start_fake();
  auto rx = save_with_choice("compact").send(*portal);
  ASSERT_TRUE(wait_calls(1));
  EXPECT_EQ(fake->calls()[0].method, "SaveFile");
  EXPECT_EQ(fake->calls()[0].options.value("choices").toString(),
            "output: File [lossless=Lossless (larger file), compact=Compact (smaller file)] initial compact");
  QVariantList answer = response(0, {"file:///tmp/letter.pdf"});
  QVariantMap results = answer[1].toMap();
  // The results gain a 'choices' entry choosing lossless where compact was offered, and the pick
  // reports the returned option.
  results[QStringLiteral("choices")] = FakePortal::choices_answer({{"output", "lossless"}});
  answer[1] = results;
  fake->respond(0, answer);
  EXPECT_EQ(wait_answer(rx), "picked /tmp/letter.pdf output=lossless");

  // A portal that answers no choices leaves the caller's own.
  auto second = save_with_choice("lossless").send(*portal);
  // The second request's results carry no 'choices', so the expected description has no '
  // id=option' part.
  ASSERT_TRUE(wait_calls(2));
  fake->respond(1, response(0, {"file:///tmp/other.pdf"}));
  EXPECT_EQ(wait_answer(second), "picked /tmp/other.pdf");
  // A request without choices sends none.
  auto third = save_request().send(*portal);
  ASSERT_TRUE(wait_calls(3));
  EXPECT_FALSE(fake->calls()[2].options.contains("choices"));
  fake->respond(2, response(1, {}));
  EXPECT_EQ(wait_answer(third), "cancelled");
}

TEST_F(PortalTest, ARequestSentFromAnotherThreadStillAsksAndIsAnswered) {
  start_fake();
  std::optional<OneshotReceiver<PickAnswer>> rx;
  // The thread is joined at once, so send() ran and returned on a thread that has ended before the
  // call reaches the fake.
  std::thread([&] { rx = save_request().send(*portal); }).join();
  ASSERT_TRUE(rx.has_value());
  ASSERT_TRUE(wait_calls(1));
  EXPECT_EQ(fake->calls()[0].options.value("current_name").toString(), "Scanned page.png");
  fake->respond(0, response(0, {"file:///tmp/from%20a%20worker.png"}));
  EXPECT_EQ(wait_answer(*rx), "picked /tmp/from a worker.png");
}

TEST_F(PortalTest, EveryKindOfAnswerGivesExactlyOneAnswer) {
  QVariantMap uris_as_text;
  uris_as_text["uris"] = QStringLiteral("file:///tmp/a.pdf");
  struct Case {
    const char* name;
    QVariantList arguments;
    std::string expected;
  };
  // Each row gives a Response's arguments and the expected description. Only code 0 with a
  // non-empty list of local file URIs becomes a pick, and the first URI wins.
  const std::vector<Case> table = {
      {"picked, the first of two", response(0, {"file:///tmp/a.pdf", "file:///tmp/b.pdf"}), "picked /tmp/a.pdf"},
      {"ended otherwise", response(2, {}), "failed"},
      {"an unknown code", response(7, {"file:///tmp/a.pdf"}), "failed"},
      {"picked with no uris at all", {QVariant::fromValue(0u), QVariantMap{}}, "failed"},
      {"picked with an empty list", response(0, {}), "failed"},
      {"picked a file that is not local", response(0, {"https://example.org/a.pdf"}), "failed"},
      {"uris that are not a list", {QVariant::fromValue(0u), uris_as_text}, "failed"},
      {"a Response of the wrong shape", {QStringLiteral("file:///tmp/a.pdf")}, "failed"},
  };
  start_fake();
  // One fake serves the whole table, so row i answers call i after waiting for i + 1 calls.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& c = table[i];
    auto rx = document_request().send(*portal);
    ASSERT_TRUE(wait_calls(i + 1)) << c.name;
    fake->respond(i, c.arguments);
    EXPECT_EQ(wait_answer(rx), c.expected) << c.name;
    // Once answered, the receiver reports Disconnected, so no second answer can follow.
    EXPECT_EQ(rx.try_take().status, TakeStatus::Disconnected) << c.name;
  }
}

TEST_F(PortalTest, ASecondOrLateAnswerReachesNoLaterRequest) {
  start_fake();

  // Answered twice: the first answer counts.
  auto twice = document_request().send(*portal);
  ASSERT_TRUE(wait_calls(1));
  fake->respond(0, response(0, {"file:///tmp/first.pdf"}));
  // A second Response on the same request path is not delivered; only the first answer counts.
  fake->respond(0, response(0, {"file:///tmp/second.pdf"}));
  EXPECT_EQ(wait_answer(twice), "picked /tmp/first.pdf");

  // Dropped by the program before its answer came.
  std::optional<OneshotReceiver<PickAnswer>> dropped = document_request().send(*portal);
  ASSERT_TRUE(wait_calls(2));
  // The receiver is dropped while its call is still open, before the fake answers it.
  dropped.reset();
  fake->respond(1, response(0, {"file:///tmp/dropped.pdf"}));

  auto next = save_request().send(*portal);
  ASSERT_TRUE(wait_calls(3));
  // Stale answers on the old requests' paths, after the next one started.
  fake->respond(0, response(0, {"file:///tmp/third.pdf"}));
  fake->respond(1, response(1, {}));
  EXPECT_TRUE(still_waiting(next, 300));
  fake->respond(2, response(0, {"file:///tmp/next.png"}));
  EXPECT_EQ(wait_answer(next), "picked /tmp/next.png");
}

TEST_F(PortalTest, APortalThatLeavesTheBusFailsTheRequestButAnOpenDialogWaits) {
  start_fake();
  auto open = document_request().send(*portal);
  auto held = save_request().send(*portal);
  ASSERT_TRUE(wait_calls(2));
  // The user takes their time over a dialog: no answer, and no failure.
  EXPECT_TRUE(still_waiting(open, 1500));
  fake->respond(0, response(0, {"file:///tmp/slow.pdf"}));
  EXPECT_EQ(wait_answer(open), "picked /tmp/slow.pdf");

  // The fake leaves the bus while held is still open, which ends held as failed.
  fake->leave();
  EXPECT_EQ(wait_answer(held), "failed");
}

TEST_F(PortalTest, ErrorsFromAPresentPortalFailAndAnOlderPortalsOwnPathIsFollowed) {
  // With Reply::Failure the request fails without any respond() call.
  start_fake(FakePortal::Reply::Failure);
  auto failed = document_request().send(*portal);
  EXPECT_EQ(wait_answer(failed), "failed");

  // With OwnHandle the fake answers with a request handle of its own, and the answer on that path
  // is still delivered.
  start_fake(FakePortal::Reply::OwnHandle);
  auto rx = document_request().send(*portal);
  ASSERT_TRUE(wait_calls(1));
  pump_for(200);  // the handle reply names the path to listen on
  fake->respond(0, response(0, {"file:///tmp/old.pdf"}));
  EXPECT_EQ(wait_answer(rx), "picked /tmp/old.pdf");
}

TEST_F(PortalTest, DroppingThePortalClosesItsOpenRequests) {
  start_fake();
  auto rx = document_request().send(*portal);
  ASSERT_TRUE(wait_calls(1));
  // Releasing the test's portal closes the open request, which wait_answer reports as 'closed';
  // the late Response after that is handled during the 100 ms pump.
  portal.reset();
  EXPECT_EQ(wait_answer(rx), "closed");
  fake->respond(0, response(0, {"file:///tmp/late.pdf"}));
  pump_for(100);
}

// No portal on the bus: Qt's own dialog, opened without blocking the loop.
TEST_F(PortalTest, WithoutAPortalQtsDialogOpensWithTheRequest) {
  // A real file with a non-ASCII name and an apostrophe, so the dialog's accept can name an
  // existing file.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString name = QString::fromUtf8("Zo\xc3\xab's itinerary.pdf");
  QFile file(dir.filePath(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  // No fake is started here, so send() shows Qt's dialog instead of calling a portal.
  portal = make_desktop_portal();
  auto rx = document_request().send(*portal);
  QFileDialog* dialog = shown_dialog("Choose a document to print");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Choose");
  // An open request for one file gives ExistingFile mode.
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  const QStringList filters = dialog->nameFilters();
  ASSERT_EQ(filters.size(), 2);
  EXPECT_TRUE(filters[0].startsWith("Documents and images (")) << filters[0].toStdString();
  // The MIME types become glob patterns in the first filter; only their presence is checked, not
  // their order.
  for (const char* pattern : {"*.pdf", "*.png", "*.jpg", "*.txt"}) EXPECT_TRUE(filters[0].contains(pattern)) << pattern;
  // with_all_files becomes the second filter.
  EXPECT_EQ(filters[1], "All files (*)");
  EXPECT_TRUE(still_waiting(rx, 100));

  // As a user would: type the name, press the accept button.
  auto* name_field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  // fileNameEdit is the object name of the line edit in Qt's own dialog, which the test uses to
  // type the path.
  ASSERT_NE(name_field, nullptr);
  name_field->setText(file.fileName());
  static_cast<QDialog*>(dialog)->accept();
  // The expected path is the file name in QFile::encodeName form, the bytes the local file system
  // uses.
  EXPECT_EQ(wait_answer(rx), "picked " + QFile::encodeName(file.fileName()).toStdString());
}

// Qt's dialog has no combo box for a choice: its options are name filters
// of the same extension, the offered one selected, the one left selected the answer.
TEST_F(PortalTest, WithoutAPortalAChoiceIsOneFilterPerOption) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  portal = make_desktop_portal();
  // Each offered option is tried once, and each time the other one is taken, so both
  // filter-to-option mappings are checked.
  for (const std::string offered : {"lossless", "compact"}) {
    SCOPED_TRACE(offered);
    auto rx = save_with_choice(offered).send(*portal);
    QFileDialog* dialog = shown_dialog("Save scanned document");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Lossless (larger file) (*.pdf)", "Compact (smaller file) (*.pdf)"}));
    EXPECT_EQ(dialog->selectedNameFilter(),
              offered == "compact" ? "Compact (smaller file) (*.pdf)" : "Lossless (larger file) (*.pdf)");
    // The user takes the other one.
    const std::string other = offered == "compact" ? "lossless" : "compact";
    dialog->selectNameFilter(other == "compact" ? "Compact (smaller file) (*.pdf)" : "Lossless (larger file) (*.pdf)");
    auto* name_field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name_field, nullptr);
    const QString path = dir.filePath(QStringLiteral("letter.pdf"));
    name_field->setText(path);
    static_cast<QDialog*>(dialog)->accept();
    // The answer names the option whose filter was left selected, not the one offered.
    EXPECT_EQ(wait_answer(rx), "picked " + QFile::encodeName(path).toStdString() + " output=" + other);
  }
}

TEST_F(PortalTest, PortalsWithoutAFileChooserOrNoBusAtAllAlsoFallBack) {
  // With NoFileChooser a portal service is on the bus but has no file chooser, and the request
  // falls back to Qt's dialog.
  start_fake(FakePortal::Reply::NoFileChooser);
  {
    auto rx = save_request().send(*portal);
    QFileDialog* dialog = shown_dialog("Save scanned page");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    // The suggested name comes through as a preselected path ending in that name.
    EXPECT_TRUE(dialog->selectedFiles().front().endsWith("/Scanned page.png"));
    dialog->reject();
    // Rejecting the dialog answers 'cancelled'.
    EXPECT_EQ(wait_answer(rx), "cancelled");
  }
  {
    // An address with no bus behind it gives an unconnected connection, and a portal made on it
    // also falls back to Qt's dialog.
    auto nobus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(nobus.isConnected());
    auto without_bus = make_desktop_portal(nobus);
    auto rx = document_request().send(*without_bus);
    QFileDialog* dialog = shown_dialog("Choose a document to print");
    ASSERT_NE(dialog, nullptr);
    // A dialog closed by anything but the user still answers, once.
    delete dialog;
    // Deleting the dialog without accept or reject answers 'failed'.
    EXPECT_EQ(wait_answer(rx), "failed");
  }
}

// A root with nothing but a line of text, for the automation object.
class TextRoot final : public Widget {
 public:
  // The text shown is what the DescribeView reply is searched for below.
  TextRoot() : view_(body("still here")) {}
  std::string_view type_name() const override { return "test::TextRoot"; }
  bool update(UpdateContext&) override { return false; }
  std::vector<const Widget*> children() const override { return {view_.get()}; }
  std::vector<Widget*> children_mut() override { return {view_.get()}; }

 private:
  WidgetPtr view_;
};

// One automation call of 64 MiB to the program on the session bus: it is
// answered, the next call is answered, and the picker's answer still arrives.
TEST_F(PortalTest, AHugeAutomationCallLeavesTheBusAndThePickerWorking) {
  EventLoopHost host;
  host.set_root(std::make_unique<TextRoot>());
  // Serves the host's view over the session bus, published under the name and object path used by
  // the calls below.
  AutomationObject object(host);
  const QString name = QStringLiteral("org.vimo.hugecall");
  ASSERT_EQ(publish(QDBusConnection::sessionBus(), name, object), Publication::Published);
  start_fake();
  QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("huge-client"));
  const auto call = [&](const QString& method, const QVariantList& args) {
    auto m = QDBusMessage::createMethodCall(name, QStringLiteral("/org/vimo/hugecall"),
                                            QLatin1String(automation_interface), method);
    m.setArguments(args);
    // Async call with a 60 s timeout, plus a loop that runs until it finishes, so this process's
    // event loop keeps serving the bus while the test waits for its own object.
    QDBusPendingCall pending = client.asyncCall(m, 60000);
    run_until([&] { return pending.isFinished(); }, 60000);
    return pending.reply();
  };

  const QDBusMessage huge = call(QStringLiteral("InvokeAction"),
                                 {QStringLiteral("pagora"), QStringLiteral("refresh"), QString(64 << 20, 'x')});
  EXPECT_EQ(huge.errorName().toStdString(), "org.freedesktop.DBus.Error.LimitsExceeded");
  // A normal call right after still gets a reply, and it holds the root's text.
  const QDBusMessage next = call(QStringLiteral("DescribeView"), {});
  ASSERT_EQ(next.type(), QDBusMessage::ReplyMessage) << next.errorMessage().toStdString();
  EXPECT_TRUE(next.arguments().value(0).toString().contains(QStringLiteral("still here")));

  // The picker still works on the same bus after the oversized call.
  auto rx = document_request().send(*portal);
  ASSERT_TRUE(wait_calls(1));
  fake->respond(0, response(0, {QStringLiteral("file:///tmp/after.pdf")}));
  EXPECT_EQ(wait_answer(rx), "picked /tmp/after.pdf");

  // The client connection, name and object are removed so later tests in the run find the bus as
  // it was.
  QDBusConnection::disconnectFromBus(QStringLiteral("huge-client"));
  QDBusConnection::sessionBus().unregisterService(name);
  QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/org/vimo/hugecall"));
}

}  // namespace
}  // namespace vimo_ui::qt
