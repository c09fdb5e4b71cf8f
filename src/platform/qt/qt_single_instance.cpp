#include "platform/qt/qt_single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include "platform/session_backend.h"

namespace kv {
namespace {

constexpr char kReopen[] = "reopen\n";
constexpr char kCapture[] = "capture\n";
constexpr char kAnswer[] = "ok\n";
// How long a later launch keeps asking an instance that holds the lock but
// does not answer yet (it may still be starting).
constexpr std::chrono::seconds kHandOverPatience{5};

// The socket's path, per user and display; the lock file is beside it.
QString socket_path() {
  const BackendChoice choice = session_backend_from_environment();
  QString display = QString::fromStdString(session_display_name(choice.backend.value_or(SessionBackend::x11)));
  display.replace(QLatin1Char('/'), QLatin1Char('_'));
  const QString base = QStringLiteral("kestrovin-%1-%2").arg(getuid()).arg(display);
  // In the user's runtime folder when there is one, so other users cannot
  // take or answer it.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + QLatin1Char('/') + base;
}

}  // namespace

SingleInstance::SingleInstance() : socket_name_(socket_path()), lock_path_(socket_name_ + QStringLiteral(".lock")) {}

SingleInstance::~SingleInstance() {
  server_.reset();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool SingleInstance::try_lock() {
  if (lock_fd_ < 0) {
    const QByteArray path = lock_path_.toLocal8Bit();
    // Never through a symbolic link; a folder in the lock's place locks as
    // well as a file. Not inherited by programs the application starts,
    // which would keep the lock after it quits.
    lock_fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_fd_ < 0 && errno == EISDIR) lock_fd_ = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Without a lock file nothing can decide: this launch runs.
    if (lock_fd_ < 0) return true;
  }
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return true;
  return errno != EWOULDBLOCK && errno != EINTR;
}

bool SingleInstance::hand_over(Request request) {
  QLocalSocket socket;
  socket.connectToServer(socket_name_);
  if (!socket.waitForConnected(200)) return false;
  socket.write(request == Request::capture ? kCapture : kReopen);
  socket.waitForBytesWritten(500);
  // Only the running instance's answer counts: a socket that accepts and
  // stays silent is not one of ours.
  QByteArray answer;
  while (!answer.contains('\n') && socket.waitForReadyRead(500)) answer += socket.readAll();
  socket.disconnectFromServer();
  return answer == kAnswer;
}

SingleInstance::Claim SingleInstance::claim(Request request) {
  const auto give_up = std::chrono::steady_clock::now() + kHandOverPatience;
  for (;;) {
    if (try_lock()) return Claim::ours;
    if (hand_over(request)) return Claim::handed_over;
    if (std::chrono::steady_clock::now() >= give_up) return Claim::unanswered;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool SingleInstance::listen(std::function<void()> on_reopen, std::function<void()> on_capture) {
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // This process holds the lock, so nothing at the socket's path belongs to
  // a running instance.
  QLocalServer::removeServer(socket_name_);
  if (!server_->listen(socket_name_)) {
    server_.reset();
    return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, on_reopen, on_capture] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      QObject::connect(s, &QLocalSocket::readyRead, s, [s, on_reopen, on_capture] {
        const QByteArray request = s->readAll();
        const bool capture = request.contains("capture");
        if (!capture && !request.contains("reopen")) return;
        s->write(kAnswer);
        s->flush();
        if (capture && on_capture)
          on_capture();
        else if (!capture)
          on_reopen();
      });
    }
  });
  return true;
}

}  // namespace kv
