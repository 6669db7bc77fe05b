// Walking a large set through the recordset against the same query through the raw sqlite3 API.
// Builds a temporary encrypted database with 100,000 manuscript rows (26 columns), then times:
//   layer: open_table + record_count + every field of every row by position (read_field)
//   layer by name: the same, every field by its column name
//   raw:   prepare + step + every column copied into a std::string
// Each is run several times; the best run counts. Goal: the layer within 1.5x of the raw API.
// The first walk of the process is shown apart: it also pays for the memory that the set's texts
// first take (slow on some virtual machines); later sets reuse that memory.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/database.h"

// The codec macro has to be set before the header is included, or sqlite3_key used by build and
// main is not declared.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

// The same key encrypts the database in build and opens it again through both the Connection and
// the raw handle in main.
const char* const kKey = "bench-key";
constexpr int kRows = 100000;
constexpr int kRuns = 5;

// a_id is an INTEGER PRIMARY KEY and so stands for the rowid; with a_date that makes 26 columns,
// the count the insert below and both walks rely on.
const char* const kTable = R"(
CREATE TABLE t_gjxx (a_id INTEGER PRIMARY KEY AUTOINCREMENT, a_bianhao TEXT, a_riqi DATE,
  a_yeshu TEXT, a_leibie TEXT, a_biaoti TEXT, a_jijin TEXT, a_diyizuozhe TEXT, a_hangye TEXT,
  a_danwei TEXT, a_lianxiren TEXT, a_youbian TEXT, a_dizhi TEXT, a_danwei2 TEXT, a_dianhua TEXT,
  a_qq TEXT, a_youxiang TEXT, a_hezuozhe TEXT, a_tushu INTEGER, a_zhuangtai TEXT, a_beizhu LONGTEXT,
  a_jiluren TEXT, a_xiudingren TEXT, a_xiudingriqi DATE, a_zzdm TEXT,
  a_date DATETIME DEFAULT (datetime('now','localtime')));
)";

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    std::exit(1);
  }
}

void build(const std::string& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db,
        "open");
  check(sqlite3_key(db, kKey, static_cast<int>(std::strlen(kKey))), db, "key");
  check(sqlite3_exec(db, kTable, nullptr, nullptr, nullptr), db, "schema");
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* st = nullptr;
  // NULL lets a_id take the next rowid; the 25 markers are bound by position 1 to 25, a_date
  // included, so its default never applies here.
  std::string sql = "INSERT INTO t_gjxx VALUES (NULL";
  for (int i = 1; i < 26; ++i) sql += ",?";
  sql += ")";
  check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare insert");
  char buf[160];
  // All rows go in inside the single BEGIN/COMMIT, so the file is written once rather than per
  // insert.
  for (int r = 0; r < kRows; ++r) {
    auto text = [&](int col, const std::string& s) {
      sqlite3_bind_text(st, col, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    };
    // For example r = 45 gives year 2000 + 45 % 20 = 2005 and serial 45 / 20 + 1 = 3, so the
    // number is "20050003".
    const int year = 2000 + r % 20, serial = r / 20 + 1;
    std::snprintf(buf, sizeof buf, "%04d%04d", year, serial % 10000);
    text(1, buf);
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, r % 12 + 1, r % 28 + 1);
    text(2, buf);
    text(3, std::to_string(r % 9 + 1));
    text(4, r % 3 ? "理论研究" : "应用技术");
    text(5, "关于期刊编辑部稿件管理系统的设计与实现第" + std::to_string(r) + "篇");
    // Three rows in four get an empty text rather than NULL, which still counts as a zero-length
    // field in both walks.
    text(6, r % 4 ? "" : "国家自然科学基金（编号" + std::to_string(60000000 + r) + "）");
    text(7, r % 2 ? "张三" : "欧阳明月");
    text(8, "教育");
    text(9, "某某大学计算机科学与技术学院");
    text(10, "李四");
    text(11, "100084");
    text(12, "北京市海淀区某某路" + std::to_string(r % 500) + "号");
    text(13, "某某研究所");
    text(14, "010-6278" + std::to_string(1000 + r % 9000));
    text(15, std::to_string(10000000 + r));
    text(16, "author" + std::to_string(r) + "@example.com");
    text(17, "王五  赵六");
    // a_tushu is bound as an integer; both walks read it back as text.
    sqlite3_bind_int(st, 18, r % 7);
    text(19, r % 5 ? "待审" : "已刊登于200801");
    text(20, r % 10 ? "" : "备注：作者要求加急处理，请编辑部尽快安排审稿。");
    text(21, "管理员");
    text(22, r % 3 ? "" : "编辑甲");
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, r % 12 + 1, r % 28 + 1);
    text(23, buf);
    text(24, "ZS" + std::to_string(r % 1000));
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, r % 12 + 1, r % 28 + 1,
                  r % 24, r % 60, r % 60);
    text(25, buf);
    check(sqlite3_step(st), db, "insert");
    // Every column is bound again on each row, so nothing from the previous row carries over after
    // the reset.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The timing covers open_table through the last row, and open_ms holds only the open. Column names
// are fetched once before the rows, so the by-name walk adds only the lookup per field. The summed
// text length lets main check that the walk saw the same data as the raw one.
double layer_walk(platform::Recordset& rs, bool by_name, std::size_t& bytes, double& open_ms) {
  const auto t = Clock::now();
  if (!rs.open_table("t_gjxx")) {
    std::fprintf(stderr, "open_table: %s\n", rs.last_error().c_str());
    std::exit(1);
  }
  open_ms = ms_since(t);
  const int n = rs.record_count();
  const int fields = rs.field_count();
  std::vector<std::string> names;
  for (int f = 0; f < fields; ++f) names.push_back(rs.field_name(f));
  bytes = 0;
  for (int i = 0; i < n; ++i) {
    for (int f = 0; f < fields; ++f) {
      const std::string s = by_name ? rs.read_field(names[static_cast<std::size_t>(f)]) : rs.read_field(f);
      bytes += s.size();
    }
    rs.next_record();
  }
  return ms_since(t);
}

// Preparing the statement is timed too. Column 0 is the rowid and is skipped, which leaves the 26
// table columns. A NULL column gives an empty string. sqlite3_column_bytes is called after
// sqlite3_column_text, so it measures the converted text.
double raw_walk(sqlite3* db, std::size_t& bytes) {
  const auto t = Clock::now();
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT rowid, * FROM \"t_gjxx\" ORDER BY rowid", -1, &st, nullptr), db,
        "prepare");
  const int cols = sqlite3_column_count(st);
  bytes = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 1; c < cols; ++c) {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      const std::string s(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
      bytes += s.size();
    }
  }
  sqlite3_finalize(st);
  return ms_since(t);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/office-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::filesystem::path dir = tmpl;
  const std::string path = (dir / "qkssjk.mdb").string();

  auto t = Clock::now();
  build(path);
  std::printf("built %d rows of 26 columns in %.0f ms (%.1f MB)\n", kRows, ms_since(t),
              static_cast<double>(std::filesystem::file_size(path)) / 1e6);

  platform::Connection conn;
  conn.set_connection_mode(platform::OpenMode::ReadWrite);
  if (!conn.connect_database(path, kKey)) {
    std::fprintf(stderr, "connect: %s\n", conn.last_error().c_str());
    return 1;
  }
  // The second handle is separate from the Connection and keyed the same way; NOMUTEX spares it
  // the serializing mutex on each call.
  sqlite3* raw = nullptr;
  check(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), raw,
        "raw open");
  check(sqlite3_key(raw, kKey, static_cast<int>(std::strlen(kKey))), raw, "raw key");

  // best starts huge so the first run always replaces it, and open is taken from that same best
  // run.
  struct Result {
    double best = 1e18, open = 0;
    std::size_t bytes = 0;
  };
  Result fresh, by_name, reused;
  double best_raw = 1e18;
  std::size_t bytes_raw = 0;
  platform::Recordset kept;  // one recordset serving every query, as a window's does
  kept.bind_recordset(conn);
  double first = -1;  // the very first walk also pays for the memory the set is first given
  // first is set only once, by the first recordset walk (fresh, by position, in run 0). The raw
  // walk that runs just before it is not counted.
  auto run_layer = [&](platform::Recordset& rs, bool names, Result& r) {
    double open_ms = 0;
    const double ms = layer_walk(rs, names, r.bytes, open_ms);
    if (first < 0) first = ms;
    if (ms < r.best) r.best = ms, r.open = open_ms;
  };
  for (int run = 0; run < kRuns; ++run) {
    best_raw = std::min(best_raw, raw_walk(raw, bytes_raw));
    {
      platform::Recordset rs;
      rs.bind_recordset(conn);
      run_layer(rs, false, fresh);
    }
    {
      platform::Recordset rs;
      rs.bind_recordset(conn);
      run_layer(rs, true, by_name);
    }
    run_layer(kept, false, reused);
  }
  // All three recordset walks must report the raw walk's byte total; any mismatch stops the
  // program with exit code 1 before timings print.
  for (const Result* r : {&fresh, &by_name, &reused})
    if (r->bytes != bytes_raw) {
      std::fprintf(stderr, "walks disagree: %zu / %zu bytes\n", r->bytes, bytes_raw);
      return 1;
    }
  std::printf("best of %d runs, %d rows\n", kRuns, kRows);
  std::printf("raw sqlite3: step, copy each column         %8.1f ms  (%zu bytes of text)\n", best_raw,
              bytes_raw);
  auto line = [&](const char* what, const Result& r) {
    std::printf("%-43s %8.1f ms  ratio %.2f  (open_table %.1f ms of it)\n", what, r.best,
                r.best / best_raw, r.open);
  };
  line("recordset, new each time, fields by position", fresh);
  line("recordset, new each time, fields by name", by_name);
  line("recordset kept between queries, by position", reused);
  std::printf("%-43s %8.1f ms  ratio %.2f\n", "first walk of the process (fresh memory)", first,
              first / best_raw);

  sqlite3_close(raw);
  conn.close_connection();
  std::filesystem::remove_all(dir);
  // Only the fresh by-position walk decides the exit code. For example a best of 150 ms against
  // 100 ms raw gives 1.50 and exit 0, while 151 ms exits 2.
  return fresh.best / best_raw <= 1.5 ? 0 : 2;
}
