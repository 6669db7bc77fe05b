#include "platform/ui/busy.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>

#include <thread>

namespace platform {

namespace {

// Close requests of the window system are no input events: the nested loop would deliver them.
// (Nothing else closes a window while the work runs: the program's own code waits for it.)
class RefuseClose : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

bool run_busy(const std::function<bool()>& work) {
  if (!qApp) return work();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The cursor and whatever the handler changed before are shown at once.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->repaint();
  RefuseClose refuse_close;
  qApp->installEventFilter(&refuse_close);
  QEventLoop loop;
  bool result = false;
  std::thread worker([&] {
    result = work();
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Paint and other window-system events only; user input stays queued for later.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  qApp->removeEventFilter(&refuse_close);
  QApplication::restoreOverrideCursor();
  return result;
}

}  // namespace platform
