#pragma once
// run_update: the whole update, from the network test to the end of the program. No widgets here:
// the run reports what it is doing through an UpdateDisplay, which the update window implements
// with its status line, hidden file list and bar.
#include <string>
#include <vector>

namespace update {

class UpdateDisplay {
 public:
  virtual ~UpdateDisplay() = default;
  // 标签3: a new caption is painted at once.
  virtual void set_status(const std::string& caption) = 0;
  // The status line painted once more, before the pause that ends a run.
  virtual void refresh_status() = 0;
  // 列表框1: the names of the files to fetch, added in the order they are fetched.
  virtual void list_files(const std::vector<std::string>& names) = 0;
  // 多功能条1: shown at 0 of `maximum` and painted at once; then each new position painted at
  // once; hidden when the files are in place.
  virtual void show_bar(int maximum) = 0;
  virtual void set_bar_position(int position) = 0;
  virtual void hide_bar() = 0;
};

// The run. Holds the update's run lock from its start to its end, clears up what earlier runs left
// when no other run works on the folder, downloads every newer file of the update list before it
// ends any program, writes the new files beside the ones they replace, then puts them in place.
// Every way through ends the program (platform::end_program), after a pause that leaves the last
// caption readable, or at once when there is nothing to fetch.
[[noreturn]] void run_update(UpdateDisplay& display);

}  // namespace update
