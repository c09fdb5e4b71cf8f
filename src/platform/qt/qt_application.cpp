#include "platform/qt/qt_application.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

#include "platform/qt/viewfinder_icon.h"
#include "platform/xdg/xdg_open.h"

namespace kv {

void QtApplication::activate() {
  // Windows of an accessory application take the keyboard on their own.
}

void QtApplication::terminate() {
  // Not quit(): it first asks every window to close and gives up when one
  // refuses, and panels leave closing to the program. exit() ends every
  // running event loop, a modal dialog's too, so the application quits from
  // any state; app_main closes what is still open.
  QCoreApplication::exit(0);
}

void QtApplication::order_front_about_panel() {
  auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Kestrovin"),
                              QStringLiteral("<b>Kestrovin</b> %1").arg(QCoreApplication::applicationVersion()));
  box->setInformativeText(QStringLiteral(
      "A screenshot utility for the status bar: freeze every display, pick a window or an area, annotate it, "
      "then copy, save, pin or read its text."));
  box->setIconPixmap(viewfinder_icon().pixmap(64, 64));
  box->setAttribute(Qt::WA_DeleteOnClose);
  // A message box is application-modal unless told otherwise; the About
  // panel blocks nothing (the tray menu, the shortcut).
  box->setWindowModality(Qt::NonModal);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  box->show();
  box->raise();
  box->activateWindow();
}

void QtApplication::open_url(const std::string& url, std::function<void(const std::string& reason)> on_failure) {
  // Not owned by anything: a process that outlives the program (xdg-open
  // can wait for the program it started) is left running, not killed.
  auto* process = new QProcess;
  // Its messages go where the program's own go.
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->setStandardInputFile(QProcess::nullDevice());
  auto fail = [on_failure](const std::string& reason) {
    if (on_failure) on_failure(reason);
  };
  QObject::connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    fail(xdg_open_start_failure_reason(process->errorString().toStdString()));
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::finished, process,
                   [process, fail](int exit_code, QProcess::ExitStatus status) {
                     if (status == QProcess::CrashExit)
                       fail(std::string(kXdgOpen) + " was ended by a signal");
                     else if (exit_code != 0)
                       fail(xdg_open_failure_reason(exit_code));
                     process->deleteLater();
                   });
  process->start(QString::fromLatin1(kXdgOpen), {QString::fromStdString(url)});
}

void QtApplication::set_cursor(CursorKind cursor) {
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (cursor) {
    case CursorKind::Arrow:
      while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
      return;
    case CursorKind::Crosshair: shape = Qt::CrossCursor; break;
    case CursorKind::OpenHand: shape = Qt::OpenHandCursor; break;
    case CursorKind::ClosedHand: shape = Qt::ClosedHandCursor; break;
    case CursorKind::IBeam: shape = Qt::IBeamCursor; break;
    case CursorKind::ResizeUpDown: shape = Qt::SizeVerCursor; break;
    case CursorKind::ResizeLeftRight: shape = Qt::SizeHorCursor; break;
    case CursorKind::ResizeDiagonalNWSE: shape = Qt::SizeFDiagCursor; break;
    case CursorKind::ResizeDiagonalNESW: shape = Qt::SizeBDiagCursor; break;
  }
  if (QGuiApplication::overrideCursor())
    QGuiApplication::changeOverrideCursor(QCursor(shape));
  else
    QGuiApplication::setOverrideCursor(QCursor(shape));
}

int QtAlerts::run_modal(const std::string& message, const std::string& informative,
                        const std::vector<std::string>& buttons) {
  QMessageBox box;
  box.setWindowTitle(QStringLiteral("Kestrovin"));
  box.setText(QString::fromStdString(message));
  box.setInformativeText(QString::fromStdString(informative));
  std::vector<QPushButton*> made;
  for (const std::string& b : buttons)
    made.push_back(box.addButton(QString::fromStdString(b), made.empty() ? QMessageBox::AcceptRole
                                                                         : QMessageBox::RejectRole));
  if (!made.empty()) box.setDefaultButton(made.front());
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
  for (size_t i = 0; i < made.size(); ++i)
    if (box.clickedButton() == made[i]) return kAlertFirstButton + static_cast<int>(i);
  return 0;
}

}  // namespace kv
