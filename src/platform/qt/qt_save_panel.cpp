#include "platform/qt/qt_save_panel.h"

#include <QFileDialog>
#include <QStringList>
#include <QTimer>

namespace kv {
namespace {

// The file types offered, each with the extension a name gets for it first.
struct FileType {
  QString filter, extension;
};
const FileType kFileTypes[] = {
    {QStringLiteral("PNG image (*.png)"), QStringLiteral("png")},
    {QStringLiteral("JPEG image (*.jpg *.jpeg)"), QStringLiteral("jpg")},
};

const FileType& file_type_of(const QString& name) {
  const QString lower = name.toLower();
  return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")) ? kFileTypes[1]
                                                                                          : kFileTypes[0];
}

}  // namespace

std::optional<std::string> QtSavePanel::choose_save_path(const std::string& folder, const std::string& proposed_name) {
  QFileDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Save Screenshot"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt's own dialog everywhere: it is the one that gives the name the
  // extension of a newly chosen file type, and takes the keyboard as below.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ReadOnly, false);  // the user may create folders
  QStringList filters;
  for (const FileType& t : kFileTypes) filters << t.filter;
  dialog.setNameFilters(filters);
  const QString name = QString::fromStdString(proposed_name);
  const FileType& type = file_type_of(name);
  dialog.selectNameFilter(type.filter);
  // A name typed without an extension gets the chosen type's.
  dialog.setDefaultSuffix(type.extension);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    for (const FileType& t : kFileTypes)
      if (t.filter == filter) dialog.setDefaultSuffix(t.extension);
  });
  dialog.setDirectory(QString::fromStdString(folder));
  dialog.selectFile(name);
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  dialog.setWindowModality(Qt::ApplicationModal);
  // A tray application has no window in front: bring the dialog forward
  // with the keyboard once it shows.
  QTimer::singleShot(0, &dialog, [&dialog] {
    dialog.raise();
    dialog.activateWindow();
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return chosen.front().toStdString();
}

}  // namespace kv
