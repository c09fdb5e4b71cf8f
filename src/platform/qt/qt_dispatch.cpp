/*
 * Provides posting to the main loop or the thread pool, a monotonic clock, and timers on Qt. Each
 * timer is a QTimer owned by the application and wrapped in a QtTimer handle. A one-shot timer
 * deletes itself after firing, and the handle's QPointer then reads as null.
 */
#include "platform/qt/qt_dispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <cmath>

namespace kv {

void QtDispatch::post_main(std::function<void()> fn) {
  // A queued call always waits for the event loop, even from the main thread, so fn never runs
  // inside its caller.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void QtDispatch::post_background(std::function<void()> fn) { QThreadPool::globalInstance()->start(std::move(fn)); }

bool QtDispatch::is_main_thread() const {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

double SteadyClock::now() const {
  using namespace std::chrono;
  // Seconds from an unspecified start; only differences between readings mean anything.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {

class QtTimer : public Timer {
 public:
  explicit QtTimer(QTimer* t) : timer_(t) {}
  ~QtTimer() override = default;
  void invalidate() override {
    if (timer_) {
      timer_->stop();
      timer_->deleteLater();
    }
    timer_ = nullptr;
  }
  // After a one-shot timer fires it is inactive, and later deleted, so the handle reports false.
  bool is_valid() const override { return timer_ && timer_->isActive(); }

 private:
  QPointer<QTimer> timer_;
};

std::shared_ptr<Timer> schedule(double seconds, bool repeating, std::function<void()> fn) {
  auto* t = new QTimer(QCoreApplication::instance());
  t->setTimerType(Qt::PreciseTimer);
  t->setSingleShot(!repeating);
  // A negative delay becomes 0. Example: 0.0155 s is 15.5 ms, which rounds to 16 ms.
  t->setInterval(std::chrono::milliseconds(static_cast<long long>(std::llround(std::max(0.0, seconds) * 1000))));
  QObject::connect(t, &QTimer::timeout, t, [t, repeating, fn = std::move(fn)] {
    // The deletion is deferred, so t stays alive while fn runs, even if fn invalidates its own
    // handle.
    if (!repeating) t->deleteLater();
    fn();
  });
  t->start();
  return std::make_shared<QtTimer>(t);
}

}  // namespace

std::shared_ptr<Timer> QtTimers::schedule_once(double seconds, std::function<void()> fn) {
  return schedule(seconds, false, std::move(fn));
}

std::shared_ptr<Timer> QtTimers::schedule_repeating(double seconds, std::function<void()> fn) {
  return schedule(seconds, true, std::move(fn));
}

}  // namespace kv
