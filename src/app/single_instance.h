// Kestrovin runs once per user session (X display): a second launch hands
// over to the running one and exits.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace kv {

class SingleInstance {
 public:
  // The name is per user and display.
  SingleInstance();
  ~SingleInstance();
  // True when another instance answered and was asked to reopen.
  bool hand_over_to_running();
  // Starts listening; `on_reopen` runs on the main thread for each later
  // launch. False when the name cannot be taken, also when another
  // instance took it first.
  bool listen(std::function<void()> on_reopen);

 private:
  QString name_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace kv
