#include "platform/ui/window_loop.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include "platform/ui/controls.h"
#include "platform/core/processes.h"

namespace platform {
namespace {

// Ends a local loop when the watched window has closed: once it is hidden (or gone). A close
// request alone says nothing yet: the filter sees it before the window's handler, which may refuse
// it, or hold it while a message box is up and close only after the box.
class CloseWatcher : public QObject {
 public:
  explicit CloseWatcher(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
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
  if (guard && guard->isVisible()) loop.exec();
  if (guard) guard->removeEventFilter(&watcher);
}

namespace {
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
  app->setQuitOnLastWindowClosed(false);
  install_font_substitutions();
  // Without the translation installed the programs run with Qt's English button texts.
  (void)install_translations();
}

bool install_translations() {
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  // Kept by the application; one per application even when a test asks again.
  static QPointer<QTranslator> installed;
  if (installed && installed->parent() == app) return true;
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  auto* translator = new QTranslator(app);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  installed = translator;
  return true;
}

}  // namespace platform
