#pragma once
// A test program started again as a child that runs one of the office's programs as a user would:
// its own start-up and window, driven through the window's controls once it shows. Nothing else can
// reach an offscreen window of another process.
#include <QApplication>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/processes.h"

namespace program_driver {

template <class W>
W* shown_window(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == name) return static_cast<W*>(w);
  return nullptr;
}

// Once the program's window shows: `act` on it, then close it as the user would.
template <class W>
void when_shown(const char* name, std::function<void(W&)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [=] {
    W* w = shown_window<W>(name);
    if (!w) return;
    timer->stop();
    act(*w);
    w->close();
  });
  timer->start(20);
}

// The program's command line, as its launcher gives it.
inline void set_words(std::vector<std::string> words) {
  words.insert(words.begin(), "program");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  platform::set_command_line(static_cast<int>(argv.size()), argv.data());
}

}  // namespace program_driver
