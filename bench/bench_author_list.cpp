// Opening the authors' list of the personnel window with 100,000 manuscripts on file.
//   list    read_person_list: one pass over t_gjxx, repeated (name, unit) pairs found with a set
//   window  personnel_window in author mode created and shown (the list read and put on screen)
//   raw     the three columns selected and the pairs counted through the sqlite3 API by hand: the
//           floor that reading through the recordset (every column of every row) is measured against
// Goal: the window opens in under a second.
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/database.h"
#include "console/hublo.h"
#include "console/personnel_data.h"
#include "console/personnel_window.h"
#include "platform/ui/controls.h"
#include "platform/core/settings.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

// Row count that fill inserts; main prints it with the number of authors listed.
constexpr int kRows = 100000;
// Number of timed runs per measurement; print reports the median of these.
constexpr int kRuns = 10;

// SQLITE_OK, SQLITE_DONE and SQLITE_ROW count as success. Any other code prints the handle's
// message, or the code's text when there is no handle, and ends the process with status 1.
void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    std::exit(1);
  }
}

// 100,000 manuscripts by 40,000 contact persons: most send two or three, a quarter of them from two
// different units.
sqlite3* open_raw(const std::string& path);

// All inserts share one transaction, so the 100,000 rows are committed together instead of one at
// a time.
void fill(const std::string& path) {
  sqlite3* db = open_raw(path);
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO t_gjxx (a_bianhao,a_riqi,a_biaoti,a_diyizuozhe,a_hangye,a_lianxiren,"
                           "a_youbian,a_dizhi,a_danwei2,a_dianhua,a_qq,a_youxiang,a_zhuangtai) "
                           "VALUES (?,'2026-03-07',?,?,'教育',?,'100871','北京市海淀区颐和园路5号',?,"
                           "'010-62751234','12345678','author@example.org','待审')",
                           -1, &st, nullptr),
        db, "prepare");
  // SQLITE_TRANSIENT makes sqlite copy the text, because the strings passed in are temporaries
  // that die after the call.
  auto text = [&](int col, const std::string& s) {
    sqlite3_bind_text(st, col, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  };
  for (int i = 0; i < kRows; ++i) {
    // Persons repeat every 40,000 rows: 0 to 19,999 appear three times (i = p, p+40000, p+80000),
    // the rest twice.
    const int person = i % 40000;
    const std::string name = "作者" + std::to_string(person);
    text(1, std::to_string(20160000 + i));
    text(2, "一篇稿件的题目" + std::to_string(i));
    text(3, name);
    text(4, name);
    // Only rows from 80,000 on whose person is divisible by four get the second unit, 5,000
    // persons in all. For example, person 0 has 第一单位0 at i=0 and 第二单位0 at i=80000, so raw_list
    // counts 40,000 + 5,000 = 45,000 pairs.
    text(5, (person % 4 == 0 && i >= 80000 ? "第二单位" : "第一单位") + std::to_string(person % 500));
    check(sqlite3_step(st), db, "insert");
    // Reset before the next bind; stepping a finished statement again would not insert another
    // row.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

// Opens without SQLITE_OPEN_CREATE, so the file must already exist. The key is applied before any
// statement, so every later read is decrypted.
sqlite3* open_raw(const std::string& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
  const std::string key = platform::setting(platform::settings::database_key);
  check(sqlite3_key(db, key.data(), static_cast<int>(key.size())), db, "key");
  return db;
}

// Counts distinct (contact, unit) pairs in rowid order. Rows with a null or empty contact are
// skipped, and a null unit counts as empty.
std::size_t raw_list(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT a_lianxiren, a_danwei2, a_id FROM t_gjxx ORDER BY rowid", -1, &st, nullptr),
        db, "prepare");
  std::unordered_set<std::string> seen;
  std::size_t listed = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const auto* unit = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    // The '\0' separator keeps the pair ("ab","c") apart from ("a","bc"); insert().second is true
    // only for the first time a pair is seen.
    if (name && *name && seen.insert(std::string(name) + '\0' + (unit ? unit : "")).second) ++listed;
  }
  sqlite3_finalize(st);
  return listed;
}

// Wall-clock milliseconds of one call to f, on the steady clock so clock changes do not skew it.
template <class F>
double time_ms(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Sorts its own copy. With 10 runs, ms[5] is the sixth-fastest run.
void print(const char* name, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-7s median %8.1f ms   best %8.1f ms   worst %8.1f ms   (%zu runs)\n", name, ms[ms.size() / 2],
              ms.front(), ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // A platform the caller has already set is kept; otherwise Qt runs without a display.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // mkdtemp replaces the XXXXXX in place in the string's buffer; it fails and returns null when
  // the folder cannot be made.
  std::string folder = (fs::temp_directory_path() / "bench-authors-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  fs::create_directory(folder + "/data");
  // Each bench run starts from a fresh copy of the delivered database, which fill then enlarges.
  fs::copy_file(OFFICE_DELIVERED_DB, folder + "/data/qkssjk.mdb");
  ::setenv("OFFICE_PROGRAM_FOLDER", folder.c_str(), 1);
  // fill runs before QApplication exists because it needs no widgets.
  fill(common::database_path());
  QApplication app(argc, argv);

  console::Hublo program;
  program.person_mode = "作者";
  if (!common::open_database(program.database, common::mode_read_write)) return 1;
  std::vector<double> list, window;
  std::size_t listed = 0;
  // The list is timed first, and its count is checked against the window's list; a mismatch ends
  // the process with status 2.
  for (int i = 0; i < kRuns; ++i) {
    list.push_back(time_ms([&] {
      listed = console::read_person_list(program.database.recordset, console::PersonKind::authors)->size();
    }));
    window.push_back(time_ms([&] {
      auto* w = new console::personnel_window(program);
      platform::show_window(w, false);
      if (w->对象列表->list_item_count() != static_cast<int>(listed)) std::exit(2);
    }));
    // Deleting every top-level window makes the next run build a new window instead of reusing
    // one.
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
  }
  // The program's connection is closed before the raw connection opens the same file.
  common::close_database(program.database);
  std::vector<double> raw;
  sqlite3* db = open_raw(common::database_path());
  for (int i = 0; i < kRuns; ++i)
    raw.push_back(time_ms([&] {
      // Status 3 means the hand-counted pairs differ from the count read_person_list produced.
      if (raw_list(db) != listed) std::exit(3);
    }));
  sqlite3_close(db);

  std::printf("%d manuscripts on file, %zu authors listed\n", kRows, listed);
  print("list", list);
  print("window", window);
  print("raw", raw);
  std::printf("goal: the window opens in under 1000 ms\n");
  fs::remove_all(folder);
  return 0;
}
