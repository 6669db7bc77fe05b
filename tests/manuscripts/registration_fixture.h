/*
 * Builds each registration test on a fresh program folder. seed opens the hublo database
 * read-write, hands its recordset to a callback and closes it again. The helpers that put
 * parameters, earlier manuscripts, name lists, the receipt template and an expert into the
 * database are all built on seed, and so is rows, which reads a table back. open builds the
 * manuscript window under the fixed clock, shows it and opens its registration window. The cell,
 * edit and save helpers then reach that window's sheet and toolbar through main, so they are
 * usable only after open.
 */
#pragma once
// The registration window of a manuscript window opened on a fresh program folder, with helpers
// that put rows into the database and read them back, and the clerk's typing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/database.h"
#include "manuscripts/manuscript_window.h"
#include "manuscripts/registration_window.h"
#include "manuscripts/sheet_cells.h"
#include "platform/core/dates.h"
#include "platform/core/files.h"
#include "platform/core/program.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"

namespace registration_fixture {

namespace cells = manuscripts::cells;

using test_support::ProgramEnded;

// One manuscript already on file, as the save stores it (text columns with their trailing blank).
struct Earlier {
  // Give the text fields without a trailing blank: earlier() appends one to industry,
  // organisation, contact and email, and builds the address from organisation behind a fixed city
  // prefix.
  std::string number, author, title, industry, organisation, contact, email;
};

class Registration : public test_support::ProgramFolderTest {
 protected:
  // Destroys the manuscript window at the end of each test, so no window carries over into the
  // next one.
  void TearDown() override { main.reset(); }

  // While the fixture lives, a program end surfaces as a ProgramEnded exception (MainWindow
  // catches one with code 0 from 退出) instead of stopping the test process.
  test_support::EndProgramThrows ends;
  // Pins the clock to the moment given, so the year the save numbers by and the dates it writes do
  // not depend on when the test runs.
  test_support::FixedClock clock{{2026, 3, 8, 10, 30, 0}};

  // An ASSERT that fails inside f returns only from f, so close_database still runs and the test
  // is marked failed; an ASSERT that fails on the open returns before f is called.
  void seed(const std::function<void(platform::Recordset&)>& f) {
    common::DatabasePair pair(common::Program::hublo);
    ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
    f(pair.recordset);
    common::close_database(pair);
  }
  // Writes text into field 4 of a new t_regist row, by position and not by name, with t_id 'qkcs'.
  // The numbering test reads such text as semicolon-separated elements, taking the sixth as the
  // year's first number and the seventh as the step.
  void journal_parameters(const std::string& text) {
    seed([&](platform::Recordset& rs) {
      ASSERT_TRUE(rs.open_recordset("t_regist", "t_id='qkcs'"));
      ASSERT_TRUE(rs.add_record());
      ASSERT_TRUE(rs.write_field("t_id", "qkcs"));
      ASSERT_TRUE(rs.write_field(4, text));
      ASSERT_TRUE(rs.update_record());
    });
  }
  void earlier(const Earlier& e) {
    seed([&](platform::Recordset& rs) {
      ASSERT_TRUE(rs.open_recordset("t_gjxx", "a_id=0"));
      ASSERT_TRUE(rs.add_record());
      ASSERT_TRUE(rs.write_field("a_bianhao", e.number));
      ASSERT_TRUE(rs.write_field("a_diyizuozhe", e.author));
      ASSERT_TRUE(rs.write_field("a_biaoti", e.title));
      // Text columns get a trailing blank, as the save stores them (the Store test reads back "教育
      // " for a_hangye); the number, first author and title are written bare.
      ASSERT_TRUE(rs.write_field("a_hangye", e.industry + " "));
      ASSERT_TRUE(rs.write_field("a_danwei", e.organisation + " "));
      ASSERT_TRUE(rs.write_field("a_lianxiren", e.contact + " "));
      ASSERT_TRUE(rs.write_field("a_youbian", "100081 "));
      ASSERT_TRUE(rs.write_field("a_dizhi", "北京市" + e.organisation + " "));
      ASSERT_TRUE(rs.write_field("a_danwei2", e.organisation + " "));
      ASSERT_TRUE(rs.write_field("a_dianhua", "010-1234 "));
      ASSERT_TRUE(rs.write_field("a_qq", "12345 "));
      ASSERT_TRUE(rs.write_field("a_youxiang", e.email + " "));
      ASSERT_TRUE(rs.update_record());
    });
  }
  // Adds one row to table for each entry of list, writing the entry into column; id names the
  // column used in the "id=0" filter. A repeated entry gives a repeated row.
  void names(const char* table, const char* id, const char* column, std::vector<std::string> list) {
    seed([&](platform::Recordset& rs) {
      for (const auto& n : list) {
        // The recordset is reopened before each name, so every add_record starts from a freshly
        // opened set.
        ASSERT_TRUE(rs.open_recordset(table, std::string(id) + "=0"));
        ASSERT_TRUE(rs.add_record());
        ASSERT_TRUE(rs.write_field(column, n));
        ASSERT_TRUE(rs.update_record());
      }
    });
  }
  // Opens t_xjys as a whole table and overwrites sghz on its current record without add_record, so
  // the row already there changes and no row is added.
  void receipt_template(const std::string& text) {
    seed([&](platform::Recordset& rs) {
      ASSERT_TRUE(rs.open_table("t_xjys"));
      ASSERT_TRUE(rs.write_field("sghz", text));
      ASSERT_TRUE(rs.update_record());
    });
  }
  // The names of the files in tmp/, temporary ones included.
  std::vector<std::string> tmp_files() { return platform::find_files(folder.file("tmp/*")); }
  // Returns the named columns of every row of table as strings, sorted by the ORDER BY text in
  // order (for example "a_bianhao asc").
  std::vector<std::vector<std::string>> rows(const char* table, std::vector<const char*> columns,
                                             const char* order) {
    std::vector<std::vector<std::string>> out;
    seed([&](platform::Recordset& rs) {
      ASSERT_TRUE(rs.open_table_ordered(table, order));
      // Counts down from record_count and steps next_record once per row, so exactly that many
      // records are read.
      for (int i = rs.record_count(); i > 0; --i) {
        std::vector<std::string> row;
        for (const char* c : columns) row.push_back(rs.read_field(c));
        out.push_back(row);
        rs.next_record();
      }
    });
    return out;
  }

  // experts defaults to 1 because the window restricts its review items when no expert is on file
  // (see RestrictionsByRightsAndExperts); pass 0 for that case. Any nonzero value seeds exactly
  // one expert row.
  manuscripts::registration_window& open(int experts = 1) {
    if (experts)
      seed([](platform::Recordset& rs) {
        ASSERT_TRUE(rs.open_recordset("t_zhuanjia", "p_bianhao=0"));
        ASSERT_TRUE(rs.add_record());
        ASSERT_TRUE(rs.write_field("p_xingming", "专家"));
        ASSERT_TRUE(rs.update_record());
      });
    // Operator "clerk" with the rights 建档员, which keep the 建档 items and the registration usable.
    main = std::make_unique<manuscripts::manuscript_window>("clerk", "建档员");
    platform::show_window(main.get(), false);
    main->open_registration();
    // Returns the registration window that open_registration has just created.
    return *main->registration();
  }

  platform::Grid& sheet() { return *main->registration()->sheet; }
  QString cell(int r, int c) { return sheet().get_cell(r, c); }
  QString cell(manuscripts::Cell at) { return cell(at.row, at.col); }
  // The clerk types into a value cell, or opens its editor (false when the cell takes no typing).
  void edit(manuscripts::Cell at, const QString& text) { sheet().user_edit(at.row, at.col, text); }
  bool start_edit(manuscripts::Cell at) { return sheet().user_start_edit(at.row, at.col); }
  // The clerk types a whole manuscript (the window's own aids run on the way).
  void type_manuscript(const QString& author, const QString& title) {
    // These are the same four cells the save driver fills before it saves; each goes through
    // user_edit, so the window reacts as it would to the clerk's typing.
    edit(cells::category, "综述");
    edit(cells::title, title);
    edit(cells::first_author, author);
    edit(cells::email, "author@example.cn");
  }
  // Entry 3 of the registration toolbar is 保存, as the save driver marks it (entry 1 is 新建).
  void save() { main->registration()->toolbar->click(3); }

  // The window under test; it stays null until open().
  std::unique_ptr<manuscripts::manuscript_window> main;
};

}  // namespace registration_fixture
