// The fee statistics over a large office database: 30,000 manuscripts and 200,000 fee records in a
// copy of the delivered database. Times each statistics run as the fee window makes it (open the
// database read-only, read through the recordset, count exactly, close) for all years and one year,
// by submission and by publication, against one aggregate query on the raw sqlite3 API over the
// same file (open with the key, GROUP BY, step through the result, close). The best of several
// runs counts. Goal: every statistics run under one second.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/database.h"
#include "fees/fee_statistics.h"
#include "platform/core/settings.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

namespace {

constexpr int kManuscripts = 30000;
constexpr int kFees = 200000;
constexpr int kYears = 10;  // numbered 2015 to 2024
constexpr int kRuns = 5;

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    std::exit(1);
  }
}

sqlite3* open_raw(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, flags, nullptr), db, "open");
  const std::string key = platform::setting(platform::settings::database_key);
  check(sqlite3_key(db, key.data(), static_cast<int>(key.size())), db, "key");
  return db;
}

std::string number_of(int m) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%04d", 2015 + m % kYears, m / kYears + 1);
  return buf;
}

void seed(const std::string& path) {
  sqlite3* db = open_raw(path, SQLITE_OPEN_READWRITE);
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO t_gjxx (a_bianhao, a_yeshu, a_diyizuozhe, a_danwei, "
                           "a_zhuangtai, a_biaoti) VALUES (?,?,?,?,?,?)",
                           -1, &st, nullptr),
        db, "prepare manuscripts");
  char buf[64];
  for (int m = 0; m < kManuscripts; ++m) {
    const std::string number = number_of(m);
    const int year = 2015 + m % kYears;
    // Four in five are published, in one of the twelve issues of the year after they came in.
    std::string status = "待审";
    if (m % 5) {
      std::snprintf(buf, sizeof buf, "已刊登于%04d%02d", year + 1, m % 12 + 1);
      status = buf;
    }
    const std::string author = "作者" + std::to_string(m % 4000);
    sqlite3_bind_text(st, 1, number.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, std::to_string(m % 15 + 1).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, author.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, "某某大学计算机科学与技术学院", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 5, status.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, "关于期刊编辑部稿件管理系统的设计与实现", -1, SQLITE_STATIC);
    check(sqlite3_step(st), db, "insert manuscript");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO t_fyjl (shouzhi, riqi, gjbh, dw, zz, fylb, sl, jbr, bz) "
                           "VALUES (?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr),
        db, "prepare fees");
  const char* kinds[] = {"注册费", "审理费", "版面费", "审稿费", "稿费"};
  for (int f = 0; f < kFees; ++f) {
    // Spread over the manuscripts, several records each; one in fifty manuscripts has none.
    int m = static_cast<int>((static_cast<long long>(f) * 7919) % kManuscripts);
    if (m % 50 == 7) m = (m + 1) % kManuscripts;
    const std::string number = number_of(m);
    const int kind = (f / 7) % 5;
    std::snprintf(buf, sizeof buf, "%d.%02d", 50 + f % 950, f % 100);
    const std::string amount = buf;
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", 2015 + m % kYears, f % 12 + 1, f % 28 + 1);
    sqlite3_bind_text(st, 1, kind < 3 ? "收入" : "支出", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, buf, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, number.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, "某某大学计算机科学与技术学院", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 5, "作者", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 6, kinds[kind], -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 7, amount.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 8, "经办人", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 9, "", -1, SQLITE_STATIC);
    check(sqlite3_step(st), db, "insert fee");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

// One run as the window makes it; returns the milliseconds and the number of result rows.
double layer_run(const std::string& selection, bool by_submission, std::size_t& rows,
                 std::string& total, double& cpu_ms) {
  const auto t = Clock::now();
  const std::clock_t cpu = std::clock();
  common::DatabasePair pair(common::Program::tollux);
  if (!common::open_database(pair, common::mode_read_only)) {
    std::fprintf(stderr, "open_database failed\n");
    std::exit(1);
  }
  const auto result = fees::count_fee_statistics(pair.recordset, selection, by_submission);
  common::close_database(pair);
  const double ms = ms_since(t);
  cpu_ms = 1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
  if (!result || !result->found) {
    std::fprintf(stderr, "statistics found nothing\n");
    std::exit(1);
  }
  const auto grid = result->grid_rows();
  rows = grid.size();
  total = grid.back()[1] + " / " + grid.back()[2];
  return ms;
}

// The same sums as one aggregate query on the raw API.
double raw_run(const std::string& path, const char* sql, std::size_t& rows) {
  const auto t = Clock::now();
  sqlite3* db = open_raw(path, SQLITE_OPEN_READONLY);
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, "prepare aggregate");
  rows = 0;
  double sink = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++rows;
    sink += sqlite3_column_double(st, 1) + sqlite3_column_double(st, 2);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (sink < 0) std::printf("?");
  return ms_since(t);
}

const char* const kByYear =
    "SELECT substr(gjbh,1,4) AS y, sum(CASE WHEN shouzhi='收入' THEN CAST(sl AS REAL) END), "
    "sum(CASE WHEN shouzhi<>'收入' THEN CAST(sl AS REAL) END) FROM t_fyjl "
    "WHERE trim(gjbh)<>'' GROUP BY y ORDER BY y DESC";
const char* const kByIssue =
    "SELECT substr(g.a_zhuangtai,5) AS issue, sum(CASE WHEN f.shouzhi='收入' THEN CAST(f.sl AS REAL) END), "
    "sum(CASE WHEN f.shouzhi<>'收入' THEN CAST(f.sl AS REAL) END) FROM t_gjxx g "
    "LEFT JOIN t_fyjl f ON f.gjbh=g.a_bianhao WHERE substr(g.a_zhuangtai,1,3)='已刊登' "
    "GROUP BY g.a_zhuangtai ORDER BY g.a_zhuangtai DESC";
const char* const kOneYear =
    "SELECT '2020', sum(CASE WHEN shouzhi='收入' THEN CAST(sl AS REAL) END), "
    "sum(CASE WHEN shouzhi<>'收入' THEN CAST(sl AS REAL) END) FROM t_fyjl WHERE substr(gjbh,1,4)='2020'";
const char* const kOneYearIssues =
    "SELECT substr(g.a_zhuangtai,5) AS issue, sum(CASE WHEN f.shouzhi='收入' THEN CAST(f.sl AS REAL) END), "
    "sum(CASE WHEN f.shouzhi<>'收入' THEN CAST(f.sl AS REAL) END) FROM t_gjxx g "
    "LEFT JOIN t_fyjl f ON f.gjbh=g.a_bianhao WHERE substr(g.a_zhuangtai,1,8)='已刊登于2020' "
    "GROUP BY g.a_zhuangtai";

}  // namespace

// Usage: bench_fee_statistics [folder]. With a folder, its seeded database is used (and made there
// when it is missing) and kept; without one a temporary folder is seeded and removed at the end.
int main(int argc, char** argv) {
  char tmpl[] = "/tmp/office-fee-bench-XXXXXX";
  const bool keep = argc > 1;
  if (!keep && !mkdtemp(tmpl)) return 1;
  const std::filesystem::path dir = keep ? argv[1] : tmpl;
  std::filesystem::create_directories(dir / "data");
  ::setenv("OFFICE_PROGRAM_FOLDER", dir.c_str(), 1);
  const std::string path = common::database_path();
  if (!std::filesystem::exists(path)) {
    std::filesystem::copy_file(OFFICE_DELIVERED_DB, path);
    const auto t = Clock::now();
    seed(path);
    std::printf("seeded %d manuscripts and %d fee records in %.0f ms (%.1f MB)\n", kManuscripts,
                kFees, ms_since(t), static_cast<double>(std::filesystem::file_size(path)) / 1e6);
  }

  struct Case {
    const char* name;
    std::string selection;
    bool by_submission;
    const char* raw_sql;
  };
  const std::vector<Case> cases = {
      {"all years by submission (by year)", "不限", true, kByYear},
      {"all years by publication (by issue)", "不限", false, kByIssue},
      {"one year by submission", "2020", true, kOneYear},
      {"one year by publication", "2020", false, kOneYearIssues},
  };
  bool all_under_a_second = true;
  std::printf("%-38s %10s %10s %10s %7s %5s  %s\n", "statistics", "window ms", "(cpu ms)",
              "raw SQL ms", "ratio", "rows", "totals row");
  for (const auto& c : cases) {
    double best_layer = 1e18, best_raw = 1e18, best_cpu = 1e18;
    std::size_t rows = 0, raw_rows = 0;
    std::string total;
    for (int run = 0; run < kRuns; ++run) {
      double cpu = 0;
      const double ms = layer_run(c.selection, c.by_submission, rows, total, cpu);
      if (ms < best_layer) best_layer = ms, best_cpu = cpu;
      best_raw = std::min(best_raw, raw_run(path, c.raw_sql, raw_rows));
    }
    std::printf("%-38s %10.1f %10.1f %10.1f %6.2fx %5zu  %s\n", c.name, best_layer, best_cpu,
                best_raw, best_layer / best_raw, rows, total.c_str());
    if (best_layer >= 1000) all_under_a_second = false;
  }
  std::printf("goal (each run under one second): %s\n", all_under_a_second ? "met" : "MISSED");
  if (!keep) std::filesystem::remove_all(dir);
  return all_under_a_second ? 0 : 2;
}
