#include "manuscripts/registration_window.h"

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QStyle>
#include <cmath>

#include "common/schema.h"
#include "common/usage_log.h"
#include "manuscripts/manuscript_window.h"
#include "manuscripts/receipt_letter.h"
#include "manuscripts/registration_sheet.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace manuscripts {

namespace gjxx = common::schema::t_gjxx;

namespace {

constexpr int button_new = 1;
constexpr int button_save = 3;

// The funding programmes offered at (1,6), in this order.
constexpr const char* funding_programmes[] = {"国家自然科学基金", "部委专项研究基金", "院校专题研究基金",
                                              "国家863计划项目", "国家科技攻关计划"};

QString q(const std::string& s) { return QString::fromStdString(s); }

void fill_list(platform::Recordset& rs, const char* table, const char* column, platform::WorkList& list) {
  rs.open_table_ordered(table, std::string(column) + " asc");
  for (int i = rs.record_count(); i > 0; --i) {
    list.list_add_item(q(rs.read_field(column)));
    rs.next_record();
  }
  rs.close_recordset();
}

}  // namespace

registration_window::registration_window(manuscript_window& main) : main_(main) {
  // A child of the main window's client area rather than a window of its own.
  setParent(main.client(), Qt::Widget);
  setObjectName("registration_window");
  setWindowTitle("稿件登记");
  setGeometry(50, 50, 640, 364);
  setAutoFillBackground(true);
  QWidget* area = client();

  // Created bottom-up, so that the stacking order is that of the definition.
  高级表格2 = new platform::Grid(sheet_rows, sheet_columns, area);
  platform::set_control_name(高级表格2, "高级表格2");
  高级表格2->setGeometry(480, 136, 96, 40);
  高级表格2->hide();

  标签1 = new QLabel("稿 件 登 记 表", area);
  platform::set_control_name(标签1, "标签1");
  标签1->setGeometry(8, 64, 616, 264);
  标签1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont title_font("黑体");
  title_font.setPointSize(16);
  title_font.setBold(true);
  标签1->setFont(title_font);

  高级表格1 = new platform::Grid(sheet_rows, sheet_columns, area);
  platform::set_control_name(高级表格1, "高级表格1");
  高级表格1->setGeometry(16, 92, 600, 224);

  工具条1 = new platform::ImageToolbar(area);
  platform::set_control_name(工具条1, "工具条1");
  工具条1->setGeometry(0, 0, 586, 57);
  工具条1->setIconSize(QSize(24, 24));
  工具条1->add_separator_entry();
  工具条1->add_button("新建", "新建登记表", style()->standardIcon(QStyle::SP_FileIcon));
  工具条1->add_separator_entry();
  工具条1->add_button("保存", "保存当前记录", style()->standardIcon(QStyle::SP_DialogSaveButton));
  工具条1->add_separator_entry();
  工具条1->add_button("预览", "预览登记表", style()->standardIcon(QStyle::SP_FileDialogContentsView));
  工具条1->add_separator_entry();
  工具条1->add_button("打印", "打印登记表", style()->standardIcon(QStyle::SP_DialogYesButton));
  工具条1->add_separator_entry();
  工具条1->on_clicked = [this](int index) { dispatch_registration_toolbar(index); };

  栏目列表 = new platform::WorkList(this, "栏目列表");
  行业列表 = new platform::WorkList(this, "行业列表");
  列表框1 = new platform::WorkList(this, "列表框1");
  标签3 = new platform::BusyLabel("正在存储数据 ……", area);
  platform::set_control_name(标签3, "标签3");
  标签3->setGeometry(217, 192, 176, 24);
  标签3->hide();
  打印任务列表 = new platform::WorkList(this, "打印任务列表");

  高级表格1->on_cursor_moved = [this] { on_registration_cursor_moved(); };
  高级表格1->on_edit_begins = [this] { on_registration_cell_entered(); };
  高级表格1->on_edit_ended = [this] { on_registration_cell_edited(); };

  on_created = [this] { on_registration_window_created(); };
  on_resized = [this] { layout_registration_window(); };
  on_close_requested = [this] { on_registration_window_closing(); };

  // The window has no frame of its own: the keys that close a document window close it.
  for (QKeySequence keys : {QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(QKeySequence::Close)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { close(); });
  }
}

void registration_window::layout_registration_window() {
  const QRect area = main_.标签2->geometry();
  setGeometry(area.left() + 4, area.top() + 4, area.width() - 4, area.height() - 4);
  标签1->resize(width() - 24, height() - 100);
  高级表格1->resize(width() - 40, height() - 140);
  高级表格1->set_default_column_width(高级表格1->width() / 8 - 4);
  标签3->move((width() - 176) / 2, 高级表格1->y() + 高级表格1->height() / 2 - 30);
}

void registration_window::on_registration_window_created() {
  layout_registration_window();
  auto& rs = main_.database().recordset;
  namespace regist = common::schema::t_regist;
  rs.open_recordset(regist::table, "t_id=?", {regist::journal_parameter_row});
  const std::string parameters = rs.read_field(4);  // journal_parameters, by position
  rs.close_recordset();
  numbering_ = numbering_parameters(parameters);
  if (numbering_.first_number_too_long)
    platform::show_message(first_number_too_long_message, platform::MB_INFORMATION, "提示：");

  fill_list(rs, common::schema::t_lanmu::table, "lmmc", *栏目列表);
  fill_list(rs, common::schema::t_hangye::table, "hymc", *行业列表);

  common::append_usage_row(rs, main_.current_operator(), main_.current_rights(),
                           common::usage_actions::registration_start);
  new_registration_form();
}

void registration_window::new_registration_form() {
  registration_mode_ = mode_new;
  fixed_number_.reset();
  const platform::DateTime now = platform::current_time();
  const long long proposal =
      propose_number(main_.database().recordset, platform::year_of(now), numbering_);
  build_registration_sheet(*高级表格1, proposal, now);
  // The cursor stays where it was; its cell decides again whether the sheet may be typed into.
  高级表格1->set_grid_editable(
      is_value_cell(*高级表格1, 高级表格1->grid_cursor_row(), 高级表格1->grid_cursor_column()));
}

void registration_window::dispatch_registration_toolbar(int index) {
  switch (index) {
    case button_new:
      高级表格1->clear_grid();
      new_registration_form();
      break;
    case button_save:
      save_registration();
      break;
    default:
      // 预览 and 打印 come with the printing of the sheet.
      break;
  }
}

void registration_window::on_registration_window_closing() {
  common::append_usage_row(main_.database().recordset, main_.current_operator(),
                           main_.current_rights(), common::usage_actions::registration_end);
  platform::destroy_window(this);
}

std::string registration_window::sheet_file(const std::string& number) {
  return platform::native_path("tmp\\" + number + ".etb");
}

SheetValues registration_window::sheet_values() const {
  SheetValues v;
  v.number = text(0, 1);
  v.date_received = text(0, 3);
  v.pages = text(0, 5);
  v.category = text(0, 7);
  v.title = text(1, 1);
  v.funding = text(1, 6);
  v.first_author = text(2, 1);
  v.industry = text(2, 3);
  v.organisation = text(2, 5);
  v.contact = text(3, 1);
  v.post_code = text(3, 3);
  v.address = text(3, 5);
  v.work_unit = text(4, 1);
  v.telephone = text(4, 5);
  v.qq = text(5, 1);
  v.email = text(5, 5);
  v.co_authors = text(6, 1);
  v.pictures = text(6, 7);
  return v;
}

bool registration_window::ensure_writable_database() {
  auto& db = main_.database();
  // Other windows of the program may have closed the shared connection, or left it read only.
  if (db.connection.is_connected() && !db.connection.read_only()) return true;
  common::close_database(db);
  return common::open_database(db, common::mode_read_write) && !db.connection.read_only();
}

void registration_window::save_registration() {
  const SheetValues values = sheet_values();
  if (!required_cells_filled(values)) {
    platform::show_message("没有选择稿件类别或稿件关键信息没有填写！\r\n拒绝保存！", platform::MB_WARNING,
                           "警告！");
    return;
  }
  标签3->show_busy();
  platform::refresh_display(标签3);

  SaveResult result;
  if (ensure_writable_database()) {
    SaveContext context{numbering_, main_.expert_count(), main_.current_operator(),
                        platform::current_time()};
    result = store_registration(main_.database(), values,
                                registration_mode_ == mode_revise ? fixed_number_ : std::nullopt, context);
  }
  if (result.outcome != SaveOutcome::saved) {
    标签3->hide_busy();
    if (result.outcome == SaveOutcome::number_gone)
      platform::show_message(q("编号为" + platform::to_text(result.number) +
                               "的稿件记录已不存在，不能保存修改！"),
                             platform::MB_ERROR, "提示：");
    else
      platform::show_message("数据库无法写入，记录没有保存！\r\n请稍后再试。", platform::MB_ERROR,
                             "提示：");
    return;
  }
  const std::string number = platform::to_text(result.number);
  auto& rs = main_.database().recordset;

  // New names are checked by prefix against the window's lists, as the lists were read.
  if (栏目列表->list_find_item(q(values.category)) == -1) {
    add_category(rs, values.category);
    栏目列表->list_add_item(q(values.category));
  }
  if (行业列表->list_find_item(q(values.industry)) == -1) {
    add_industry(rs, values.industry);
    行业列表->list_add_item(q(values.industry));
  }
  高级表格1->set_cell(0, 1, q(number));

  std::vector<QString> problems;
  if (打印任务列表->list_find_item(q(number)) == -1) {
    打印任务列表->list_add_item(q(number));
    if (!高级表格1->save_grid(q(sheet_file(number)))) problems.push_back("登记表文件保存失败！");
    const ReceiptOutcome receipt =
        write_receipt_letter(main_.database(), {number, values.title, values.first_author, values.email});
    if (receipt == ReceiptOutcome::template_without_markers)
      problems.push_back(receipt_without_markers_message);
    else if (receipt == ReceiptOutcome::not_written)
      problems.push_back(receipt_not_written_message);
  }
  标签3->hide_busy();
  registration_mode_ = mode_revise;
  fixed_number_ = result.number;
  for (const QString& problem : problems) platform::show_message(problem, platform::MB_WARNING, "提示：");
  platform::show_message("记录已保存！", platform::MB_INFORMATION, "提示：");
}

// ---- entry aids -------------------------------------------------------------------------------------

void registration_window::put(int r, int c, const std::string& value) { 高级表格1->set_cell(r, c, q(value)); }

namespace {

// The author's details on the sheet, in the order the aids copy them: each aid copies the tail of
// this list that begins at the first column it takes.
struct Detail {
  const char* column;
  int row, col;
};
constexpr Detail author_details[] = {
    {"a_hangye", 2, 3},  {"a_danwei", 2, 5}, {"a_lianxiren", 3, 1}, {"a_youbian", 3, 3}, {"a_dizhi", 3, 5},
    {"a_danwei2", 4, 1}, {"a_dianhua", 4, 5}, {"a_qq", 5, 1},        {"a_youxiang", 5, 5},
};

}  // namespace

void registration_window::copy_details_from(const char* first_column) {
  auto& rs = main_.database().recordset;
  bool copying = false;
  for (const Detail& d : author_details) {
    copying = copying || std::string_view(d.column) == first_column;
    // Stored values carry a trailing blank; copied back untrimmed they would grow with each save.
    if (copying) put(d.row, d.col, platform::trim_text(rs.read_field(d.column)));
  }
}

void registration_window::on_registration_cursor_moved() {
  auto& g = *高级表格1;
  const int r = g.grid_cursor_row(), c = g.grid_cursor_column();
  g.set_grid_editable(is_value_cell(g, r, c));
  if (r == 0 && c == 7) {
    g.clear_cell_choices();
    for (const QString& item : 栏目列表->items()) g.add_cell_choice(item);
    g.set_column_input(7, platform::InputKind::DropDown);
  } else {
    g.set_column_input(7, platform::InputKind::Text);
  }
}

void registration_window::on_registration_cell_entered() {
  auto& g = *高级表格1;
  const int r = g.grid_cursor_row(), c = g.grid_cursor_column();
  if (r == 1 && c == 6) {
    g.clear_cell_choices();
    for (const char* p : funding_programmes) g.add_cell_choice(QString::fromUtf8(p));
    g.set_column_input(6, platform::InputKind::DropDown);
  } else {
    g.set_column_input(6, platform::InputKind::Text);
  }
  if (r == 0 && c == 3) {
    g.set_column_input(3, platform::InputKind::Date);
    return;
  }
  g.set_column_input(3, platform::InputKind::Text);
  if (r == 2 && c == 3) {
    if (行业列表->list_item_count() == 0) return;
    g.clear_cell_choices();
    for (const QString& item : 行业列表->items()) g.add_cell_choice(item);
    g.set_column_input(3, platform::InputKind::DropDown);
    return;
  }
  if (r == 3 && c == 1 && platform::trim_text(text(3, 1)).empty() &&
      !platform::trim_text(text(2, 1)).empty()) {
    // The contact person defaults to the first author, the work unit to the organisation.
    g.set_cell(3, 1, cell(2, 1));
    g.set_cell(4, 1, cell(2, 5));
  }
}

void registration_window::on_registration_cell_edited() {
  auto& g = *高级表格1;
  const int r = g.grid_cursor_row(), c = g.grid_cursor_column();
  const std::string t = platform::trim_text(text(r, c));
  put(r, c, t);
  if (t.empty()) return;

  if (r == 0 && c == 5) {
    // Read as typed (full-width digits, "12页"); what is still no number, or zero, is refused.
    const auto pages = platform::typed_number(t, "页");
    if (!pages || std::fabs(platform::to_number(*pages)) <= 0.0000001) {
      platform::show_message("格式错误！", platform::MB_ERROR, "错误！");
      put(0, 5, "");
    } else {
      put(0, 5, *pages);
    }
    return;
  }
  if (r == 2 && c == 1) {
    fill_from_author(t);
    return;
  }
  if (r == 2 && c == 3) {
    fill_from_industry();
    return;
  }
  if (r == 2 && c == 5) fill_from_organisation(t);
}

// The sheet is compared with stored rows whose text columns carry a trailing blank (the save adds
// it): a value matches the column with or without that blank.
namespace {
constexpr char industry_is[] = "(a_hangye=? or a_hangye=?)";
constexpr char organisation_is[] = "(a_danwei=? or a_danwei=?)";
}  // namespace

void registration_window::fill_from_author(const std::string& author) {
  auto& rs = main_.database().recordset;
  rs.open_recordset(gjxx::table, "a_diyizuozhe=? and a_biaoti=?",
                    {author, platform::trim_text(text(1, 1))});
  if (rs.record_count() > 0) {
    rs.close_recordset();
    platform::show_message("该稿件已登记，请核实！", platform::MB_INFORMATION, "提示：");
    return;
  }
  rs.open_recordset(gjxx::table, "a_diyizuozhe=? order by a_date", {author});
  if (rs.record_count() == 1) {
    copy_details_from("a_hangye");
  }
  rs.close_recordset();
  if (text(3, 1).empty()) put(3, 1, author);
}

void registration_window::fill_from_industry() {
  auto& rs = main_.database().recordset;
  const std::string author = text(2, 1), industry = text(2, 3);
  rs.open_recordset(gjxx::table, std::string("a_diyizuozhe=? and ") + industry_is + " order by a_date",
                    {author, industry, industry + " "});
  const int rows = rs.record_count();
  if (rows == 1) {
    copy_details_from("a_danwei");
    rs.close_recordset();
    return;
  }
  if (rows == 0) {
    rs.close_recordset();
    return;
  }
  列表框1->list_clear();
  for (int i = rows; i > 0; --i) {
    const QString u = q(platform::trim_text(rs.read_field("a_danwei")));
    const int found = 列表框1->list_find_item(u);
    if (found == -1 || 列表框1->list_item_text(found) != u) 列表框1->list_add_item(u);
    rs.next_record();
  }
  rs.close_recordset();

  auto& g = *高级表格1;
  if (列表框1->list_item_count() == 1) {
    g.set_cell(2, 5, 列表框1->list_item_text(0));
    const std::string organisation = text(2, 5);
    rs.open_recordset(gjxx::table,
                      std::string("a_diyizuozhe=? and ") + industry_is + " and " + organisation_is +
                          " order by a_date",
                      {author, industry, industry + " ", organisation, organisation + " "});
    copy_details_from("a_youbian");  // the contact person is not copied here
    rs.close_recordset();
    return;
  }
  // The clerk picks the organisation at (2,5) from the author's organisations.
  g.clear_cell_choices();
  for (const QString& item : 列表框1->items()) g.add_cell_choice(item);
  g.set_column_input(5, platform::InputKind::DropDown);
}

void registration_window::fill_from_organisation(const std::string& organisation) {
  auto& rs = main_.database().recordset;
  const std::string author = text(2, 1), industry = text(2, 3);
  rs.open_recordset(gjxx::table,
                    std::string("a_diyizuozhe=? and ") + industry_is + " and " + organisation_is +
                        " order by a_date",
                    {author, industry, industry + " ", organisation, organisation + " "});
  if (rs.record_count() == 1) {
    copy_details_from("a_lianxiren");
  } else {
    put(4, 1, organisation);
  }
  rs.close_recordset();
}

}  // namespace manuscripts
