/*
 * Shows a window inside a local event loop that ends when the window hides or is destroyed, and
 * creates the program's one QApplication from the command line that start_application saved. If
 * start_application has not run first, QApplication gets an empty command line instead.
 */
#include "platform/window_loop.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include "platform/controls.h"
#include "platform/processes.h"

namespace platform {
namespace {

// Ends a local loop when the watched window is closed.
class CloseWatcher : public QObject {
 public:
  explicit CloseWatcher(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && event->isAccepted()) loop_.quit();
    if (event->type() == QEvent::Hide && watched->isWidgetType() &&
        !static_cast<QWidget*>(watched)->isVisible())
      loop_.quit();
    return false;
  }

 private:
  QEventLoop& loop_;
};

}  // namespace

void run_until_closed(QWidget* w) {
  if (!w) return;
  QPointer<QWidget> guard(w);
  QEventLoop loop;
  CloseWatcher watcher(loop);
  w->installEventFilter(&watcher);
  QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
  w->show();
  // Showing can close or destroy the window at once; the loop then never starts, because nothing
  // would be left to quit it.
  if (guard && guard->isVisible()) loop.exec();
  if (guard) guard->removeEventFilter(&watcher);
}

namespace {
// QApplication keeps a reference to argc, so it must point to storage that outlives the
// application.
int* saved_argc = nullptr;
char** saved_argv = nullptr;
int no_argc = 0;
}  // namespace

void start_application(int& argc, char** argv) {
  set_command_line(argc, argv);
  saved_argc = &argc;
  saved_argv = argv;
}

void ensure_application() {
  if (QApplication::instance()) return;
  // Deliberately leaked: lives until the process ends, like the programs' own globals.
  auto* app = saved_argc ? new QApplication(*saved_argc, saved_argv) : new QApplication(no_argc, nullptr);
  // Closing the last window must not end the application, so that the start-up routine goes on
  // after run_until_closed.
  app->setQuitOnLastWindowClosed(false);
  install_font_substitutions();
}

}  // namespace platform
