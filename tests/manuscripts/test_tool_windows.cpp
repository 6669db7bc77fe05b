// The letter-template and usage-log windows of mavrel, and that the program's shared connection
// still stores after they closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <cstdlib>

#include "manuscripts/history_data.h"
#include "manuscripts/history_window.h"
#include "manuscripts/letter_format_window.h"
#include "tests/manuscripts/registration_fixture.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/window_test_main.h"

namespace {

using manuscripts::history_window;
using manuscripts::letter_format_window;
using test_support::ScriptedMessages;

// Fixture on top of the registration one. It opens the manuscript main window directly and shows
// each tool window without a modal loop, so the test can drive it. It also reads the stored letter
// templates back and checks that a registration still saves once the tool windows are done.
class ToolWindows : public registration_fixture::Registration {
 protected:
  void open_main() {
    // The operator name given here is the one the history test expects in the start row that
    // opening appends.
    main = std::make_unique<manuscripts::manuscript_window>("clerk", "管理员");
    platform::show_window(main.get(), false);
  }
  // Shown without a modal loop, so that the test can drive it.
  template <class W>
  W* show() {
    // Each tool window takes the main window by reference, so open_main must have run first.
    auto* w = new W(*main);
    platform::show_window(w, false, main.get());
    return w;
  }
  std::vector<std::string> templates() {
    // Reads the six template columns of t_xjys by rowid. The tests rely on index k of the result
    // being the template that kind_box shows for kind k.
    const auto row = rows("t_xjys", {"sghz", "qstz", "xgtz", "lytz", "fbtz", "tgtz"}, "rowid");
    // Only the first row counts. With no row, the empty vector makes the size check fail instead
    // of indexing past the end.
    return row.empty() ? std::vector<std::string>{} : row[0];
  }
  // A registration typed and saved after the windows closed is stored.
  void registration_still_stored() {
    main->open_registration();
    type_manuscript("张三", "之后的稿件");
    ScriptedMessages boxes;
    boxes.expect("记录已保存！", 64, "提示：");
    save();
    // Exactly one row must come back, so the check also proves that nothing else was stored as a
    // registration.
    EXPECT_EQ(rows("t_gjxx", {"a_biaoti"}, "a_id"), (std::vector<std::vector<std::string>>{{"之后的稿件"}}));
  }
};

TEST_F(ToolWindows, EachTemplateIsStoredExactlyInItsOwnColumn) {
  open_main();
  const std::vector<std::string> delivered = templates();
  ASSERT_EQ(delivered.size(), 6u);
  std::vector<std::string> expected = delivered;
  // expected carries each earlier save forward, so every pass also checks that saving kind k left
  // the other five columns as they were.
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    auto* w = show<letter_format_window>();
    EXPECT_EQ(w->windowTitle(), "设置信件格式");
    EXPECT_EQ(w->kind_box->selected_index(), 0);
    // A freshly shown window starts on kind 0. After the first pass, kind 0 holds the text saved
    // then: on k = 1 it shows the string written for k = 0.
    EXPECT_EQ(w->template_box->text().toStdString(), expected[0]);
    w->kind_box->setCurrentIndex(k);  // the operator's choice
    EXPECT_EQ(w->template_box->text().toStdString(), expected[k]);
    // Leading and trailing spaces, CR LF pairs and full-width quotes make the stored column match
    // only if it is kept byte for byte, with no trimming or line-end change.
    expected[k] = "  第" + std::to_string(k) + "种：来稿“”\r\n\r\n编号为“”  ";
    w->template_box->set_text(QString::fromStdString(expected[k]));
    {
      ScriptedMessages boxes;
      boxes.expect("已保存！", 64, "提示：");
      w->save_button->click();
    }
    EXPECT_TRUE(w->saving_label->isHidden());
    w->close();  // nothing unsaved: no question
    EXPECT_FALSE(platform::window_exists(w));
    EXPECT_EQ(templates(), expected);
  }
  // An empty box stores an empty template.
  auto* w = show<letter_format_window>();
  w->kind_box->setCurrentIndex(5);
  // An empty box is saved, not refused: column 5 becomes empty and the other five stay.
  w->template_box->set_text("");
  ScriptedMessages boxes;
  boxes.expect("已保存！", 64, "提示：");
  w->save_button->click();
  w->close();
  expected[5] = "";
  EXPECT_EQ(templates(), expected);
  registration_still_stored();
}

TEST_F(ToolWindows, UnsavedTemplateEditsAreNotDroppedWithoutAsking) {
  open_main();
  const std::vector<std::string> delivered = templates();
  // The same question guards both a kind change and a close.
  const QString question = manuscripts::unsaved_template_question;
  auto* w = show<letter_format_window>();
  w->template_box->set_text("改过的回执");
  ScriptedMessages boxes;

  // No: the edits stay with their kind.
  boxes.expect(question, 36, "询问？", platform::ANSWER_NO);
  // Answering No to the switch puts the combo back on kind 0 and keeps the edited text.
  w->kind_box->setCurrentIndex(2);
  EXPECT_EQ(w->kind_box->selected_index(), 0);
  EXPECT_EQ(w->template_box->text(), "改过的回执");
  boxes.expect(question, 36, "询问？", platform::ANSWER_NO);
  w->close();
  EXPECT_TRUE(platform::window_exists(w));

  // Yes: the other kind is shown, nothing was stored.
  boxes.expect(question, 36, "询问？", platform::ANSWER_YES);
  // Yes drops the edit: kind 2 shows its stored text, not the edit.
  w->kind_box->setCurrentIndex(2);
  EXPECT_EQ(w->template_box->text().toStdString(), delivered[2]);
  w->template_box->set_text("改过的修改通知");
  boxes.expect(question, 36, "询问？", platform::ANSWER_YES);
  w->close();
  EXPECT_FALSE(platform::window_exists(w));
  // verify checks that every expected box appeared. templates() equal to delivered shows that
  // neither dropped edit was stored.
  boxes.verify();
  EXPECT_EQ(templates(), delivered);
}

TEST_F(ToolWindows, ATemplateThatCannotBeStoredIsReported) {
  open_main();
  auto* w = show<letter_format_window>();
  // Deleting the rows after the window loaded leaves the save nowhere to write. It reports with
  // style 16, and the text still counts as unsaved.
  seed([](platform::Recordset& rs) {
    ASSERT_TRUE(rs.open_table("t_xjys"));
    ASSERT_TRUE(rs.delete_records(3));
  });
  w->template_box->set_text("新模板");
  ScriptedMessages boxes;
  boxes.expect("数据保存失败！", 16, "提示：");
  w->save_button->click();
  EXPECT_TRUE(w->has_unsaved_edits());
}

// A template edited outside the program may mix CR LF, LF and CR: left as it was, it is no edit. A
// template that could not be read cannot be typed over until a read succeeds.
TEST_F(ToolWindows, TemplatesAreComparedAsStoredAndAFailedReadIsReadOnly) {
  // Lines end in CR LF, LF alone and CR alone. Finding this exact string after a save shows that
  // loading and saving both keep line ends untouched.
  const std::string mixed = "第一行\r\n第二行\n第三行\r第四行\r\n";
  seed([&](platform::Recordset& rs) {
    ASSERT_TRUE(rs.open_table("t_xjys"));
    ASSERT_TRUE(rs.write_field("qstz", mixed));
    ASSERT_TRUE(rs.update_record());
  });
  open_main();
  ScriptedMessages boxes;  // nothing is asked
  auto* w = show<letter_format_window>();
  w->kind_box->setCurrentIndex(1);
  EXPECT_FALSE(w->has_unsaved_edits());
  boxes.expect("已保存！", 64, "提示：");
  w->save_button->click();  // stored as it was
  EXPECT_EQ(templates().at(1), mixed);
  w->kind_box->setCurrentIndex(2);
  EXPECT_EQ(w->kind_box->selected_index(), 2);
  boxes.verify();

  const std::vector<std::string> stored = templates();
  // With the rows gone, reading kind 3 fails.
  seed([](platform::Recordset& rs) {
    ASSERT_TRUE(rs.open_table("t_xjys"));
    ASSERT_TRUE(rs.delete_records(3));
  });
  boxes.expect("数据库没有连接！", 16, "提示：");
  w->kind_box->setCurrentIndex(3);
  boxes.verify();
  EXPECT_TRUE(w->template_box->isReadOnly());
  EXPECT_FALSE(w->save_button->isEnabled());
  // Keystrokes into the read-only box leave it empty and unmarked, so the next kind change asks
  // nothing.
  QTest::keyClicks(w->template_box, "typed");
  EXPECT_EQ(w->template_box->text(), "");
  EXPECT_FALSE(w->has_unsaved_edits());

  // The filter matches nothing, giving an empty set to append to. The six saved values are written
  // back by position.
  seed([&](platform::Recordset& rs) {
    ASSERT_TRUE(rs.open_recordset("t_xjys", "sghz=?", {"no such template"}));
    ASSERT_TRUE(rs.add_record());
    for (int k = 0; k < 6; ++k) ASSERT_TRUE(rs.write_field(k, stored[std::size_t(k)]));
    ASSERT_TRUE(rs.update_record());
  });
  // A read that succeeds makes the box editable again.
  w->kind_box->setCurrentIndex(4);
  EXPECT_FALSE(w->template_box->isReadOnly());
  EXPECT_EQ(w->template_box->text().toStdString(), stored[4]);
  w->close();
}

// ---- usage-log history ----------------------------------------------------------------------------

TEST_F(ToolWindows, HistoryListsTheLogOldestFirst) {
  // Appended out of time order; two rows of one second keep the order they were appended in.
  struct Row {
    const char* time;
    const char* op;
    const char* rights;
    const char* action;
  };
  // Rows are appended out of time order. li and zhao share 09:00:00, so the expected list also
  // checks that the sort keeps their append order.
  const Row appended[] = {
      {"2026-03-05 09:00:00", "li", "管理员", "登陆系统"},
      {"2026-03-01 08:00:00", "wang", "", "进行稿件管理"},
      {"2026-03-05 09:00:00", "zhao", "建档员", "进行稿件登记"},
      {"2026-03-02 17:30:05", "qian", "查阅员", "结束稿件登记"},
  };
  seed([&](platform::Recordset& rs) {
    for (const Row& r : appended) {
      ASSERT_TRUE(rs.open_recordset("t_syjl", "r_id=0") && rs.add_record());
      ASSERT_TRUE(rs.write_field("r_sj", r.time));
      ASSERT_TRUE(rs.write_field("r_czz", r.op));
      ASSERT_TRUE(rs.write_field("r_sf", r.rights));
      ASSERT_TRUE(rs.write_field("r_cz", r.action));
      ASSERT_TRUE(rs.update_record());
    }
  });
  open_main();  // appends its own start row, of the test's clock (2026-03-08)
  auto* w = show<history_window>();
  auto& g = *w->log_grid;
  EXPECT_EQ(w->windowTitle(), "历史记录");
  const std::vector<std::vector<QString>> expected = {
      {"时间", "操作者", "身份", "操作"},
      {"2026-03-01 08:00:00", "wang", "", "进行稿件管理"},
      {"2026-03-02 17:30:05", "qian", "查阅员", "结束稿件登记"},
      {"2026-03-05 09:00:00", "li", "管理员", "登陆系统"},
      {"2026-03-05 09:00:00", "zhao", "建档员", "进行稿件登记"},
      {"2026-03-08 10:30:00", "clerk", "", "进行稿件管理"},
  };
  // Header row plus the four seeded rows and the start row.
  ASSERT_EQ(g.grid_row_count(), int(expected.size()));
  for (int r = 0; r < g.grid_row_count(); ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g.get_cell(r, c), expected[r][c]) << r << "," << c;
  // Every header cell is red.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(g.cell_text_colour(0, c), 0xFF0000);
  EXPECT_EQ(g.column_width_of(0), 180);
  EXPECT_EQ(g.column_width_of(3), 120);
}

// Accepted values are whole day counts from 0 to 1000000, full-width digits included, with
// surrounding spaces ignored. Rejected values are empty or blank input, a sign, a decimal point,
// an inner space and anything above 1000000.
TEST(RetentionDays, TypedAsPeopleTypeThem) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"30", 30},     {"0", 0},           {"３０", 30},         {" 7 ", 7},      {"1000000", 1000000},
      {"", {}},       {"   ", {}},        {"-1", {}},           {"3.5", {}},     {"abc", {}},
      {"1000001", {}}, {"99999999", {}},  {"3 0", {}},          {"+5", {}},
  };
  for (const auto& [typed, days] : cases) EXPECT_EQ(manuscripts::typed_retention_days(typed), days) << typed;
}

// A time already in yyyy-MM-dd HH:mm:ss form passes unchanged. "2026/3/1 8:05" is read as a date
// and shown as "2026-03-01 08:05:00". An impossible date or a word leaves only the time cell
// empty, and an empty row stays empty.
TEST(UsageLogRows, TimesInStoredFormShownAsTheyAreOthersReadAsDates) {
  using Cells = std::vector<std::string>;
  const std::pair<Cells, Cells> cases[] = {
      {{"2026-03-01 08:00:00", "wang", "管理员", "登陆系统"}, {"2026-03-01 08:00:00", "wang", "管理员", "登陆系统"}},
      {{"2026/3/1 8:05", "li", "建档员", "进行稿件登记"}, {"2026-03-01 08:05:00", "li", "建档员", "进行稿件登记"}},
      {{"2026-2-30 08:00", "zhao", "查阅员", "结束稿件登记"}, {"", "zhao", "查阅员", "结束稿件登记"}},
      {{"yesterday", "qian", "", "进行稿件管理"}, {"", "qian", "", "进行稿件管理"}},
      {{}, {}},  // deleted since the log was counted
  };
  for (const auto& [row, shown] : cases)
    EXPECT_EQ(manuscripts::usage_log_cells(row), shown) << (row.empty() ? "(deleted)" : row[0]);
}

TEST_F(ToolWindows, RetentionIsStoredOnlyWhenItIsADayCount) {
  // Without journal parameters, t_regist has no row at all, as the next test shows, so the qkcs
  // row below comes from this call.
  journal_parameters("100;200;50;300;80;0001;1");
  seed([](platform::Recordset& rs) {
    ASSERT_TRUE(rs.open_recordset("t_regist", "t_id='qkcs'"));
    ASSERT_TRUE(rs.write_field("t_sn", "90"));
    ASSERT_TRUE(rs.update_record());
  });
  auto retention = [&] { return rows("t_regist", {"t_sn"}, "t_id")[0][0]; };
  open_main();
  auto* w = show<history_window>();
  EXPECT_EQ(w->retention_box->text(), "90");
  ScriptedMessages boxes;
  // Each refused value shows the style 48 box and keeps the window open, and the stored 90 stays.
  for (const char* bad : {"", "abc", "-1"}) {
    w->retention_box->setText(bad);
    boxes.expect(manuscripts::retention_refused_message, 48, "提示：");
    w->ok_button->click();
    EXPECT_TRUE(platform::window_exists(w)) << bad;
  }
  EXPECT_EQ(retention(), "90");
  // The title bar's close stores nothing.
  w->retention_box->setText("5");
  w->close();
  EXPECT_EQ(retention(), "90");

  w = show<history_window>();
  // Full-width digits are stored as plain "30", and OK closes the window.
  w->retention_box->setText("３０");
  w->ok_button->click();
  EXPECT_FALSE(platform::window_exists(w));
  EXPECT_EQ(retention(), "30");
  registration_still_stored();
}

TEST_F(ToolWindows, RetentionWithoutJournalParametersIsReported) {
  open_main();
  auto* w = show<history_window>();
  // With no parameters the box starts empty, and OK reports instead of creating a t_regist row.
  EXPECT_EQ(w->retention_box->text(), "");
  w->retention_box->setText("30");
  ScriptedMessages boxes;
  boxes.expect(manuscripts::no_journal_parameters_message, 48, "提示：");
  w->ok_button->click();
  EXPECT_TRUE(platform::window_exists(w));
  EXPECT_TRUE(rows("t_regist", {"t_id"}, "t_id").empty());
}

// Renders the windows for a look by eye when MAVREL_SCREENSHOTS names a folder.
TEST_F(ToolWindows, Screenshots) {
  const char* out = std::getenv("MAVREL_SCREENSHOTS");
  // Skipped unless a folder is named, so ordinary runs write no images.
  if (!out) GTEST_SKIP() << "set MAVREL_SCREENSHOTS to a folder to render the windows";
  journal_parameters("100;200;50;300;80;0001;1");
  open_main();
  // No box is expected while the windows are rendered.
  ScriptedMessages boxes;
  auto* letters = show<letter_format_window>();
  letters->grab().save(QString(out) + "/mavrel_letter_format.png");
  letters->close();
  auto* history = show<history_window>();
  history->grab().save(QString(out) + "/mavrel_history.png");
}

}  // namespace
