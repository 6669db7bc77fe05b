#pragma once
// What the benchmarks of the programs share: program folders on a copy of the empty delivered
// database and of the office of several years (bench/ten_year_office.h), the timing of an action,
// the raw sqlite3 API for the floor each action is compared with, the peak memory of the process,
// and the table that they print.
//
// Goal of every interactive action: on the office of ten years within 100 ms, or within 1.3 times
// the same action on the empty database, whichever is larger.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/ten_year_office.h"
#include "bench/timing.h"
#include "platform/ui/grid/grid.h"
#include "platform/ui/messages.h"
#include "platform/core/settings.h"
#include "platform/db/database.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace bench {

// OFFICE_BENCH_YEARS, 10 unless set.
inline int office_years() {
  const char* v = std::getenv("OFFICE_BENCH_YEARS");
  const int years = v ? std::atoi(v) : 10;
  return years > 0 ? years : 10;
}

// A temporary program folder (data/, tmp/, backup/) on a copy of a database file.
class Folder {
 public:
  explicit Folder(const std::string& database_file) {
    namespace fs = std::filesystem;
    path_ = (fs::temp_directory_path() / "office-bench-XXXXXX").string();
    if (!::mkdtemp(path_.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    for (const char* sub : {"/data", "/tmp", "/backup"}) fs::create_directory(path_ + sub);
    fs::copy_file(database_file, path_ + "/data/qkssjk.mdb");
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  // Makes it the program folder of everything that opens the database from now on.
  void use() const { ::setenv("OFFICE_PROGRAM_FOLDER", path_.c_str(), 1); }
  const std::string& path() const { return path_; }
  std::string database() const { return path_ + "/data/qkssjk.mdb"; }

 private:
  std::string path_;
};

// The office of office_years() years, made in a child process the first time (so that this process
// does not carry the memory of making it), then kept.
inline std::string full_office_database() {
  const int years = office_years();
  const pid_t child = ::fork();
  if (child == 0) {
    bench::office_database(years);
    std::_Exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "could not make the office database\n");
    std::exit(1);
  }
  return bench::office_database(years);
}

// The median of `runs` timed runs of `action`; `before` runs untimed before each (to undo the last).
inline double median_ms(int runs, const std::function<void()>& action, const std::function<void()>& before = {}) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    if (before) before();
    ms.push_back(time_ms(action));
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Peak resident memory of this process since the last reset_peak_memory(), in MiB.
inline double peak_memory_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}
inline void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Answers every message box as the operator would to let the action go on (Yes to a question), so
// that the windows run their handlers to the end without a screen.
inline void answer_every_message() {
  platform::set_message_handler([](const QString&, int flags, const QString&) {
    return flags == platform::MB_QUESTION ? platform::ANSWER_YES : 0;
  });
}

// A paged list as the operator drags it to its end: scrolled to the last row and painted, the rows
// in view read.
inline void show_end(platform::Grid& g) {
  g.scrollToBottom();
  g.refresh();
  for (int r = std::max(1, g.grid_row_count() - 12); r < g.grid_row_count(); ++r) g.get_cell(r, 1);
}

// The untimed step before a program's start (its login): the process forgets the database keys it
// has derived, so that the start pays for deriving one as a program just started does. Every other
// action keeps them, as a running program keeps them between its opens of the database.
inline void as_fresh_process(const Folder&) { platform::forget_derived_keys(); }

// The raw sqlite3 API on a program folder's database: the floor an action is compared with.
class Raw {
 public:
  explicit Raw(const std::string& path) {
    const std::string key = platform::setting(platform::settings::database_key);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_key(db_, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
      std::fprintf(stderr, "raw open: %s\n", sqlite3_errmsg(db_));
      std::exit(1);
    }
    sqlite3_busy_timeout(db_, 5000);
  }
  ~Raw() { sqlite3_close(db_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
  // Steps through every row, handing it to `row` (may be empty); the number of rows.
  long long each(const std::string& sql, const std::vector<std::string>& binds = {},
                 const std::function<void(sqlite3_stmt*)>& row = {}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "raw prepare: %s: %s\n", sql.c_str(), sqlite3_errmsg(db_));
      std::exit(1);
    }
    for (std::size_t i = 0; i < binds.size(); ++i)
      sqlite3_bind_text(st, static_cast<int>(i) + 1, binds[i].data(), static_cast<int>(binds[i].size()),
                        SQLITE_TRANSIENT);
    long long n = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      ++n;
      if (row) row(st);
    }
    if (rc != SQLITE_DONE) {
      std::fprintf(stderr, "raw step: %s: %s\n", sql.c_str(), sqlite3_errmsg(db_));
      std::exit(1);
    }
    sqlite3_finalize(st);
    return n;
  }
  long long scalar(const std::string& sql, const std::vector<std::string>& binds = {}) {
    long long v = 0;
    each(sql, binds, [&](sqlite3_stmt* st) { v = sqlite3_column_int64(st, 0); });
    return v;
  }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

inline std::string text_of(sqlite3_stmt* st, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, i))) : std::string();
}

// The table of one program's actions: each on the empty database, on the office and raw.
class Report {
 public:
  explicit Report(std::string program) : program_(std::move(program)) {}
  // `interactive`: held to the goal; long honest work (a backup) is only shown.
  void add(const std::string& action, double empty_ms, double full_ms, double raw_ms, bool interactive = true) {
    rows_.push_back({action, empty_ms, full_ms, raw_ms, interactive});
  }
  void print() const {
    std::printf("\n%s on the office of %d years (medians; goal: within 100 ms or 1.3x empty)\n", program_.c_str(),
                office_years());
    std::printf("%-44s %9s %9s %8s %9s %8s  %s\n", "action", "empty ms", "full ms", "x empty", "raw ms", "x raw",
                "goal");
    for (const Row& r : rows_) {
      const bool met = r.full <= std::max(100.0, 1.3 * r.empty);
      std::printf("%-44s %9.1f %9.1f %8.2f %9.1f %8.2f  %s\n", r.action.c_str(), r.empty, r.full,
                  r.empty > 0 ? r.full / r.empty : 0.0, r.raw, r.raw > 0 ? r.full / r.raw : 0.0,
                  r.interactive ? (met ? "met" : "MISSED") : "long work");
    }
  }
  void print_memory(double mib) const {
    std::printf("peak memory of %s's actions on the office: %.1f MiB (goal: under 120 MiB)\n", program_.c_str(), mib);
  }

 private:
  struct Row {
    std::string action;
    double empty, full, raw;
    bool interactive;
  };
  std::string program_;
  std::vector<Row> rows_;
};

// The frame of a program's benchmark: the office made, a program folder on each database, the
// application (offscreen unless a platform is set) with every message box answered, the report.
// `before_application` runs with the folders before the application exists (to fork processes).
class Run {
 public:
  using Action = std::function<void(const Folder&)>;
  static constexpr int kRuns = 7;  // timed runs of an action

  Run(int& argc, char** argv, std::string program,
      const std::function<void(const Folder& empty, const Folder& full)>& before_application = {})
      : office_(full_office_database()),
        empty(OFFICE_DELIVERED_DB),
        full(office_),
        prepared_(prepare(before_application)),
        app_(argc, argv),
        report(std::move(program)) {
    answer_every_message();
    reset_peak_memory();
  }

  // Medians of `action` on the empty database and on the office (the office's last, so that the
  // peak memory counts it); `before` runs untimed before each run.
  std::pair<double, double> both(const Action& action, const Action& before = {}, int runs = kRuns) {
    auto on = [&](const Folder& f) {
      return median_ms(runs, [&] { action(f); }, before ? std::function<void()>([&] { before(f); })
                                                         : std::function<void()>());
    };
    const double e = on(empty);
    return {e, on(full)};
  }
  // The median of the raw equivalent on the office.
  double raw(const Action& action, int runs = kRuns) { return median_ms(runs, [&] { action(full); }); }
  // The office database as made, which no action has touched.
  const std::string& office() const { return office_; }
  // Prints the report with the peak memory of the actions so far.
  void finish() {
    const double peak = peak_memory_mib();
    report.print();
    report.print_memory(peak);
  }

 private:
  std::string office_;

 public:
  const Folder empty, full;

 private:
  bool prepare(const std::function<void(const Folder&, const Folder&)>& before) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (before) before(empty, full);
    return true;
  }
  bool prepared_;
  QApplication app_;

 public:
  Report report;
};

}  // namespace bench
