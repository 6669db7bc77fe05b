// Windows: the window class, showing, modality, closing, topmost windows and the tray icon.
#include "platform/ui/controls.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <utility>

#include "platform/ui/control_events.h"
#include "platform/ui/messages.h"

namespace platform {

using detail::call;

// ---- windows -------------------------------------------------------------------------------------------

namespace {

QSet<const QWidget*>& live_windows() {
  static QSet<const QWidget*> set;
  return set;
}

QHash<const QWidget*, QEventLoop*>& modal_loops() {
  static QHash<const QWidget*, QEventLoop*> loops;
  return loops;
}

void register_window(QWidget* w) {
  if (live_windows().contains(w)) return;
  live_windows().insert(w);
  QObject::connect(w, &QObject::destroyed, [w] {
    live_windows().remove(w);
    if (QEventLoop* loop = modal_loops().value(w)) loop->quit();
  });
}

// For plain widgets shown through show_window: a close request destroys them.
class CloseToDestroy : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
      destroy_window(static_cast<QWidget*>(watched));
      return true;
    }
    return false;
  }
};

// Calls `then` once, when `window` has been exposed for the first time; then goes.
class WhenExposed : public QObject {
 public:
  WhenExposed(QWindow* window, std::function<void()> then) : QObject(window), then_(std::move(then)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && then_) {
      watched->removeEventFilter(this);
      std::exchange(then_, nullptr)();
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> then_;
};

}  // namespace

Window::Window(QWidget* parent) : QMainWindow(parent) {
  install_font_substitutions();
  setAttribute(Qt::WA_DeleteOnClose, false);
  client_ = new QWidget(this);
  setCentralWidget(client_);
  register_window(this);
}

Window::~Window() { live_windows().remove(this); }

bool close_waits_for_message_box(QWidget* window) {
  if (!window || !message_box_open()) return false;
  // Modal boxes do not block assistive technology: a close can reach the window whose handler is
  // still waiting for its box. It is asked again once the box has been answered.
  QPointer<QWidget> w(window);
  after_message_boxes(window, [w] {
    if (w) w->close();
  });
  return true;
}

void Window::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (!window_exists(this)) {
    event->accept();
    return;
  }
  if (close_waits_for_message_box(this)) return;
  if (on_close_requested) {
    auto h = on_close_requested;
    h();
  } else {
    destroy_window(this);
  }
}

void Window::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (created_ && on_moved) call(on_moved);
}

void Window::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (created_ && on_resized) call(on_resized);
}

void Window::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_once_) return;
  shown_once_ = true;
  QPointer<Window> self(this);
  const auto first_shown = [self] {
    QTimer::singleShot(0, self, [self] {
      if (self && window_exists(self)) call(self->on_first_shown);
    });
  };
  // The show event comes before the window is on screen. A handler that works without returning
  // to the event loop would repaint a window that is not there yet, and on a real display nothing
  // of it would be seen: wait for its first exposure (which paints it) and start after that.
  QWindow* handle = windowHandle();
  if (!handle || handle->isExposed())
    first_shown();
  else
    new WhenExposed(handle, first_shown);
}

bool show_window(QWidget* w, bool modal, QWidget* parent) {
  install_font_substitutions();
  if (!w) return false;
  auto* win = qobject_cast<Window*>(w);
  if (!win) {
    if (!live_windows().contains(w)) {
      register_window(w);
      w->installEventFilter(new CloseToDestroy(w));
    }
  } else if (!window_exists(w)) {
    return false;  // destroyed already
  }
  if (parent && w->parentWidget() != parent) w->setParent(parent, w->windowFlags() | Qt::Window);
  QPointer<QWidget> guard(w);
  if (win && !win->created_) {
    win->created_ = true;
    call(win->on_created);
    if (!guard || !window_exists(w)) return false;
  }
  if (modal) w->setWindowModality(Qt::ApplicationModal);
  w->show();
  if (!modal) return true;
  if (!window_exists(w)) return true;
  QEventLoop loop;
  modal_loops().insert(w, &loop);
  loop.exec();
  modal_loops().remove(w);
  return true;
}

void destroy_window(QWidget* w) {
  if (!w || !live_windows().contains(w)) return;
  if (message_box_open()) {
    // The running box belongs to a window (and its handler runs on one): nothing goes under it.
    QPointer<QWidget> later(w);
    after_message_boxes(w, [later] { destroy_window(later); });
    return;
  }
  live_windows().remove(w);
  if (auto* win = qobject_cast<Window*>(w); win && win->tray_) win->tray_->hide();
  w->hide();
  if (QEventLoop* loop = modal_loops().value(w)) loop->quit();
  w->deleteLater();
}

bool window_exists(const QWidget* w) { return w && live_windows().contains(w); }

bool is_always_on_top(const QWidget* w) {
  return w && (w->window()->windowFlags() & Qt::WindowStaysOnTopHint);
}

void set_always_on_top(QWidget* w, bool on) {
  if (!w) return;
  QWidget* top = w->window();
  if (is_always_on_top(top) == on) return;
  Qt::WindowFlags flags = top->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  if (QWindow* handle = top->windowHandle(); handle && top->isVisible()) {
    // QWidget::setWindowFlags would hide the window (and end loops that wait for it to close);
    // changing the native window's flags keeps it on screen.
    top->overrideWindowFlags(flags);
    handle->setFlags(flags);
  } else {
    top->setWindowFlags(flags);
  }
}

void bring_to_front(QWidget* w) {
  if (!w) return;
  QWidget* top = w->window();
  if (top->isMinimized()) top->showNormal();
  top->raise();
  top->activateWindow();
}

int show_message_over_topmost(QWidget* window, const QString& text, int flags,
                              const QString& title) {
  QPointer<QWidget> w(window);
  set_always_on_top(w, false);
  int answer = show_message(text, flags, title);
  if (w) set_always_on_top(w, true);
  return answer;
}

bool tray_available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void set_tray_icon(Window* w, const QIcon& icon, const QString& tip) {
  if (!w) return;
  if (icon.isNull()) {
    if (w->tray_) {
      w->tray_->hide();
      w->tray_->deleteLater();
      w->tray_ = nullptr;
    }
    return;
  }
  if (!w->tray_) {
    w->tray_ = new QSystemTrayIcon(w);
    QObject::connect(w->tray_, &QSystemTrayIcon::activated, w,
                     [w](QSystemTrayIcon::ActivationReason reason) {
                       int kind = reason == QSystemTrayIcon::Trigger       ? 1
                                  : reason == QSystemTrayIcon::DoubleClick ? 2
                                  : reason == QSystemTrayIcon::Context     ? 3
                                  : reason == QSystemTrayIcon::MiddleClick ? 4
                                                                           : 0;
                       if (kind && w->on_tray) {
                         auto h = w->on_tray;
                         h(kind);
                       }
                     });
  }
  w->tray_->setIcon(icon);
  w->tray_->setToolTip(tip);
  w->tray_->show();
}

}  // namespace platform
