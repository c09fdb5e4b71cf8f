// Acting on a modal dialog from inside its own loop, for tests of dialogs
// that run modally.
#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

namespace kv::testing {

// Runs `fn` on the dialog of type D once it is the active modal widget;
// polls every 10 ms from `app`'s event loop.
template <typename D>
void when_modal_up(QApplication& app, std::function<void(D*)> fn) {
  auto* timer = new QTimer(&app);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, fn] {
    if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      fn(d);
    }
  });
  timer->start(10);
}

}  // namespace kv::testing
