// The import of a large previous installation: 100,000 old manuscript lines and 200,000 fee lines
// into a delivered database, a first run (every row new) and a second (every row there already),
// against the same look-up and insert (or update) per line on the raw sqlite3 API with prepared
// statements in one transaction; and the same two runs from the import window (offscreen), its
// status line, bar and file list painted as the run goes, against the runs without a window in the
// same process.
// Goals: each run within 3x of the raw statements; with the window within 1.3x of without.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "common/database.h"
#include "legacy_import/import_run.h"
#include "legacy_import/import_window.h"
#include "legacy_import/old_records.h"
#include "platform/ui/controls.h"
#include "platform/ui/folder_boxes.h"
#include "platform/ui/messages.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"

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

// A fresh delivered database in the program folder, for a first run.
void fresh_database(const std::string& folder) {
  fs::copy_file(OFFICE_DELIVERED_DB, folder + "/data/qkssjk.mdb", fs::copy_options::overwrite_existing);
}

// Wall-clock and processor time of a run. On a machine busy with other work the wall clock wanders
// with the disk; the processor time shows what the window itself adds.
struct Timing {
  double wall = 1e9, cpu = 1e9;
};

double cpu_seconds() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

template <class F>
Timing time_run(F&& f) {
  const double cpu0 = cpu_seconds();
  Timing t;
  t.wall = bench::time_s(f);
  t.cpu = cpu_seconds() - cpu0;
  return t;
}

// Times the two runs of the windowless import on a fresh database.
void windowless_runs(const std::string& folder, const std::string& old, Timing seconds[2]) {
  fresh_database(folder);
  NullDisplay display;
  for (int run = 0; run < 2; ++run) {
    common::DatabasePair pair(common::Program::migrel);
    legacy_import::ImportResult result;
    seconds[run] = time_run([&] { result = legacy_import::run_import(pair, old + "/", display); });
    if (result.outcome != legacy_import::ImportResult::Outcome::done) {
      std::fprintf(stderr, "import failed: %s\n", result.error.c_str());
      std::exit(2);
    }
  }
}

// The import window shown offscreen on the old folder: the folder window comes first, and the old
// folder is typed in and confirmed there.
void open_window(legacy_import::import_window& window, const std::string& old) {
  QTimer::singleShot(0, &window, [&window, &old] {
    auto* f = window.findChild<legacy_import::old_folder_window*>("old_folder_window");
    if (!f) std::exit(3);
    f->directory_box_->path_line()->setText(QString::fromStdString(old));
    emit f->directory_box_->path_line()->returnPressed();
    f->confirm_button_->click();
  });
  if (!platform::show_window(&window, false)) std::exit(3);
  QApplication::processEvents();
}

// Times the two runs from the window on a fresh database: the click on 开始 to the closing message.
void window_runs(const std::string& folder, legacy_import::import_window& window, Timing seconds[2]) {
  fresh_database(folder);
  std::string closing;
  platform::set_message_handler([&closing](const QString& text, int, const QString&) {
    closing = text.toStdString();
    return platform::ANSWER_OK;
  });
  for (int run = 0; run < 2; ++run) {
    closing.clear();
    seconds[run] = time_run([&] { window.start_button_->click(); });
    if (closing.rfind("旧版记录处理完毕！", 0) != 0) {
      std::fprintf(stderr, "import from the window failed: %s\n", closing.c_str());
      std::exit(2);
    }
  }
  platform::reset_message_handler();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string folder = (fs::temp_directory_path() / "bench-import-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  fs::create_directory(folder + "/data");
  fs::copy_file(OFFICE_DELIVERED_DB, folder + "/raw.mdb");
  ::setenv("OFFICE_PROGRAM_FOLDER", folder.c_str(), 1);
  const std::string old = folder + "/old";
  write_old_folder(old);

  // The import against the raw statements, both in a process that has shown no window yet.
  Timing import[2];
  windowless_runs(folder, old, import);
  const RawLines lines = parse(old);
  double raw[2];
  for (int run = 0; run < 2; ++run)
    raw[run] = bench::time_s([&] { raw_import(folder + "/raw.mdb", lines); });

  // With the window against without, once the window is open: a window brings Qt's threads, which
  // make every lock and allocation of the process dearer, also the windowless run's; only the
  // window's own work is to be measured. In turn, three times, the best of each: the machine's
  // other work weighs on both alike.
  legacy_import::import_window shown;
  open_window(shown, old);
  Timing without[2], with[2];
  for (int round = 0; round < 5; ++round) {
    Timing a[2], b[2];
    windowless_runs(folder, old, a);
    window_runs(folder, shown, b);
    for (int run = 0; run < 2; ++run) {
      without[run] = {std::min(without[run].wall, a[run].wall), std::min(without[run].cpu, a[run].cpu)};
      with[run] = {std::min(with[run].wall, b[run].wall), std::min(with[run].cpu, b[run].cpu)};
    }
  }

  std::printf("%d manuscript lines, %d fee lines\n", kYears * kPerYear, 2 * kYears * kPerYear);
  for (int run = 0; run < 2; ++run)
    std::printf("%s run: import %.2f s, raw statements %.2f s, ratio %.2fx (goal: within 3x)\n",
                run == 0 ? "first " : "second", import[run].wall, raw[run], import[run].wall / raw[run]);
  for (int run = 0; run < 2; ++run)
    std::printf("%s run: with the window %.2f s, without %.2f s, ratio %.2fx (goal: within 1.3x); "
                "processor time %.2f s against %.2f s, ratio %.2fx\n",
                run == 0 ? "first " : "second", with[run].wall, without[run].wall,
                with[run].wall / without[run].wall, with[run].cpu, without[run].cpu,
                with[run].cpu / without[run].cpu);
  fs::remove_all(folder);
  return 0;
}
