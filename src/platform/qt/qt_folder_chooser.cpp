/*
 * Shows a modal Qt directory picker that opens at a given folder and lets the user create folders.
 * Returns the chosen path, or nothing when cancelled.
 */
#include "platform/qt/qt_folder_chooser.h"

#include <QFileDialog>
#include <QStringList>

namespace kv {

std::optional<std::string> QtFolderChooser::choose_folder(const std::string& start_folder) {
  QFileDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Choose a Save Folder"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setOption(QFileDialog::ReadOnly, false);  // the user may create folders
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDirectory(QString::fromStdString(start_folder));
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  // exec blocks in its own event loop until the dialog closes; any result but Accepted yields
  // nothing.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return chosen.front().toStdString();
}

}  // namespace kv
