#include "platform/qt/qt_save_panel.h"

#include <QFileDialog>
#include <QStringList>
#include <QTimer>

namespace kv {

std::optional<std::string> QtSavePanel::choose_save_path(const std::string& folder, const std::string& proposed_name) {
  QFileDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Save Screenshot"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::ReadOnly, false);  // the user may create folders
  dialog.setDirectory(QString::fromStdString(folder));
  dialog.selectFile(QString::fromStdString(proposed_name));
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
