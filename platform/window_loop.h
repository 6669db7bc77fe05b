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
// first window, and maps the font names the windows use to installed CJK fonts.
void ensure_application();

}  // namespace platform
