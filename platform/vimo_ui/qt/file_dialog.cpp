// The fallback file dialog: a QFileDialog filled from the picker request.
#include "vimo_ui/qt/file_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLayout>
#include <QMimeDatabase>
#include <QScreen>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>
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
  // The dialog has no place for a choice beside the name: the first choice's
  // options become name filters of their own, the one selected shown first.
  QStringList filters;
  std::vector<std::pair<QString, std::string>> choice_filters;  // filter, option id
  const PickChoice* choice = request.choices.empty() ? nullptr : &request.choices.front();
  QString selected_filter;
  if (choice) {
    QStringList patterns;
    for (const auto& p : choice->patterns) patterns.push_back(QString::fromStdString(p));
    if (patterns.isEmpty()) patterns.push_back(QStringLiteral("*"));
    for (const auto& [id, label] : choice->options) {
      const QString filter = QString::fromStdString(label) + QStringLiteral(" (") + patterns.join(' ') + ')';
      filters.push_back(filter);
      choice_filters.emplace_back(filter, id);
      if (id == choice->selected) selected_filter = filter;
    }
  }
  for (const auto& filter : request.filters) filters.push_back(name_filter(filter));
  if (request.all_files) filters.push_back(QStringLiteral("All files (*)"));
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
  if (!selected_filter.isEmpty()) dialog->selectNameFilter(selected_filter);

  QObject::connect(dialog, &QDialog::finished, dialog,
                   [dialog, done = std::move(done), choice_filters = std::move(choice_filters),
                    choice_id = choice ? choice->id : std::string()](int result) {
                     const QStringList chosen = dialog->selectedFiles();
                     if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.front().isEmpty()) {
                       // The file system's own encoding, not UTF-8 by assumption.
                       PickAnswer::Picked picked{QFile::encodeName(chosen.front()).toStdString()};
                       for (const auto& [filter, id] : choice_filters) {
                         if (filter == dialog->selectedNameFilter()) picked.choices.emplace_back(choice_id, id);
                       }
                       done(PickAnswer{std::move(picked)});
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
