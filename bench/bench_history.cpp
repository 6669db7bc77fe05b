// Opening the usage-log history with 500,000 rows in the log: the window's own routine reads the
// log in time order through the program's recordset and fills the grid, which is then shown.
// Read and fill are measured together. Goal: under a second.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/database.h"
#include "manuscripts/history_window.h"
#include "platform/ui/grid/grid.h"
#include "platform/core/settings.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

constexpr int kRows = 500000;

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    std::exit(1);
  }
}

// Half a million rows as the programs append them: a login, a start and an end per session, a few
// seconds apart, some rows of one second together, some without rights.
void fill_log(const std::string& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
  const std::string key = platform::setting(platform::settings::database_key);
  check(sqlite3_key(db, key.data(), static_cast<int>(key.size())), db, "key");
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO t_syjl (r_sj, r_czz, r_sf, r_cz) VALUES (?,?,?,?)", -1, &st, nullptr),
        db, "prepare");
  const char* names[] = {"张三", "李四", "王五", "zhang"};
  const char* rights[] = {"管理员", "建档员", "", "查阅员"};
  const char* actions[] = {"登陆系统", "进行稿件管理", "进行稿件登记", "结束稿件登记", "处理待发信件"};
  char when[32];
  for (int i = 0; i < kRows; ++i) {
    const int s = i * 7 / 3;  // seconds from the start; some seconds hold two rows
    std::snprintf(when, sizeof when, "20%02d-%02d-%02d %02d:%02d:%02d", 16 + s / 31104000,
                  1 + s / 2592000 % 12, 1 + s / 86400 % 28, s / 3600 % 24, s / 60 % 60, s % 60);
    sqlite3_bind_text(st, 1, when, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, names[i % 4], -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 3, rights[i % 4], -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 4, actions[i % 5], -1, SQLITE_STATIC);
    check(sqlite3_step(st), db, "insert");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

struct Folder {
  std::string path;
  Folder() {
    namespace fs = std::filesystem;
    path = (fs::temp_directory_path() / "bench-history-XXXXXX").string();
    if (!::mkdtemp(path.data())) std::exit(1);
    fs::create_directory(path + "/data");
    fs::create_directory(path + "/tmp");
    fs::copy_file(OFFICE_DELIVERED_DB, path + "/data/qkssjk.mdb");
    ::setenv("OFFICE_PROGRAM_FOLDER", path.c_str(), 1);
    fill_log(common::database_path());
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

// One folder with the filled log for every benchmark of the run.
void use_filled_folder() { static Folder folder; }

void BM_OpenHistory(benchmark::State& state) {
  use_filled_folder();
  common::DatabasePair pair(common::Program::mavrel);
  if (!common::open_database(pair, common::mode_read_write)) std::exit(1);
  platform::Grid grid(1, 4);
  grid.set_column_width(0, 180);
  grid.set_column_width(3, 120);
  grid.resize(488, 256);
  grid.show();
  for (auto _ : state) {
    grid.set_grid_row_count(1);
    if (!manuscripts::fill_usage_log(pair.recordset, grid)) std::exit(2);
    grid.refresh();
  }
  state.counters["rows"] = grid.grid_row_count() - 1;
}
BENCHMARK(BM_OpenHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

// The read alone (the recordset's load of the ordered log), to tell it from the grid's fill.
void BM_ReadLog(benchmark::State& state) {
  use_filled_folder();
  common::DatabasePair pair(common::Program::mavrel);
  if (!common::open_database(pair, common::mode_read_write)) std::exit(1);
  for (auto _ : state) {
    if (!pair.recordset.open_table_ordered("t_syjl", "r_sj asc, r_id asc")) std::exit(2);
    benchmark::DoNotOptimize(pair.recordset.record_count());
    pair.recordset.close_recordset();
  }
}
BENCHMARK(BM_ReadLog)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
