// The fallback file dialog: a QFileDialog filled from the picker request.
#include "vimo_ui/qt/file_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLayout>
#include <QMimeDatabase>
#include <QScreen>
#include <QStringList>

#include "vimo_ui/qt/parts.h"

namespace vimo_ui::qt {

namespace {

// "Documents and images (*.pdf *.png ...)": the dialog filters by name
// patterns, so each MIME type contributes the patterns of its names.
QString name_filter(const FileFilter& filter) {
  QMimeDatabase mime;
  QStringList patterns;
  for (const auto& type : filter.mimetypes) {
    const QMimeType known = mime.mimeTypeForName(QString::fromStdString(type));
    for (const QString& pattern : known.globPatterns()) {
      if (!patterns.contains(pattern)) patterns.push_back(pattern);
    }
  }
  if (patterns.isEmpty()) patterns.push_back(QStringLiteral("*"));
  return QString::fromStdString(filter.name) + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
}

// Never larger than the screen it opens on, frame included: on a narrow
// screen the dialog's lists get narrower instead of running off its edge.
void fit_to_screen(QFileDialog* dialog, const QWidget* parent) {
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize room = screen->availableGeometry().size() - typical_frame;
  if (room.isEmpty()) return;
  if (dialog->layout()) dialog->layout()->setSizeConstraint(QLayout::SetNoConstraint);
  dialog->setMinimumSize(dialog->minimumSizeHint().boundedTo(room));
  dialog->setMaximumSize(room);
  dialog->resize(dialog->sizeHint().boundedTo(room));
}

}  // namespace

QFileDialog* open_file_dialog(const PickRequest& request, QWidget* parent, std::function<void(PickAnswer)> done) {
  auto* dialog = new QFileDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QString::fromStdString(request.title));
  dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.accept_label));
  if (request.kind == PickRequest::Kind::Open) {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (request.suggested_name) dialog->selectFile(QString::fromStdString(*request.suggested_name));
  }
  QStringList filters;
  for (const auto& filter : request.filters) filters.push_back(name_filter(filter));
  if (request.all_files) filters.push_back(QStringLiteral("All files (*)"));
  if (!filters.isEmpty()) dialog->setNameFilters(filters);

  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
    const QStringList chosen = dialog->selectedFiles();
    if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.front().isEmpty()) {
      // The file system's own encoding, not UTF-8 by assumption.
      done(PickAnswer{PickAnswer::Picked{QFile::encodeName(chosen.front()).toStdString()}});
    } else {
      done(PickAnswer{PickAnswer::Cancelled{}});
    }
  });
  fit_to_screen(dialog, parent);
  dialog->open();
  return dialog;
}

QWidget* program_window() {
  QWidget* active = QApplication::activeWindow();
  if (active && !qobject_cast<QDialog*>(active)) return active;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->isWindow() && !qobject_cast<QDialog*>(w)) return w;
  }
  return nullptr;
}

}  // namespace vimo_ui::qt
