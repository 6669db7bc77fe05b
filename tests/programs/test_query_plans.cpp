// The reads that grow with the years of an office go through the indexes of the delivered database:
// every statement that the programs' own routines and windows prepare for them is looked at with
// SQLite's plan. A year's or an issue's rows are searched for, not scanned; a list is read a page
// at a time in the order of its index, without sorting; counts read an index and no row.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/database.h"
#include "common/schema.h"
#include "console/office_data.h"
#include "console/personnel_data.h"
#include "correspondence/letters.h"
#include "correspondence/sent_log_window.h"
#include "fees/fee_statistics.h"
#include "fees/fee_window.h"
#include "manuscripts/history_window.h"
#include "platform/ui/controls.h"
#include "platform/core/dates.h"
#include "platform/ui/grid/grid.h"
#include "platform/ui/messages.h"
#include "platform/core/text.h"
#include "tests/support/program_folder.h"
#include "tests/support/test_database.h"
#include "tests/support/window_test_main.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

// Every statement that a connection of this process runs, whichever code opened it.
std::vector<std::string>& traced() {
  static std::vector<std::string> statements;
  return statements;
}

int trace_statement(unsigned, void*, void* st, void*) {
  if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(st))) traced().emplace_back(sql);
  return 0;
}

int trace_connection(sqlite3* db, const char**, const void*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace_statement, nullptr);
  return SQLITE_OK;
}

class QueryPlans : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(trace_connection));
    platform::set_message_handler([](const QString&, int, const QString&) { return platform::ANSWER_OK; });
    // A little of everything, and more than a page of the lists that are read a page at a time.
    sqlite3* db = db_.pair.connection.handle();
    const char* seed = R"(
      BEGIN;
      WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<300)
      INSERT INTO t_gjxx (a_bianhao, a_diyizuozhe, a_zhuangtai, a_lianxiren, a_danwei2)
        SELECT (2024 - i % 3) * 10000 + i, '作者' || (i % 40), CASE WHEN i % 2 = 0 THEN '已刊登于2024' || (i % 9) ELSE '待审' END,
               '联系人' || (i % 50), '单位' || (i % 7) FROM c;
      WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<600)
      INSERT INTO t_fyjl (shouzhi, riqi, gjbh, zz, fylb, sl)
        SELECT CASE WHEN i % 4 = 0 THEN '支出' ELSE '收入' END, date('2022-01-01', '+' || (i * 2) || ' days'),
               (2024 - i % 3) * 10000 + i % 300, '作者' || (i % 40), '注册费', '100' FROM c;
      WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<600)
      INSERT INTO t_syjl (r_sj, r_czz, r_cz) SELECT datetime('2024-01-01', '+' || i || ' hours'), '王', '登陆系统' FROM c;
      WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<600)
      INSERT INTO t_fxjl (mrq, recipient, letter_kind_text, letter_text)
        SELECT datetime('2024-01-01', '+' || i || ' hours'), '张三', '收稿回执', '全文' FROM c;
      INSERT INTO t_regist (t_id, t_dh, t_sn) VALUES ('qkcs', '100;200;300;50;60;0001;1', '30');
      COMMIT;)";
    ASSERT_EQ(sqlite3_exec(db, seed, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  }
  void TearDown() override {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(trace_connection));
    platform::reset_message_handler();
  }

  struct Planned {
    std::string sql, plan;
  };
  // The statements on `table` that `action` runs (on any connection), each with its plan.
  std::vector<Planned> plans_of(const std::string& table, const std::function<void()>& action) {
    traced().clear();
    action();
    std::vector<Planned> out;
    for (const std::string& sql : traced()) {
      if (sql.rfind("SELECT", 0) != 0 || sql.find("\"" + table + "\"") == std::string::npos) continue;
      std::string plan;
      sqlite3_stmt* st = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(db_.pair.connection.handle(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st,
                                   nullptr),
                SQLITE_OK)
          << sql;
      while (sqlite3_step(st) == SQLITE_ROW) plan += reinterpret_cast<const char*>(sqlite3_column_text(st, 3)) + std::string("; ");
      sqlite3_finalize(st);
      out.push_back({sql, plan});
    }
    return out;
  }
  // Every statement on the table that holds `marker` in its text goes as `expected` says and sorts
  // nothing unless `sorts`; at least one such statement ran.
  void expect(const std::vector<Planned>& planned, const std::string& marker, const std::string& expected,
              bool sorts = false) {
    int seen = 0;
    for (const Planned& p : planned) {
      if (p.sql.find(marker) == std::string::npos) continue;
      ++seen;
      EXPECT_NE(p.plan.find(expected), std::string::npos) << p.sql << "\n" << p.plan;
      if (!sorts) {
        EXPECT_EQ(p.plan.find("TEMP B-TREE"), std::string::npos) << p.sql << "\n" << p.plan;
      }
    }
    EXPECT_GT(seen, 0) << "no statement with " << marker;
  }

  test_support::TestDatabase db_;
};

TEST_F(QueryPlans, FeeProgram) {
  fees::fee_window* window = nullptr;
  // The year lists: whether a year has manuscripts, from the number index.
  auto planned = plans_of("t_gjxx", [&] { window = new fees::fee_window("王"); });
  expect(planned, "a_bianhao>=?", "SEARCH TABLE t_gjxx USING COVERING INDEX");

  // A year's authors and issues: its numbers and its issues, each from an index that holds them.
  auto* years = window->findChild<platform::ComboBox*>("组合框1");
  if (years->find_exact("2024") < 0) years->add_item("2024");  // not this year's or last year's list
  years->select_index(years->find_exact("2024"));
  planned = plans_of("t_gjxx", [&] { window->on_query_year_selected(); });
  expect(planned, "a_bianhao>=?", "SEARCH TABLE t_gjxx USING COVERING INDEX ix_gjxx_year");
  expect(planned, "a_zhuangtai>=?", "SEARCH TABLE t_gjxx USING COVERING INDEX ix_gjxx_published");
  // 不限: each author once, grouped in the order of the author index (the office's order is made by
  // the program, not by the database).
  years->select_index(0);
  planned = plans_of("t_gjxx", [&] { window->on_query_year_selected(); });
  expect(planned, "GROUP BY \"a_diyizuozhe\"", "SCAN TABLE t_gjxx USING COVERING INDEX ix_gjxx_author");

  // The records of the query: counted from an index, read a page at a time in stored order.
  window->show_query_tab();
  planned = plans_of("t_fyjl", [&] {
    window->run_fee_query();
    window->findChild<platform::Grid*>("高级表格2")->get_cell(400, 1);
  });
  expect(planned, "count(*)", "COVERING INDEX ix_fyjl_kind");
  expect(planned, "LIMIT", "USING INTEGER PRIMARY KEY");
  delete window;

  // The statistics of one year: numbers and amounts from the indexes that hold them.
  common::DatabasePair pair(common::Program::tollux);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_only));
  for (const bool by_submission : {true, false}) {
    SCOPED_TRACE(by_submission ? "by submission" : "by publication");
    planned = plans_of("t_fyjl", [&] { ASSERT_TRUE(fees::count_fee_statistics(pair.recordset, "2024", by_submission)); });
    expect(planned, "gjbh>=?", "SEARCH TABLE t_fyjl USING COVERING INDEX ix_fyjl_amounts");
  }
  planned = plans_of("t_gjxx", [&] { ASSERT_TRUE(fees::count_fee_statistics(pair.recordset, "2024", false)); });
  expect(planned, "a_zhuangtai>=?", "SEARCH TABLE t_gjxx USING COVERING INDEX ix_gjxx_published", true);
  common::close_database(pair);
}

TEST_F(QueryPlans, ConsoleCorrespondenceAndHistory) {
  common::DatabasePair pair(common::Program::hublo);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  // The pruning at each login: whether there is anything old enough, from the time index.
  auto planned = plans_of("t_syjl", [&] { ASSERT_TRUE(console::prune_usage_log(pair.recordset, {2024, 1, 20, 9, 0, 0})); });
  expect(planned, "r_sj<?", "COVERING INDEX ix_syjl_time");
  // 作者信息: contact persons and units from the index that holds them.
  planned = plans_of("t_gjxx", [&] { ASSERT_TRUE(console::read_person_list(pair.recordset, console::PersonKind::authors)); });
  expect(planned, "a_lianxiren", "SCAN TABLE t_gjxx USING COVERING INDEX ix_gjxx_contact");
  // lettrin's start: the letters logged since the pending ones were written, through the date index.
  std::ofstream(folder.file("tmp/sghz20240001.txt"), std::ios::binary) << *platform::to_gbk("a@x\r\n张三先生：\r\n");
  planned = plans_of("t_fxjl", [&] {
    ASSERT_TRUE(correspondence::complete_logged_letters(pair.recordset, {{"sghz20240001", "收稿回执", "张三"}}));
  });
  expect(planned, "mrq>=?", "USING INDEX ix_fxjl_date");
  // The usage-log history, a page at a time by time.
  platform::Grid grid(1, 4);
  planned = plans_of("t_syjl", [&] {
    ASSERT_TRUE(manuscripts::show_usage_log(pair.connection, grid, {}));
    grid.get_cell(500, 0);
    grid.get_cell(10, 0);
  });
  expect(planned, "LIMIT", "USING INDEX ix_syjl_time");
  // Its length: counted in the narrowest index, that of a constant, not in the time index.
  const auto count = std::find_if(planned.begin(), planned.end(),
                                  [](const Planned& p) { return p.sql == "SELECT count(*) FROM \"t_syjl\""; });
  ASSERT_NE(count, planned.end());
  EXPECT_NE(count->plan.find("SCAN TABLE t_syjl USING COVERING INDEX ix_syjl_count"), std::string::npos) << count->plan;
  common::close_database(pair);

  // The sent-letter log, a page at a time by date, newest first.
  auto* log = new correspondence::sent_log_window("王");
  planned = plans_of("t_fxjl", [&] {
    platform::show_window(log, false);
    log->log_grid_->get_cell(550, 1);
  });
  expect(planned, "LIMIT", "USING INDEX ix_fxjl_date");
  platform::destroy_window(log);
}

}  // namespace
