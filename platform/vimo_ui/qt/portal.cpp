// The XDG desktop portal's file chooser, spoken over QtDBus.
//
// A request is OpenFile or SaveFile on org.freedesktop.portal.Desktop. The
// call answers at once with the path of a Request object; the user's choice
// comes later as that object's Response signal (0 picked, with "uris";
// 1 cancelled; 2 ended otherwise). The caller picks the last part of that
// path itself (handle_token), so it can listen before calling and miss no
// answer, however fast the portal is.
//
// Where no portal is on the bus (or there is no bus) the request falls back
// to Qt's file dialog. One PickSession object carries a request from start
// to its single answer and then deletes itself; whatever arrives after that
// (a second Response, a late one) finds nobody listening.
#include "vimo_ui/qt/portal.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <QWidget>

#include "vimo_ui/file_uri.h"
#include "vimo_ui/qt/file_dialog.h"

namespace vimo_ui::qt::portal_wire {

// A filter on the wire: (name, [(0 glob | 1 MIME type, pattern)]).
struct FilterRule {
  uint kind = 0;
  QString pattern;
};
struct Filter {
  QString name;
  QList<FilterRule> rules;
};

inline QDBusArgument& operator<<(QDBusArgument& out, const FilterRule& rule) {
  out.beginStructure();
  out << rule.kind << rule.pattern;
  out.endStructure();
  return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, FilterRule& rule) {
  in.beginStructure();
  in >> rule.kind >> rule.pattern;
  in.endStructure();
  return in;
}
inline QDBusArgument& operator<<(QDBusArgument& out, const Filter& filter) {
  out.beginStructure();
  out << filter.name << filter.rules;
  out.endStructure();
  return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, Filter& filter) {
  in.beginStructure();
  in >> filter.name >> filter.rules;
  in.endStructure();
  return in;
}

// A choice on the wire: (id, label, [(option id, option label)], initial),
// and an answered one: (id, option id), the same shape as an option.
struct ChoiceOption {
  QString id;
  QString label;
};
struct Choice {
  QString id;
  QString label;
  QList<ChoiceOption> options;
  QString initial;
};

inline QDBusArgument& operator<<(QDBusArgument& out, const ChoiceOption& option) {
  out.beginStructure();
  out << option.id << option.label;
  out.endStructure();
  return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, ChoiceOption& option) {
  in.beginStructure();
  in >> option.id >> option.label;
  in.endStructure();
  return in;
}
inline QDBusArgument& operator<<(QDBusArgument& out, const Choice& choice) {
  out.beginStructure();
  out << choice.id << choice.label << choice.options << choice.initial;
  out.endStructure();
  return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, Choice& choice) {
  in.beginStructure();
  in >> choice.id >> choice.label >> choice.options >> choice.initial;
  in.endStructure();
  return in;
}

}  // namespace vimo_ui::qt::portal_wire

Q_DECLARE_METATYPE(vimo_ui::qt::portal_wire::FilterRule)
Q_DECLARE_METATYPE(vimo_ui::qt::portal_wire::Filter)
Q_DECLARE_METATYPE(vimo_ui::qt::portal_wire::ChoiceOption)
Q_DECLARE_METATYPE(vimo_ui::qt::portal_wire::Choice)

namespace vimo_ui::qt {

namespace {

using portal_wire::Choice;
using portal_wire::ChoiceOption;
using portal_wire::Filter;
using portal_wire::FilterRule;

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString object_path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString file_chooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString request_interface = QStringLiteral("org.freedesktop.portal.Request");

constexpr uint glob_rule = 0;
constexpr uint mime_rule = 1;

void register_wire_types() {
  static std::once_flag once;
  std::call_once(once, [] {
    qDBusRegisterMetaType<FilterRule>();
    qDBusRegisterMetaType<QList<FilterRule>>();
    qDBusRegisterMetaType<Filter>();
    qDBusRegisterMetaType<QList<Filter>>();
    qDBusRegisterMetaType<ChoiceOption>();
    qDBusRegisterMetaType<QList<ChoiceOption>>();
    qDBusRegisterMetaType<Choice>();
    qDBusRegisterMetaType<QList<Choice>>();
  });
}

// Errors that say nobody offers a file chooser here, as opposed to a
// portal that is present and failed.
bool means_no_portal(const QDBusError& error) {
  static const QStringList names = {
      QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
      QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
      QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
      QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
      QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
      QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
  };
  return names.contains(error.name()) || error.name().startsWith(QStringLiteral("org.freedesktop.DBus.Error.Spawn."));
}

// Unique within this process's connection, and only [A-Za-z0-9_] as an
// object path element must be.
QString next_token() {
  static std::atomic<unsigned> counter{0};
  return QStringLiteral("pagora_%1_%2").arg(++counter).arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
}

// Where the portal puts the Request object for `token`: the caller's unique
// name without its ':' and with '.' as '_'.
QString request_path(const QString& unique_name, const QString& token) {
  QString sender = unique_name;
  if (sender.startsWith(':')) sender.remove(0, 1);
  sender.replace('.', '_');
  return object_path + QStringLiteral("/request/") + sender + '/' + token;
}

// The portal shows its dialog over this window where it can name it.
QString parent_window_handle() {
  QWidget* window = program_window();
  if (!window || QGuiApplication::platformName() != QStringLiteral("xcb")) return {};
  return QStringLiteral("x11:") + QString::number(window->winId(), 16);
}

QList<Filter> wire_filters(const PickRequest& request) {
  QList<Filter> out;
  for (const auto& f : request.filters) {
    Filter filter{QString::fromStdString(f.name), {}};
    for (const auto& type : f.mimetypes) filter.rules.push_back({mime_rule, QString::fromStdString(type)});
    out.push_back(filter);
  }
  if (request.all_files) out.push_back({QStringLiteral("All files"), {{glob_rule, QStringLiteral("*")}}});
  return out;
}

QVariantMap call_options(const PickRequest& request, const QString& token) {
  QVariantMap options;
  options[QStringLiteral("handle_token")] = token;
  options[QStringLiteral("accept_label")] = QString::fromStdString(request.accept_label);
  options[QStringLiteral("modal")] = true;
  const QList<Filter> filters = wire_filters(request);
  if (!filters.isEmpty()) {
    options[QStringLiteral("filters")] = QVariant::fromValue(filters);
    options[QStringLiteral("current_filter")] = QVariant::fromValue(filters.front());
  }
  if (!request.choices.empty()) {
    QList<Choice> choices;
    for (const auto& c : request.choices) {
      Choice choice{
          QString::fromStdString(c.id), QString::fromStdString(c.label), {}, QString::fromStdString(c.selected)};
      for (const auto& [id, label] : c.options) {
        choice.options.push_back({QString::fromStdString(id), QString::fromStdString(label)});
      }
      choices.push_back(choice);
    }
    options[QStringLiteral("choices")] = QVariant::fromValue(choices);
  }
  if (request.kind == PickRequest::Kind::Open) {
    options[QStringLiteral("multiple")] = false;
  } else if (request.suggested_name) {
    options[QStringLiteral("current_name")] = QString::fromStdString(*request.suggested_name);
  }
  return options;
}

// A value of a Response: plain when Qt knew its type, a QDBusArgument when not.
template <class T>
std::optional<T> read_as(const QVariant& value, const char* signature) {
  if (value.metaType() == QMetaType::fromType<T>()) return value.value<T>();
  if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() == QLatin1String(signature)) return qdbus_cast<T>(argument);
  }
  return std::nullopt;
}

PickAnswer answer_from_response(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  if (args.size() != 2 || args[0].metaType() != QMetaType::fromType<uint>())
    return {PickAnswer::Failed{"the portal answered with signature '" + message.signature().toStdString() + "'"}};
  const uint code = args[0].toUInt();
  if (code == 1) return {PickAnswer::Cancelled{}};
  if (code != 0) return {PickAnswer::Failed{"the portal ended the request (" + std::to_string(code) + ")"}};
  const auto results = read_as<QVariantMap>(args[1], "a{sv}");
  if (!results) return {PickAnswer::Failed{"the portal's results are not a dictionary"}};
  const auto uris = read_as<QStringList>(results->value(QStringLiteral("uris")), "as");
  if (!uris || uris->isEmpty()) return {PickAnswer::Failed{"the portal picked no file"}};
  const std::string uri = uris->front().toStdString();
  auto path = local_path_from_uri(uri);
  if (!path) return {PickAnswer::Failed{"not a local file: " + uri}};
  PickAnswer::Picked picked{std::move(*path)};
  // A portal without choices, or one that leaves them out, answers none:
  // the caller keeps what it offered.
  if (const auto answered = read_as<QList<ChoiceOption>>(results->value(QStringLiteral("choices")), "a(ss)")) {
    for (const auto& choice : *answered)
      picked.choices.emplace_back(choice.id.toStdString(), choice.label.toStdString());
  }
  return {std::move(picked)};
}

class PickSession : public QObject {
  Q_OBJECT

 public:
  PickSession(QDBusConnection bus, PickRequest request, OneshotSender<PickAnswer> answer, QObject* parent)
      : QObject(parent), bus_(std::move(bus)), request_(std::move(request)), answer_(std::move(answer)) {
    setObjectName(QString::fromStdString(request_.thread_name));
  }

  ~PickSession() override {
    stop_listening();
    if (dialog_) dialog_->deleteLater();
    // An unanswered request's channel closes here, which reads as failed.
  }

  void start() {
    if (!bus_.isConnected()) {
      fall_back();
      return;
    }
    const QString token = next_token();
    if (!listen(request_path(bus_.baseService(), token))) return;
    // A portal that leaves the bus mid-request will never answer.
    auto* watcher = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    watcher_ = watcher;
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& old_owner, const QString&) {
              // A portal started by the call itself only gains an owner.
              if (!old_owner.isEmpty()) finish({PickAnswer::Failed{"the desktop portal left the bus"}});
            });

    QDBusMessage call = QDBusMessage::createMethodCall(
        service, object_path, file_chooser,
        request_.kind == PickRequest::Kind::Open ? QStringLiteral("OpenFile") : QStringLiteral("SaveFile"));
    call << parent_window_handle() << QString::fromStdString(request_.title) << call_options(request_, token);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
      done->deleteLater();
      on_handle(done->reply());
    });
  }

 private Q_SLOTS:
  void on_response(const QDBusMessage& message) { finish(answer_from_response(message)); }

 private:
  void on_handle(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) {
      const QDBusError error(reply);
      if (means_no_portal(error)) {
        fall_back();
      } else {
        finish({PickAnswer::Failed{(error.name() + QStringLiteral(": ") + error.message()).toStdString()}});
      }
      return;
    }
    const QVariantList args = reply.arguments();
    if (args.size() != 1 || args[0].metaType() != QMetaType::fromType<QDBusObjectPath>()) {
      finish({PickAnswer::Failed{"the portal answered no request handle"}});
      return;
    }
    // Portals older than handle_token choose the path themselves.
    const QString handle = args[0].value<QDBusObjectPath>().path();
    if (handle != listening_) listen(handle);
  }

  // False when it could not, which has already answered failed.
  bool listen(const QString& path) {
    stop_listening();
    if (!bus_.connect(service, path, request_interface, QStringLiteral("Response"), this,
                      SLOT(on_response(QDBusMessage)))) {
      finish({PickAnswer::Failed{"cannot listen for the portal's answer"}});
      return false;
    }
    listening_ = path;
    return true;
  }

  void stop_listening() {
    if (listening_.isEmpty()) return;
    bus_.disconnect(service, listening_, request_interface, QStringLiteral("Response"), this,
                    SLOT(on_response(QDBusMessage)));
    listening_.clear();
  }

  void fall_back() {
    stop_listening();
    delete watcher_.data();
    dialog_ = open_file_dialog(request_, program_window(), [this](PickAnswer answer) { finish(std::move(answer)); });
    // Closed by anything but the user (its window went away): still one answer.
    connect(dialog_, &QObject::destroyed, this, [this] { finish({PickAnswer::Failed{"the file dialog went away"}}); });
  }

  void finish(PickAnswer answer) {
    if (!answer_) return;
    std::move(*answer_).send(std::move(answer));
    answer_.reset();
    stop_listening();
    deleteLater();
  }

  QDBusConnection bus_;
  PickRequest request_;
  std::optional<OneshotSender<PickAnswer>> answer_;
  QString listening_;
  QPointer<QDBusServiceWatcher> watcher_;
  QPointer<QFileDialog> dialog_;
};

class DesktopPortal final : public Portal {
 public:
  explicit DesktopPortal(QDBusConnection bus) : bus_(std::move(bus)) { register_wire_types(); }

  OneshotReceiver<PickAnswer> pick(PickRequest request) override {
    auto [tx, rx] = oneshot<PickAnswer>();
    // Shared so the queued start stays copyable; dropped unsent, it closes the channel.
    auto sender = std::make_shared<std::optional<OneshotSender<PickAnswer>>>(std::move(tx));
    auto start = [this, sender, request = std::move(request)]() mutable {
      auto* session = new PickSession(bus_, std::move(request), std::move(**sender), &context_);
      sender->reset();
      session->start();
    };
    if (QThread::currentThread() == context_.thread()) {
      start();
    } else {
      QMetaObject::invokeMethod(&context_, std::move(start), Qt::QueuedConnection);
    }
    return std::move(rx);
  }

 private:
  QDBusConnection bus_;
  // Parent of every open request: they end with the portal, and their
  // channels close, which reads as failed.
  QObject context_;
};

}  // namespace

// A connection of the picker's own: its answers never wait behind the
// program's other traffic on the session bus (automation calls, however
// large or many).
std::shared_ptr<Portal> make_desktop_portal() {
  return make_desktop_portal(
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vimo-desktop-portal")));
}

std::shared_ptr<Portal> make_desktop_portal(QDBusConnection bus) {
  return std::make_shared<DesktopPortal>(std::move(bus));
}

}  // namespace vimo_ui::qt

#include "portal.moc"
