// A desktop portal for tests, on its own connection to the session bus. Its
// file chooser takes OpenFile and SaveFile, records each call and answers
// only when the test says so, the way the real one waits for its user. Its
// settings hold the appearance's colour scheme, which the test may change.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace testing_portal {

inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");

// One answered choice on the wire, (ss).
struct AnsweredChoice {
  QString id;
  QString option;
};
inline QDBusArgument& operator<<(QDBusArgument& out, const AnsweredChoice& c) {
  out.beginStructure();
  out << c.id << c.option;
  out.endStructure();
  return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, AnsweredChoice& c) {
  in.beginStructure();
  in >> c.id >> c.option;
  in.endStructure();
  return in;
}

class FakePortal final : public QDBusVirtualObject {
 public:
  // How it answers the call itself.
  enum class Reply {
    Handle,         // the Request path made from the caller's handle_token
    OwnHandle,      // a path of its own, as portals older than handle_token do
    Failure,        // an error reply
    NoFileChooser,  // a portal without this interface
  };

  struct Call {
    QString method;
    QString parent_window;
    QString title;
    QVariantMap options;  // "filters" and "current_filter" rendered as text
    QString request_path;
  };

  explicit FakePortal(Reply reply = Reply::Handle);
  ~FakePortal() override;

  // Registers the object, then the name; false when the bus said no.
  bool start();
  std::vector<Call> calls() const;
  // Emits the Request's Response with these arguments (normally a uint and
  // a dictionary) on the path answered to call `index`.
  void respond(std::size_t index, const QVariantList& arguments);
  // The "choices" of a Response's results: (choice id, option id) pairs.
  static QVariant choices_answer(const std::vector<std::pair<QString, QString>>& choices);
  // Drops its connection, as a portal that crashes or quits does.
  void leave();

  // The appearance's color-scheme as Read and ReadOne answer it; nullopt:
  // the setting is not there. Setting it announces nothing.
  void set_color_scheme(std::optional<uint> value);
  // Stores the value and announces it with SettingChanged.
  void change_color_scheme(uint value);
  // Announces another setting's change, which a follower of the colour
  // scheme must ignore.
  void change_other_setting(const QString& group, const QString& key, uint value);
  // Portals before version 2 of the settings interface have Read only.
  void set_read_one_supported(bool supported) { read_one_ = supported; }
  // How many Read and ReadOne calls arrived.
  int settings_reads() const;

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  Reply reply_;
  QString connection_name_;
  bool on_bus_ = false;
  mutable std::mutex mutex_;  // calls arrive on QtDBus's own thread
  std::vector<Call> calls_;
  std::optional<uint> color_scheme_;
  bool read_one_ = true;
  int settings_reads_ = 0;

  bool handle_settings(const QDBusMessage& message, const QDBusConnection& connection);
};

}  // namespace testing_portal

Q_DECLARE_METATYPE(testing_portal::AnsweredChoice)
