// The automation object on a private session bus: publication, the answers
// to calls of any shape, and a describe sent right behind an invocation.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "qt_wait.h"
#include "vimo_ui/channel.h"
#include "vimo_ui/qt/automation_bus.h"
#include "vimo_ui/qt/host.h"
#include "vimo_ui/widgets.h"

namespace {

using namespace vimo_ui;

// Counts presses of its button; the count shows in the tree only after the
// update that takes the message.
class CounterRoot final : public Widget {
 public:
  // The first rebuild runs here, so the tree shows "count 0" before any update has run.
  CounterRoot() {
    auto [tx, rx] = channel<int>();
    tx_ = std::move(tx);
    rx_ = std::move(rx);
    rebuild();
  }
  std::string_view type_name() const override { return "test::CounterRoot"; }
  // Takes at most one message per call, adds it to the count and rebuilds the view; it returns
  // false when nothing was queued.
  bool update(UpdateContext&) override {
    auto take = rx_.try_take();
    if (!take.has_value()) return false;
    count_ += *take.value;
    rebuild();
    return true;
  }
  std::vector<const Widget*> children() const override { return {view_.get()}; }
  std::vector<Widget*> children_mut() override { return {view_.get()}; }

 private:
  // Replaces the whole view, so the button that was pressed is discarded and a new one with the
  // same id takes its place.
  void rebuild() {
    view_ = column(body("count " + std::to_string(count_)),
                   button(ButtonKind::Action, "test.add", "Add", [tx = tx_] { tx.send(1); }));
  }
  Sender<int> tx_;
  Receiver<int> rx_;
  int count_ = 0;
  WidgetPtr view_;
};

// The bus name and object path the test publishes under; TearDown unregisters both, so each test
// starts without them.
const QString name = QStringLiteral("org.vimo.bustest");
const QString path = QStringLiteral("/org/vimo/bustest");

struct AutomationBus : ::testing::Test {
  qt::EventLoopHost host;
  std::unique_ptr<qt::AutomationObject> object;
  // A separate connection named "client", so calls travel over the bus to the published object
  // instead of staying inside the service's own connection.
  QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));

  void SetUp() override {
    // Only a session bus can host the object; the message says how to provide one.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    host.set_root(std::make_unique<CounterRoot>());
    object = std::make_unique<qt::AutomationObject>(host);
    ASSERT_EQ(qt::publish(QDBusConnection::sessionBus(), name, *object), qt::Publication::Published);
  }
  void TearDown() override {
    QDBusConnection::sessionBus().unregisterService(name);
    QDBusConnection::sessionBus().unregisterObject(path);
  }
  // Asynchronous, so several calls can be on the wire before any of them is answered.
  QDBusPendingCall send(const QString& interface, const QString& method, const QVariantList& args = {}) {
    auto m = QDBusMessage::createMethodCall(name, path, interface, method);
    m.setArguments(args);
    return client.asyncCall(m);
  }
  // Pumps the event loop until the reply arrives; a timeout is recorded as a failure and the reply
  // is still returned.
  QDBusMessage wait(QDBusPendingCall call) {
    EXPECT_TRUE(run_until([&] { return call.isFinished(); }));
    return call.reply();
  }
  // A reply that is an error, or that does not carry exactly one argument, becomes "error "
  // followed by the D-Bus error name.
  std::string text(QDBusPendingCall call) {
    const auto reply = wait(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
      return "error " + reply.errorName().toStdString();
    return reply.arguments().front().toString().toStdString();
  }
};

TEST_F(AutomationBus, ADescribeSentRightBehindAnInvocationSeesItsEffect) {
  const QString automation = QLatin1String(qt::automation_interface);
  // Both calls are on the wire before the first is answered.
  auto invoked = send(automation, QStringLiteral("InvokeAction"),
                      {QStringLiteral("vimo.control:test.add"), QStringLiteral("invoke"), QString()});
  auto described = send(automation, QStringLiteral("DescribeView"));
  // The describe sent right behind the invocation already sees count 1, so the update that took
  // the message ran before the describe was answered.
  EXPECT_EQ(text(invoked), R"({"result":"handled"})");
  EXPECT_NE(text(described).find("count 1"), std::string::npos);

  // The execution kind travels as a single byte, here 1.
  auto again =
      send(automation, QStringLiteral("InvokeOperation"),
           {QVariant::fromValue(uchar{1}), QStringLiteral("vimo.ui.control.invoke"), QStringLiteral("\"test.add\"")});
  described = send(automation, QStringLiteral("DescribeView"));
  EXPECT_EQ(text(again), R"({"result":"handled"})");
  EXPECT_NE(text(described).find("count 2"), std::string::npos);

  // Only the button is a resource: CounterRoot offers none of its own, and body text is not a
  // control.
  const auto list = nlohmann::json::parse(text(send(automation, QStringLiteral("ListResources"))));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], "vimo.control:test.add");
}

TEST_F(AutomationBus, CallsOfTheWrongShapeGetErrorsAndTheObjectKeepsAnswering) {
  const QString automation = QLatin1String(qt::automation_interface);
  const QString application = QLatin1String(qt::application_interface);
  struct Case {
    QString interface, method;
    QVariantList args;
    std::string expected;
  };
  // Wrong argument counts give InvalidArgs; an unknown method and an unknown interface both give
  // UnknownInterface; a well-formed call with a bad kind or bad JSON gets an answer object; an
  // argument of (4 << 20) + 1 bytes, one byte over 4 MiB, gives LimitsExceeded.
  const std::vector<Case> cases = {
      {automation,
       QStringLiteral("InvokeOperation"),
       {1, QStringLiteral("x")},
       "error org.freedesktop.DBus.Error.InvalidArgs"},
      {automation,
       QStringLiteral("InvokeAction"),
       {QStringLiteral("a")},
       "error org.freedesktop.DBus.Error.InvalidArgs"},
      {automation,
       QStringLiteral("DescribeView"),
       {QStringLiteral("extra")},
       "error org.freedesktop.DBus.Error.InvalidArgs"},
      {automation, QStringLiteral("NoSuchMethod"), {}, "error org.freedesktop.DBus.Error.UnknownInterface"},
      {QStringLiteral("org.example.Other"),
       QStringLiteral("ListResources"),
       {},
       "error org.freedesktop.DBus.Error.UnknownInterface"},
      {automation,
       QStringLiteral("InvokeOperation"),
       {QVariant::fromValue(uchar{0}), QStringLiteral("vimo.ui.control.invoke"), QStringLiteral("\"test.add\"")},
       R"({"result":"not-handled"})"},
      {automation,
       QStringLiteral("InvokeOperation"),
       {QVariant::fromValue(uchar{1}), QStringLiteral("vimo.ui.control.invoke"), QString(20000, '[')},
       R"({"result":"failed","error":"invalid control invocation: expected a JSON string, found array"})"},
      {automation,
       QStringLiteral("InvokeAction"),
       {QStringLiteral("vimo.control:test.add"), QStringLiteral("invoke"), QString((4 << 20) + 1, ' ')},
       "error org.freedesktop.DBus.Error.LimitsExceeded"},
      {application,
       QStringLiteral("Open"),
       {QStringList{}, QVariantMap{}},
       "error org.freedesktop.DBus.Error.NotSupported"},
      {application,
       QStringLiteral("ActivateAction"),
       {QStringLiteral("nope"), QVariantList{}, QVariantMap{}},
       "error org.freedesktop.DBus.Error.InvalidArgs"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text(send(c.interface, c.method, c.args)), c.expected) << c.method.toStdString();
  // After all these errors the object still answers, and "count 0" shows that none of the calls
  // pressed the button.
  EXPECT_EQ(wait(send(application, QStringLiteral("Activate"), {QVariantMap{}})).type(), QDBusMessage::ReplyMessage);
  EXPECT_NE(text(send(automation, QStringLiteral("DescribeView"))).find("count 0"), std::string::npos);
}

TEST_F(AutomationBus, ASecondPublisherFindsTheNameTakenAndCanAskTheOwner) {
  // The fixture's publication is visible from the client connection.
  EXPECT_TRUE(qt::is_published(client, name));
  qt::AutomationObject second(host);
  auto other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
  // Publishing the same name on another connection reports Taken instead of replacing the owner.
  EXPECT_EQ(qt::publish(other, name, second), qt::Publication::Taken);
  // Answered on this thread while the caller blocks: run it from another one.
  QString problem = QStringLiteral("not run");
  std::atomic<bool> asked = false;
  // activate_published blocks its own thread until the owner, served on this thread, replies, so
  // the call runs elsewhere while run_until keeps this loop running.
  std::thread asker([&] {
    problem = qt::activate_published(other, name);
    asked = true;
  });
  EXPECT_TRUE(run_until([&] { return asked.load(); }));
  asker.join();
  // An empty string means the owner was reached without a problem.
  EXPECT_EQ(problem, QString());
  QDBusConnection::disconnectFromBus(QStringLiteral("second"));
  // A name that nobody owns is reported as not published.
  EXPECT_FALSE(qt::is_published(client, QStringLiteral("org.vimo.nobody")));
}

}  // namespace
