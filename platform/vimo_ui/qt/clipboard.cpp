// The clipboard through QClipboard, in its clipboard mode: on X11 the
// primary selection is what a middle click pastes, not what "copy" means.
#include "vimo_ui/qt/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>

namespace vimo_ui::qt {

namespace {

class QtClipboard final : public Clipboard {
 public:
  void copy(const std::string& text) override {
    auto set = [text = QString::fromStdString(text)] {
      if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text, QClipboard::Clipboard);
    };
    // QClipboard belongs to the user-interface thread.
    if (QThread::currentThread() == context_.thread()) {
      set();
    } else {
      QMetaObject::invokeMethod(&context_, set, Qt::QueuedConnection);
    }
  }

 private:
  QObject context_;  // queued copies die with the clipboard
};

}  // namespace

std::shared_ptr<Clipboard> make_clipboard() { return std::make_shared<QtClipboard>(); }

}  // namespace vimo_ui::qt
