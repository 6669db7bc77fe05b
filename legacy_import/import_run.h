#pragma once
// run_import and its steps: the previous version's files under old_folder, taken over into the
// database of the program folder. No widgets here: the steps report what they are doing through an
// ImportDisplay, which the import window implements with its status line, bar and file list.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/database.h"

namespace legacy_import {

class ImportDisplay {
 public:
  virtual ~ImportDisplay() = default;
  // 标签2: shown or hidden; a caption is shown at once. A caption that changes for every row says
  // so (`per_row`), and may be painted less often than it changes.
  virtual void show_status(bool visible) = 0;
  virtual void set_caption(const std::string& caption, bool per_row = false) = 0;
  // 进度条1.
  virtual void show_bar(bool visible) = 0;
  virtual void set_bar_maximum(std::int64_t maximum) = 0;
  virtual void set_bar_position(std::int64_t position) = 0;
  // 列表框1: the data files of the current kind, and the one being read.
  virtual void list_files(const std::vector<std::string>& paths) = 0;
  virtual void select_file(int index) = 0;
};

// What one step did, for the closing message.
struct StepCounts {
  std::string label;
  int added = 0;
  int updated = 0;
  int skipped = 0;
};

struct ImportResult {
  enum class Outcome { done, not_connected, write_failed };
  Outcome outcome = Outcome::done;
  std::string failed_caption;  // the caption shown when a write failed
  std::string error;           // the database's own words, for the log
  std::deque<StepCounts> steps;  // a step keeps its place while later ones are added
  std::vector<std::string> unreadable;  // old files that are there but could not be read
};

// The four kinds of data files, in the order they are taken.
enum class DataKind { manuscripts = 1, contents = 2, income = 3, expenses = 4 };
// The files of a kind under old_folder ("dat" found whatever its letter case), sorted by name.
std::vector<std::string> list_data_files(const std::string& old_folder, DataKind kind);

// The whole import: the settings steps, then the four kinds of data files. `old_folder` ends with
// "/". Opens the pair for writing at the start and closes it at the end; writes go in transactions
// of at most a few thousand rows, so another program never waits long for the file.
[[nodiscard]] ImportResult run_import(common::DatabasePair& pair, const std::string& old_folder, ImportDisplay& display);

// The message that closes a run: "旧版记录处理完毕！" followed by a line per step, then a line per
// old file that could not be read (the first ten, and their number when there are more).
std::string completion_text(const ImportResult& result);

}  // namespace legacy_import
