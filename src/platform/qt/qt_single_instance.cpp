#include "platform/qt/qt_single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>

#include "base/text.h"
#include "platform/session_backend.h"

namespace kv {
namespace {

constexpr char kReopen[] = "reopen\n";
constexpr char kCapture[] = "capture\n";
constexpr char kAnswer[] = "ok\n";
// How long a later launch keeps asking an instance that holds the lock but
// does not answer yet (it may still be starting).
constexpr std::chrono::seconds kHandOverPatience{5};

}  // namespace

SingleInstance::SingleInstance() : folder_(open_runtime_folder()) {
  socket_name_ = QString::fromStdString(join_path(folder_.path, single_instance_name()));
}

SingleInstance::~SingleInstance() {
  server_.reset();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool SingleInstance::try_lock() {
  // Without a lock file nothing can decide: this launch runs.
  if (lock_fd_ < 0) return true;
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
  problem_ = folder_.problem;
  if (problem_.empty() && lock_fd_ < 0) {
    LockFile lock = open_lock_file(folder_, single_instance_name() + ".lock");
    problem_ = std::move(lock.problem);
    lock_fd_ = lock.fd;
  }
  if (!problem_.empty()) return Claim::refused;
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
