// The import of a large previous installation: 100,000 old manuscript lines and 200,000 fee lines
// into a delivered database, a first run (every row new) and a second (every row there already),
// against the same look-up and insert (or update) per line on the raw sqlite3 API with prepared
// statements in one transaction.
// Goal: each run within 3x of the raw statements.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/database.h"
#include "legacy_import/import_run.h"
#include "legacy_import/old_records.h"
#include "platform/settings.h"
#include "platform/text.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

namespace fs = std::filesystem;
constexpr int kYears = 10;
constexpr int kPerYear = 10000;  // 100,000 manuscripts; an income and an expense line for each

struct NullDisplay : legacy_import::ImportDisplay {
  void show_status(bool) override {}
  void set_caption(const std::string&, bool) override {}
  void show_bar(bool) override {}
  void set_bar_maximum(std::int64_t) override {}
  void set_bar_position(std::int64_t) override {}
  void list_files(const std::vector<std::string>&) override {}
  void select_file(int) override {}
};

std::string gbk(const std::string& s) { return *platform::to_gbk(s); }

std::string number_of(int year, int k) { return std::to_string(year * 10000 + k); }

void write_old_folder(const std::string& old) {
  fs::create_directories(old + "/dat");
  for (int year = 2001; year < 2001 + kYears; ++year) {
    std::ofstream rec(old + "/dat/" + std::to_string(year) + ".rec", std::ios::binary);
    std::ofstream sr(old + "/dat/" + std::to_string(year) + "sr.rec", std::ios::binary);
    std::ofstream zc(old + "/dat/" + std::to_string(year) + "zc.rec", std::ios::binary);
    for (int k = 0; k < kPerYear; ++k) {
      const std::string n = number_of(year, k);
      rec << gbk(n + ";" + std::to_string(year) + "-3-7;12;综述;一篇稿件的题目" + n +
                 ";国家自然科学基金;;;;;张三;;机械;某某大学;100084;北京市海淀区;某某大学;010-12345678;"
                 "zs@example.cn;李四;王五;;;3;待审;;" + std::to_string(year) + "年第03期;clerk;clerk;" +
                 std::to_string(year) + "-4-1")
          << "\r\n";
      sr << gbk(std::to_string(year) + "-3-8;" + n + ";张三;版面费;300") << "\r\n";
      zc << gbk(std::to_string(year) + "-4-2;" + n + ";张三;稿费;120;钱会计") << "\r\n";
    }
  }
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The raw statements, fed with lines already split: what the import asks of the database, alone.
struct RawLines {
  std::vector<legacy_import::ManuscriptRow> manuscripts;
  std::vector<legacy_import::OldFee> income, expenses;
};

RawLines parse(const std::string& old) {
  RawLines lines;
  for (int year = 2001; year < 2001 + kYears; ++year) {
    auto read = [&](const std::string& name, auto&& take) {
      std::ifstream in(old + "/dat/" + name, std::ios::binary);
      std::string line;
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        take(line);
      }
    };
    read(std::to_string(year) + ".rec", [&](const std::string& l) { lines.manuscripts.push_back(legacy_import::lay_out_manuscript(l)); });
    read(std::to_string(year) + "sr.rec", [&](const std::string& l) { lines.income.push_back(legacy_import::parse_fee_line(l)); });
    read(std::to_string(year) + "zc.rec", [&](const std::string& l) { lines.expenses.push_back(legacy_import::parse_fee_line(l)); });
  }
  return lines;
}

void raw_import(const std::string& path, const RawLines& lines) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
  const std::string key = platform::setting(platform::settings::database_key);
  check(sqlite3_key(db, key.data(), int(key.size())), db, "key");
  check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt *find = nullptr, *insert = nullptr, *find_fee = nullptr, *insert_fee = nullptr,
               *update_fee = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT rowid FROM t_gjxx WHERE a_bianhao=?", -1, &find, nullptr), db, "p");
  std::string names, marks;
  const char* const columns[] = {"a_bianhao", "a_riqi", "a_yeshu", "a_leibie", "a_biaoti", "a_jijin",
                                 "a_diyizuozhe", "a_hangye", "a_danwei", "a_lianxiren", "a_youbian",
                                 "a_dizhi", "a_danwei2", "a_dianhua", "a_youxiang", "a_hezuozhe",
                                 "a_tushu", "a_zhuangtai", "a_beizhu", "a_jiluren", "a_xiudingren",
                                 "a_xiudingriqi"};
  for (const char* c : columns) {
    names += std::string(names.empty() ? "" : ",") + c;
    marks += std::string(marks.empty() ? "" : ",") + "?";
  }
  check(sqlite3_prepare_v2(db, ("INSERT INTO t_gjxx (" + names + ") VALUES (" + marks + ")").c_str(), -1,
                           &insert, nullptr),
        db, "p");
  check(sqlite3_prepare_v2(db, "SELECT rowid FROM t_fyjl WHERE gjbh=? AND shouzhi=? AND fylb=?", -1,
                           &find_fee, nullptr),
        db, "p");
  check(sqlite3_prepare_v2(db, "INSERT INTO t_fyjl (shouzhi,riqi,gjbh,zz,fylb,sl,jbr) VALUES (?,?,?,?,?,?,?)",
                           -1, &insert_fee, nullptr),
        db, "p");
  check(sqlite3_prepare_v2(db, "UPDATE t_fyjl SET shouzhi=?,riqi=?,gjbh=?,zz=?,fylb=?,sl=?,jbr=? WHERE rowid=?",
                           -1, &update_fee, nullptr),
        db, "p");
  auto text = [](sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
  };
  for (const auto& row : lines.manuscripts) {
    text(find, 1, row[0]);
    const bool found = sqlite3_step(find) == SQLITE_ROW;
    sqlite3_reset(find);
    if (found) continue;
    int i = 1;
    for (const auto& f : legacy_import::new_manuscript_fields(row)) {
      if (f.position == 15) continue;
      text(insert, i++, f.text);
    }
    while (i <= 22) sqlite3_bind_null(insert, i++);
    check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
  }
  for (const auto* fees : {&lines.income, &lines.expenses}) {
    const std::string direction = fees == &lines.income ? "收入" : "支出";
    for (const auto& fee : *fees) {
      text(find_fee, 1, fee.number);
      text(find_fee, 2, direction);
      text(find_fee, 3, fee.kind);
      const bool found = sqlite3_step(find_fee) == SQLITE_ROW;
      const long long rowid = found ? sqlite3_column_int64(find_fee, 0) : 0;
      sqlite3_reset(find_fee);
      sqlite3_stmt* st = found ? update_fee : insert_fee;
      text(st, 1, direction);
      text(st, 2, fee.date);
      text(st, 3, fee.number);
      text(st, 4, fee.author);
      text(st, 5, fee.kind);
      text(st, 6, fee.amount);
      text(st, 7, fee.handler);
      if (found) sqlite3_bind_int64(st, 8, rowid);
      check(sqlite3_step(st), db, "fee");
      sqlite3_reset(st);
    }
  }
  for (sqlite3_stmt* st : {find, insert, find_fee, insert_fee, update_fee}) sqlite3_finalize(st);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

template <class F>
double time_s(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  std::string folder = (fs::temp_directory_path() / "bench-import-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  fs::create_directory(folder + "/data");
  fs::copy_file(OFFICE_DELIVERED_DB, folder + "/data/qkssjk.mdb");
  fs::copy_file(OFFICE_DELIVERED_DB, folder + "/raw.mdb");
  ::setenv("OFFICE_PROGRAM_FOLDER", folder.c_str(), 1);
  const std::string old = folder + "/old";
  write_old_folder(old);

  NullDisplay display;
  double import[2], raw[2];
  for (int run = 0; run < 2; ++run) {
    common::DatabasePair pair(common::Program::migrel);
    legacy_import::ImportResult result;
    import[run] = time_s([&] { result = legacy_import::run_import(pair, old + "/", display); });
    if (result.outcome != legacy_import::ImportResult::Outcome::done) {
      std::fprintf(stderr, "import failed: %s\n", result.error.c_str());
      return 2;
    }
  }
  const RawLines lines = parse(old);
  for (int run = 0; run < 2; ++run) raw[run] = time_s([&] { raw_import(folder + "/raw.mdb", lines); });

  std::printf("%d manuscript lines, %d fee lines\n", kYears * kPerYear, 2 * kYears * kPerYear);
  for (int run = 0; run < 2; ++run)
    std::printf("%s run: import %.2f s, raw statements %.2f s, ratio %.2fx (goal: within 3x)\n",
                run == 0 ? "first " : "second", import[run], raw[run], import[run] / raw[run]);
  fs::remove_all(folder);
  return 0;
}
