// Proposing and saving a registration with 100,000 manuscripts on file, against the same lookups
// and the same insert through the raw sqlite3 API.
//   propose  the year's highest number (propose_number)
//   save     store_registration of a new sheet: write transaction, highest number, new row, commit
//   raw      the same statements prepared and stepped by hand
// Goal: a save under 20 ms, within 1.5x of the raw statements.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "common/database.h"
#include "manuscripts/registration.h"
#include "platform/core/settings.h"

// Defined before the include so that the header declares sqlite3_key, which open_raw needs.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

// Only printed; fill writes 10 × 9,100 + 9,000 = 100,000 rows, matching it.
constexpr int kRows = 100000;
// Each raw save adds a row, so the raw phase adds 200 numbers on top of the filled ones.
constexpr int kRuns = 200;
constexpr int kYear = 2026;

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    std::exit(1);
  }
}

// Opens an existing file read-write without creating it, and sets the key before any statement
// reads the encrypted file.
sqlite3* open_raw(const std::string& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
  const std::string key = platform::setting(platform::settings::database_key);
  check(sqlite3_key(db, key.data(), static_cast<int>(key.size())), db, "key");
  sqlite3_busy_timeout(db, 8000);
  return db;
}

// 23 columns and 23 placeholders; bind_row fills them by position.
const char* const kInsert =
    "INSERT INTO t_gjxx (a_bianhao,a_riqi,a_yeshu,a_leibie,a_biaoti,a_jijin,a_diyizuozhe,a_hangye,"
    "a_danwei,a_lianxiren,a_youbian,a_dizhi,a_danwei2,a_dianhua,a_qq,a_youxiang,a_hezuozhe,a_tushu,"
    "a_zhuangtai,a_jiluren,a_xiudingren,a_zzdm,a_xiudingriqi) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// SQLITE_TRANSIENT makes sqlite copy each value, needed because temporaries such as the title
// built from number end with the statement that binds them.
void bind_row(sqlite3_stmt* st, const std::string& number) {
  auto text = [&](int col, const std::string& s) {
    sqlite3_bind_text(st, col, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  };
  text(1, number);
  text(2, "2026-03-07");
  text(3, "12 ");
  text(4, "综述");
  text(5, "一篇稿件的题目" + number);
  text(6, "国家自然科学基金 ");
  // substr(4) drops the year: "20260001" gives "0001".
  text(7, "作者" + number.substr(4));
  // Columns 8 to 17 all get the same value.
  for (int c = 8; c <= 17; ++c) text(c, "值 ");
  sqlite3_bind_int64(st, 18, 3);
  text(19, "待审");
  text(20, "clerk");
  text(21, "clerk");
  text(22, "ZUOZHE");
  text(23, "2026-03-08");
}

// 100,000 manuscripts: 9,100 in each of the ten years before, 9,000 so far in the current one.
void fill(const std::string& path) {
  sqlite3* db = open_raw(path);
  // All 100,000 inserts go in one transaction, committed once at the end.
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr), db, "prepare insert");
  for (int year = kYear - 10; year <= kYear; ++year)
    for (int serial = 1; serial <= (year == kYear ? 9000 : 9100); ++serial) {
      // year × 10,000 + serial, e.g. 20160001, is always eight digits here, so text order and
      // numeric order agree.
      bind_row(st, std::to_string(year * 10000 + serial));
      check(sqlite3_step(st), db, "insert");
      // Reset lets the prepared statement run again; bind_row replaces every binding on the next
      // row.
      sqlite3_reset(st);
    }
  sqlite3_finalize(st);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

// print sorts ms in place, and median only reads ms[size / 2], so median gives the middle value
// only after print; main prints save and raw save before taking their ratio. Both need at least
// one run.
struct Times {
  std::vector<double> ms;
  void add(double v) { ms.push_back(v); }
  void print(const char* name) {
    std::sort(ms.begin(), ms.end());
    // For 200 runs the median is ms[100] and p90 ms[180].
    std::printf("%-10s median %7.3f ms   best %7.3f ms   p90 %7.3f ms   (%zu runs)\n", name,
                ms[ms.size() / 2], ms.front(), ms[ms.size() * 9 / 10], ms.size());
  }
  double median() const { return ms[ms.size() / 2]; }
};

}  // namespace

int main() {
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "bench-registration-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string's own buffer, so folder holds the real name
  // afterwards.
  if (!::mkdtemp(folder.data())) return 1;
  fs::create_directory(folder + "/data");
  fs::create_directory(folder + "/tmp");
  fs::copy_file(OFFICE_DELIVERED_DB, folder + "/data/qkssjk.mdb");
  ::setenv("OFFICE_PROGRAM_FOLDER", folder.c_str(), 1);
  const std::string path = common::database_path();
  fill(path);

  common::DatabasePair pair(common::Program::mavrel);
  if (!common::open_database(pair, common::mode_read_write)) return 1;
  manuscripts::SheetValues values;
  values.date_received = "2026-03-07";
  values.category = "综述";
  values.title = "一篇稿件的题目";
  values.first_author = "张三";
  manuscripts::SaveContext context;
  context.expert_count = 1;
  context.current_operator = "clerk";
  context.now = {kYear, 3, 8, 10, 0, 0};

  Times propose, save, raw_propose, raw_save;
  // Propose and save alternate, so each propose runs on the rows the saves before it added.
  for (int i = 0; i < kRuns; ++i) {
    propose.add(bench::time_ms([&] {
      if (!manuscripts::propose_number(pair.recordset, kYear, context.parameters)) std::exit(2);
    }));
    save.add(bench::time_ms([&] {
      if (manuscripts::store_registration(pair, values, std::nullopt, context).outcome !=
          manuscripts::SaveOutcome::saved)
        std::exit(2);
    }));
  }
  // The program's connection is closed before the raw connection opens, so the raw phase runs
  // alone on the file.
  common::close_database(pair);

  sqlite3* db = open_raw(path);
  sqlite3_stmt *year_max = nullptr, *from_max = nullptr, *insert = nullptr;
  // Bound to "2026" and "2027", this compares text: "20260001" is at least "2026" and below
  // "2027", so it finds the year's highest number.
  check(sqlite3_prepare_v2(db, "SELECT max(a_bianhao) FROM t_gjxx WHERE a_bianhao>=? AND a_bianhao<?", -1,
                           &year_max, nullptr),
        db, "prepare");
  check(sqlite3_prepare_v2(db, "SELECT max(a_bianhao) FROM t_gjxx WHERE a_bianhao>?", -1, &from_max, nullptr),
        db, "prepare");
  check(sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr), db, "prepare");
  for (int i = 0; i < kRuns; ++i) {
    raw_propose.add(bench::time_ms([&] {
      sqlite3_bind_text(year_max, 1, "2026", -1, SQLITE_STATIC);
      sqlite3_bind_text(year_max, 2, "2027", -1, SQLITE_STATIC);
      check(sqlite3_step(year_max), db, "max");
      sqlite3_reset(year_max);
    }));
    raw_save.add(bench::time_ms([&] {
      // IMMEDIATE takes the write lock before the highest number is read, so no other writer can
      // take that number between the read and the insert.
      check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
      sqlite3_bind_text(from_max, 1, "20260000", -1, SQLITE_STATIC);
      check(sqlite3_step(from_max), db, "max");
      // On the filled rows alone the highest number is "20269000", giving 20269001; each later raw
      // save raises it by one.
      const long long next = std::atoll(reinterpret_cast<const char*>(sqlite3_column_text(from_max, 0))) + 1;
      sqlite3_reset(from_max);
      bind_row(insert, std::to_string(next));
      check(sqlite3_step(insert), db, "insert");
      sqlite3_reset(insert);
      check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    }));
  }
  sqlite3_finalize(year_max);
  sqlite3_finalize(from_max);
  sqlite3_finalize(insert);
  sqlite3_close(db);

  std::printf("%d manuscripts on file\n", kRows);
  propose.print("propose");
  raw_propose.print("raw");
  save.print("save");
  raw_save.print("raw");
  // Both medians come from vectors print has just sorted.
  std::printf("save / raw save: %.2fx (goal: under 20 ms and within 1.5x)\n", save.median() / raw_save.median());
  // Removes the copied database and everything written next to it.
  fs::remove_all(folder);
  return 0;
}
