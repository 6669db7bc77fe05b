#pragma once
// Running a program's first window: a local event loop that returns when the window closes, so a
// start-up routine "shows the window modally" and then goes on, in a program or inside a test.
class QWidget;

namespace platform {

// Shows `w` and returns once it has been closed (hidden by a close, or destroyed).
void run_until_closed(QWidget* w);

// Records the program's command line; nothing is shown and no application exists yet, so a
// program whose command line is wrong can end without a trace.
void start_application(int& argc, char** argv);
// Creates the one QApplication of the program, unless one exists already (tests), before the
// first window, maps the font names the windows use to installed CJK fonts and installs Qt's own
// Chinese texts.
void ensure_application();
// Loads Qt's Chinese translation (qtbase_zh_CN, Debian's qt6-translations-l10n) into the running
// application, so that standard buttons and dialogs read 确定, 是, 否, 取消, and makes Chinese the
// default locale (calendar pop-ups). Once per application; false when the translation is not
// installed (the programs then run with Qt's English texts).
[[nodiscard]] bool install_translations();

}  // namespace platform
