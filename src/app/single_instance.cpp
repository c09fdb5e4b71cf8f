#include "app/single_instance.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace kv {
namespace {

constexpr char kReopen[] = "reopen\n";

QString socket_name() {
  QString display = qEnvironmentVariable("DISPLAY");
  display.replace(QLatin1Char('/'), QLatin1Char('_'));
  const QString base = QStringLiteral("kestrovin-%1-%2").arg(getuid()).arg(display);
  // In the user's runtime folder when there is one, so other users cannot
  // take or answer it.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? base : runtime + QLatin1Char('/') + base;
}

}  // namespace

SingleInstance::SingleInstance() : name_(socket_name()) {}
SingleInstance::~SingleInstance() = default;

bool SingleInstance::hand_over_to_running() {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(500)) return false;
  socket.write(kReopen);
  socket.waitForBytesWritten(500);
  socket.waitForReadyRead(500);  // the running instance answers once it has it
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::listen(std::function<void()> on_reopen) {
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name_)) {
    // Only a socket that nobody answers on is left over from an instance
    // that died; one that answers belongs to an instance that started
    // just now, and must be left alone.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(200)) return false;
    QLocalServer::removeServer(name_);
    if (!server_->listen(name_)) return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, on_reopen] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      QObject::connect(s, &QLocalSocket::readyRead, s, [s, on_reopen] {
        if (!s->readAll().contains("reopen")) return;
        s->write("ok\n");
        s->flush();
        on_reopen();
      });
    }
  });
  return true;
}

}  // namespace kv
