#pragma once
// Long work that is honest work (a backup, a restore, a clean-up of years of rows): while it runs
// the operator sees the busy cursor and the program's windows keep painting, instead of a frozen
// window with no sign of work.
#include <functional>

namespace platform {

// Runs `work` on a thread of its own and waits for it. Meanwhile the windows are repainted as they
// need, but nothing the operator does reaches them: input waits until the work is done, as it would
// behind a frozen window, and a window's close request is refused. `work` touches no widget, and
// nothing else uses the database connection it works on until it is done. Gives work's result.
bool run_busy(const std::function<bool()>& work);

}  // namespace platform
