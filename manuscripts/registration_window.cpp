#include "manuscripts/registration_window.h"

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <cmath>

#include "common/texts.h"
#include "common/usage_log.h"
#include "manuscripts/manuscript_window.h"
#include "manuscripts/receipt_letter.h"
#include "manuscripts/registration_data.h"
#include "manuscripts/registration_sheet.h"
#include "manuscripts/saved_files.h"
#include "platform/core/files.h"
#include "platform/ui/messages.h"
#include "platform/core/program.h"
#include "platform/core/text.h"

namespace manuscripts {

namespace {

constexpr int button_new = 1;
constexpr int button_save = 3;
constexpr int button_preview = 5;
constexpr int button_print = 7;

// The funding programmes offered in its cell, in this order.
constexpr const char* funding_programmes[] = {"国家自然科学基金", "部委专项研究基金", "院校专题研究基金",
                                              "国家863计划项目", "国家科技攻关计划"};

QString q(const std::string& s) { return QString::fromStdString(s); }

// Puts the names read into the list; false when they could not be read (the list then stays empty).
bool fill_list(const std::optional<std::vector<std::string>>& names, platform::WorkList& list) {
  if (!names) return false;
  for (const std::string& name : *names) list.list_add_item(q(name));
  return true;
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
  print_copy = new platform::Grid(sheet_rows, sheet_columns, area);
  platform::set_control_name(print_copy, "高级表格2");
  print_copy->setGeometry(480, 136, 96, 40);
  print_copy->hide();

  title_label = new QLabel("稿 件 登 记 表", area);
  platform::set_control_name(title_label, "标签1");
  title_label->setGeometry(8, 64, 616, 264);
  title_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont title_font("黑体");
  title_font.setPointSize(16);
  title_font.setBold(true);
  title_label->setFont(title_font);

  sheet = new platform::Grid(sheet_rows, sheet_columns, area);
  platform::set_control_name(sheet, "高级表格1");
  sheet->setGeometry(16, 92, 600, 224);

  toolbar = new platform::ImageToolbar(area);
  platform::set_control_name(toolbar, "工具条1");
  toolbar->setGeometry(0, 0, 586, 57);
  toolbar->setIconSize(QSize(24, 24));
  toolbar->add_separator_entry();
  toolbar->add_button("新建", "新建登记表", style()->standardIcon(QStyle::SP_FileIcon));
  toolbar->add_separator_entry();
  toolbar->add_button("保存", "保存当前记录", style()->standardIcon(QStyle::SP_DialogSaveButton));
  toolbar->add_separator_entry();
  toolbar->add_button("预览", "预览登记表", style()->standardIcon(QStyle::SP_FileDialogContentsView));
  toolbar->add_separator_entry();
  toolbar->add_button("打印", "打印登记表", style()->standardIcon(QStyle::SP_DialogYesButton));
  toolbar->add_separator_entry();
  toolbar->on_clicked = [this](int index) { dispatch_registration_toolbar(index); };

  category_list = new platform::WorkList(this, "栏目列表");
  industry_list = new platform::WorkList(this, "行业列表");
  organisation_list = new platform::WorkList(this, "列表框1");
  saving_label = new platform::BusyLabel("正在存储数据 ……", area);
  platform::set_control_name(saving_label, "标签3");
  saving_label->setGeometry(217, 192, 176, 24);
  saving_label->hide();
  print_queue = new platform::WorkList(this, "打印任务列表");

  sheet->on_cursor_moved = [this] { on_registration_cursor_moved(); };
  sheet->on_edit_begins = [this] { on_registration_cell_entered(); };
  sheet->on_edit_ended = [this] { on_registration_cell_edited(); };

  on_created = [this] { on_registration_window_created(); };
  on_resized = [this] { layout_registration_window(); };
  on_close_requested = [this] { on_registration_window_closing(); };

  // The window lies inside the main window without a frame of its own: a close box in its corner
  // and the two keys that close a document window close it, each through its own closing steps.
  // The keys are given as themselves: the platform's standard "close" may be either of them, and
  // two shortcuts on one key would cancel each other out.
  close_button = new QToolButton(this);
  platform::set_control_name(close_button, "关闭按钮");
  close_button->setAccessibleName("关闭");
  close_button->setToolTip("关闭稿件登记");
  close_button->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close_button->setAutoRaise(true);
  close_button->resize(24, 24);
  connect(close_button, &QToolButton::clicked, this, [this] { close(); });
  for (QKeySequence keys : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { close(); });
  }
}

void registration_window::layout_registration_window() {
  const QRect area = main_.registration_area->geometry();
  setGeometry(area.left() + 4, area.top() + 4, area.width() - 4, area.height() - 4);
  title_label->resize(width() - 24, height() - 100);
  sheet->resize(width() - 40, height() - 140);
  sheet->set_default_column_width(sheet->width() / 8 - 4);
  // The date received must show whole: its column gets the few pixels more a date needs where the
  // sheet's eighth is too narrow for it in the font of this machine.
  sheet->set_column_width(cells::date_received.col, std::max(sheet->width() / 8 - 4, date_column_width()));
  saving_label->move((width() - 176) / 2, sheet->y() + sheet->height() / 2 - 30);
  close_button->move(width() - close_button->width() - 4, 4);
  close_button->raise();
}

int registration_window::date_column_width() const {
  // The widest date the cell shows, with the cell's text margins and its border lines.
  const QString widest = "2000-00-00";
  const int margin = sheet->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, sheet) + 1;
  return sheet->fontMetrics().horizontalAdvance(widest) + 2 * margin + 4;
}

void registration_window::on_registration_window_created() {
  layout_registration_window();
  auto& rs = main_.database().recordset;
  // Parameters that could not be read are not the defaults: the first save reads them again.
  const bool numbering = read_numbering();
  // Lists that could not be read are no empty lists: the clerk is told, once for both reads.
  const bool lists = fill_lists();
  if (!numbering || !lists) platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);

  common::append_usage_row_if_possible(rs, main_.current_operator(), main_.current_rights(),
                                       common::usage_actions::registration_start);
  new_registration_form();
}

bool registration_window::fill_lists() {
  auto& rs = main_.database().recordset;
  category_list->list_clear();
  industry_list->list_clear();
  const bool categories = fill_list(read_category_names(rs), *category_list);
  return fill_list(read_industry_names(rs), *industry_list) && categories;
}

bool registration_window::read_numbering() {
  const auto parameters = read_numbering_parameters(main_.database().recordset);
  if (!parameters) return false;
  numbering_ = *parameters;
  numbering_read_ = true;
  if (numbering_.first_number_too_long)
    platform::show_message(first_number_too_long_message, platform::MB_INFORMATION, common::texts::notice_title);
  return true;
}

void registration_window::new_registration_form() {
  registration_mode_ = RegistrationMode::new_manuscript;
  fixed_number_.reset();
  receipt_due_ = false;
  printed_from_toolbar_ = false;
  const platform::DateTime now = platform::current_time();
  const int year = platform::year_of(now);
  const auto proposal = propose_number(main_.database().recordset, year, numbering_);
  // Unread numbers are said, not shown as the year's first number; the save fixes the real one.
  if (!proposal)
    platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
  build_registration_sheet(*sheet, proposal.value_or(next_number(year, std::nullopt, numbering_)), now);
  // The cursor stays where it was; its cell decides again whether the sheet may be typed into.
  sheet->set_grid_editable(
      is_value_cell(*sheet, sheet->grid_cursor_row(), sheet->grid_cursor_column()));
}

void registration_window::dispatch_registration_toolbar(int index) {
  switch (index) {
    case button_new:
      sheet->clear_grid();
      new_registration_form();
      break;
    case button_save:
      save_registration();
      break;
    case button_preview:
      preview_registration_sheet();
      break;
    case button_print:
      print_registration_sheet();
      break;
    default:
      break;
  }
}

void registration_window::on_registration_window_closing() {
  if (print_queue->list_item_count() > 0 &&
      platform::show_message("是否打印封签？", platform::MB_QUESTION, "询问？") == platform::ANSWER_YES) {
    // Every queued sheet from its file, in the order of the first saves; files and queue stay. A
    // sheet that fails is named, the others still print.
    QStringList failed;
    for (const QString& number : print_queue->items())
      if (!prepare_print_grid(saved_file_path(sheet_file_name(number.toStdString()))) ||
          !print_copy->print_grid())
        failed << number;
    if (!failed.isEmpty())
      platform::show_message("以下编号的登记表没有打印：\r\n" + failed.join("、"), platform::MB_WARNING, common::texts::notice_title);
  }
  common::append_usage_row_if_possible(main_.database().recordset, main_.current_operator(),
                                       main_.current_rights(), common::usage_actions::registration_end);
  platform::destroy_window(this);
}

bool registration_window::prepare_print_grid(const std::string& path) {
  // A file that cannot be loaded leaves the print grid as it was: the caller prints nothing.
  if (!print_copy->load_grid(q(path))) return false;
  print_copy->resize(1000, print_copy->height());
  for (int k = 1; k <= 4; ++k) {
    print_copy->set_column_width(2 * (k - 1), 70);
    print_copy->set_column_width(2 * k - 1, 110);
  }
  print_copy->set_print_title(sheet_print_title, "黑体", 22, true, 2);
  print_copy->set_page_setting(1, 200);
  print_copy->set_page_setting(3, 100);
  return true;
}

registration_window::PrintFile registration_window::print_file() const {
  // Only the sheet saved under that number may write tmp\<number>.etb. A proposal may be the number
  // another machine has just saved, and a number typed over may be another queued sheet: their sheet
  // files are never overwritten or deleted by this print. Such a sheet goes through a file of its
  // own, named as the pieces of a save, so that a print cut off leaves nothing the next start does
  // not clear.
  const QString shown = cell(cells::number);
  if (fixed_number_ && shown == q(platform::to_text(*fixed_number_)))
    return {saved_file_path(sheet_file_name(shown.toStdString())), false};
  return {platform::create_temporary_beside(saved_file_path("sheet.etb.saving")).value_or(""), true};
}

void registration_window::preview_registration_sheet() {
  const PrintFile file = print_file();
  // A preview that could not be shown has said why; nothing waits on it (queue and files stay).
  (void)print_sheet(file.path, /*preview=*/true);
  if (file.scratch) platform::remove_leftover_file(file.path);  // a piece the next recovery clears
}

void registration_window::print_registration_sheet() {
  const QString number = cell(cells::number);
  if (std::fabs(platform::to_number(number.toStdString())) <= 0.0000001) {
    platform::show_message("编号尚未确定！\r\n保存后才能正确打印！", platform::MB_INFORMATION, common::texts::notice_title);
    return;
  }
  const PrintFile file = print_file();
  const bool printed = print_sheet(file.path, /*preview=*/false);
  if (file.scratch) {
    platform::remove_leftover_file(file.path);  // a piece the next recovery clears
    return;
  }
  // Cancelled or failed: the number stays queued and its file stays for the next try.
  if (!printed) return;
  // Only this number leaves the queue (a longer number that begins with it stays).
  const int queued = print_queue->list_find_exact(number);
  if (queued >= 0) print_queue->list_delete_item(queued);
  // Printed: a sheet file that stays is printed by nothing unasked and is written anew by the next
  // save of its number.
  platform::remove_leftover_file(file.path);
  printed_from_toolbar_ = true;
}

bool registration_window::print_sheet(const std::string& path, bool preview) {
  if (path.empty() || !sheet->save_grid(q(path))) {
    platform::show_message("登记表文件保存失败！", platform::MB_WARNING, common::texts::notice_title);
    return false;
  }
  if (!prepare_print_grid(path)) {
    platform::show_message("编号为" + cell(cells::number) + "的登记表文件无法读取，没有打印！", platform::MB_WARNING,
                           common::texts::notice_title);
    return false;
  }
  if (preview) {
    print_copy->preview_grid();
    return true;
  }
  if (!print_copy->print_grid()) {
    platform::show_message("登记表没有打印！", platform::MB_INFORMATION, common::texts::notice_title);
    return false;
  }
  return true;
}


SheetValues registration_window::sheet_values() const {
  SheetValues v;
  v.number = text(cells::number);
  v.date_received = text(cells::date_received);
  v.pages = text(cells::pages);
  v.category = text(cells::category);
  v.title = text(cells::title);
  v.funding = text(cells::funding);
  v.first_author = text(cells::first_author);
  v.industry = text(cells::industry);
  v.organisation = text(cells::organisation);
  v.contact = text(cells::contact);
  v.post_code = text(cells::post_code);
  v.address = text(cells::address);
  v.work_unit = text(cells::work_unit);
  v.telephone = text(cells::telephone);
  v.qq = text(cells::qq);
  v.email = text(cells::email);
  v.co_authors = text(cells::co_authors);
  v.pictures = text(cells::pictures);
  return v;
}

void registration_window::save_registration() {
  const SheetValues values = sheet_values();
  if (!required_cells_filled(values)) {
    platform::show_message("没有选择稿件类别或稿件关键信息没有填写！\r\n拒绝保存！", platform::MB_WARNING,
                           "警告！");
    return;
  }
  saving_label->show_busy();
  platform::refresh_display(saving_label);

  const QString shown_number = cell(cells::number);
  // Whether the save was to write the sheet file and receipt, what it wrote under temporary names,
  // and whether the receipt was due and came out.
  bool files_due = false, sheet_pending = false, receipt_pending = false;
  std::optional<ReceiptOutcome> receipt;
  SaveResult result;
  if (main_.writable_database() && (numbering_read_ || read_numbering()) && main_.expert_count_known()) {
    auto& db = main_.database();
    // Files a save that died left behind are settled before this save writes its own.
    recover_saved_files_if_possible(db.recordset);
    SaveContext context;
    context.parameters = numbering_;
    context.expert_count = main_.expert_count();
    context.current_operator = main_.current_operator();
    context.now = platform::current_time();
    // New names are checked by prefix against the window's lists, as the lists were read.
    if (category_list->list_find_item(q(values.category)) == -1) context.new_category = values.category;
    if (industry_list->list_find_item(q(values.industry)) == -1) context.new_industry = values.industry;
    const bool new_number = registration_mode_ != RegistrationMode::revise;
    context.before_commit = [&](long long fixed) {
      const std::string number = platform::to_text(fixed);
      sheet->set_cell(cells::number.row, cells::number.col, q(number));
      if (new_number) discard_pending_files_of(fixed);
      // The save that adds the row writes the sheet file and the receipt, and so does the first save
      // after a print from the toolbar took the number off the queue; a later save writes a receipt
      // that did not come out before. What the queue holds decides nothing here: after a restore it
      // may still hold a number that the next manuscript is given.
      files_due = new_number || printed_from_toolbar_;
      if (files_due) sheet_pending = sheet->save_grid(q(pending_file_path(sheet_file_name(number))));
      if (files_due || receipt_due_) {
        receipt = write_receipt_letter(db, {number, values.title, values.first_author, values.email},
                                       pending_file_path(receipt_file_name(number)));
        receipt_pending = receipt == ReceiptOutcome::written;
      }
      platform::crash_point("after_file_write");
    };
    result = store_registration(db, values, new_number ? std::nullopt : fixed_number_, context);
  }
  const std::string number = platform::to_text(result.number);
  if (result.outcome != SaveOutcome::saved) {
    if (sheet_pending) discard_pending_file(sheet_file_name(number));
    if (receipt_pending) discard_pending_file(receipt_file_name(number));
    sheet->set_cell(cells::number.row, cells::number.col, shown_number);
    saving_label->hide_busy();
    if (result.outcome == SaveOutcome::number_gone)
      platform::show_message(q("编号为" + number + "的稿件记录已不存在，不能保存修改！"), platform::MB_ERROR,
                             common::texts::notice_title);
    else
      platform::show_message("数据库无法写入，记录没有保存！\r\n请稍后再试。", platform::MB_ERROR,
                             common::texts::notice_title);
    return;
  }

  std::vector<QString> problems;
  if (result.category_failed)
    problems.push_back("新的稿件类别没有存入类别列表！");
  else if (category_list->list_find_item(q(values.category)) == -1)
    category_list->list_add_item(q(values.category));
  if (result.industry_failed)
    problems.push_back("新的行业名称没有存入行业列表！");
  else if (industry_list->list_find_item(q(values.industry)) == -1)
    industry_list->list_add_item(q(values.industry));
  sheet->set_cell(cells::number.row, cells::number.col, q(number));
  if (print_queue->list_find_exact(q(number)) == -1) print_queue->list_add_item(q(number));
  if (files_due && !sheet_pending) problems.push_back("登记表文件保存失败！");

  platform::crash_point("before_rename");
  if (sheet_pending && !place_pending_file(sheet_file_name(number))) problems.push_back("登记表文件保存失败！");
  if (receipt_pending && !place_pending_file(receipt_file_name(number))) receipt = ReceiptOutcome::not_written;
  if (receipt) {
    receipt_due_ = receipt != ReceiptOutcome::written;
    if (receipt == ReceiptOutcome::template_without_markers)
      problems.push_back(receipt_without_markers_message);
    else if (receipt == ReceiptOutcome::not_written)
      problems.push_back(receipt_not_written_message);
  }
  saving_label->hide_busy();
  registration_mode_ = RegistrationMode::revise;
  fixed_number_ = result.number;
  if (files_due) printed_from_toolbar_ = false;
  for (const QString& problem : problems) platform::show_message(problem, platform::MB_WARNING, common::texts::notice_title);
  platform::show_message("记录已保存！", platform::MB_INFORMATION, common::texts::notice_title);
}

void registration_window::settle_after_restore() {
  auto& rs = main_.database().recordset;
  // The queued numbers and the sheet's own (which a print may have taken off the queue).
  QStringList numbers = print_queue->items();
  if (fixed_number_ && !numbers.contains(q(platform::to_text(*fixed_number_))))
    numbers << q(platform::to_text(*fixed_number_));
  // A receipt left for a number the restore took away would go out as a pending letter.
  auto remove = [](const std::string& path) {
    return platform::delete_file(path) || !platform::file_exists(path);
  };
  QStringList kept;
  for (const QString& candidate : numbers) {
    const std::string number = candidate.toStdString();
    // A number whose row could not be read settles nothing.
    if (number_on_file(rs, number) != false) continue;
    if (const int queued = print_queue->list_find_exact(candidate); queued >= 0) print_queue->list_delete_item(queued);
    const bool sheet_gone = remove(saved_file_path(sheet_file_name(number)));
    if (!remove(saved_file_path(receipt_file_name(number))) || !sheet_gone) kept << candidate;
    if (fixed_number_ && number == platform::to_text(*fixed_number_)) {
      registration_mode_ = RegistrationMode::new_manuscript;
      fixed_number_.reset();
      receipt_due_ = false;
      printed_from_toolbar_ = false;
    }
  }
  if (!kept.isEmpty())
    platform::show_message("以下编号的稿件记录已不存在，但登记表或回执文件无法删除：\r\n" + kept.join("、"),
                           platform::MB_WARNING, common::texts::notice_title);
  // A sheet not stored shows the number the restored rows propose.
  bool proposed = true;
  if (!fixed_number_) {
    const auto proposal = propose_number(rs, platform::year_of(platform::current_time()), numbering_);
    proposed = proposal.has_value();
    if (proposal) put(cells::number, platform::to_text(*proposal));
  }
  if (!fill_lists() || !proposed) platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
}

// ---- entry aids -------------------------------------------------------------------------------------

void registration_window::put(Cell at, const std::string& value) { sheet->set_cell(at.row, at.col, q(value)); }

void registration_window::put_details(const AuthorDetails& details) {
  for (const CellValue& d : details) put(d.at, d.value);
}

void registration_window::on_registration_cursor_moved() {
  auto& g = *sheet;
  const Cell at{g.grid_cursor_row(), g.grid_cursor_column()};
  g.set_grid_editable(is_value_cell(g, at.row, at.col));
  if (at == cells::category) {
    g.clear_cell_choices();
    for (const QString& item : category_list->items()) g.add_cell_choice(item);
    g.set_column_input(cells::category.col, platform::InputKind::DropDown);
  } else {
    g.set_column_input(cells::category.col, platform::InputKind::Text);
  }
}

void registration_window::on_registration_cell_entered() {
  auto& g = *sheet;
  const Cell at{g.grid_cursor_row(), g.grid_cursor_column()};
  if (at == cells::funding) {
    g.clear_cell_choices();
    for (const char* p : funding_programmes) g.add_cell_choice(QString::fromUtf8(p));
    g.set_column_input(cells::funding.col, platform::InputKind::DropDown);
  } else {
    g.set_column_input(cells::funding.col, platform::InputKind::Text);
  }
  // The date received and the industry share a column.
  if (at == cells::date_received) {
    g.set_column_input(cells::date_received.col, platform::InputKind::Date);
    return;
  }
  g.set_column_input(cells::date_received.col, platform::InputKind::Text);
  if (at == cells::industry) {
    if (industry_list->list_item_count() == 0) return;
    g.clear_cell_choices();
    for (const QString& item : industry_list->items()) g.add_cell_choice(item);
    g.set_column_input(cells::industry.col, platform::InputKind::DropDown);
    return;
  }
  if (at == cells::contact && platform::trim_text(text(cells::contact)).empty() &&
      !platform::trim_text(text(cells::first_author)).empty()) {
    // The contact person defaults to the first author, the work unit to the organisation.
    g.set_cell(cells::contact.row, cells::contact.col, cell(cells::first_author));
    g.set_cell(cells::work_unit.row, cells::work_unit.col, cell(cells::organisation));
  }
}

void registration_window::on_registration_cell_edited() {
  auto& g = *sheet;
  const Cell at{g.grid_cursor_row(), g.grid_cursor_column()};
  const std::string t = platform::trim_text(text(at));
  put(at, t);
  if (t.empty()) return;

  if (at == cells::pages) {
    // Read as typed (full-width digits, "12页"); what is still no number, or zero, is refused.
    const auto pages = platform::typed_number(t, "页");
    if (!pages || std::fabs(platform::to_number(*pages)) <= 0.0000001) {
      platform::show_message(common::texts::format_error, platform::MB_ERROR, common::texts::error_title);
      put(cells::pages, "");
    } else {
      put(cells::pages, *pages);
    }
    return;
  }
  if (at == cells::first_author) {
    fill_from_author(t);
    return;
  }
  if (at == cells::industry) {
    fill_from_industry();
    return;
  }
  if (at == cells::organisation) fill_from_organisation(t);
}

// The aids read while the clerk types: a read that fails copies nothing and says so, since an
// empty answer would pass for "no such author" (or "not registered yet").
void registration_window::fill_from_author(const std::string& author) {
  const AuthorLookup lookup = look_up_author(main_.database().recordset, author, text(cells::title));
  switch (lookup.outcome) {
    case AuthorLookup::Outcome::check_failed:
      platform::show_message("数据库没有连接！无法核实该稿件是否已登记！", platform::MB_ERROR, common::texts::notice_title);
      break;
    case AuthorLookup::Outcome::registered:
      platform::show_message("该稿件已登记，请核实！", platform::MB_INFORMATION, common::texts::notice_title);
      return;
    case AuthorLookup::Outcome::history_failed:
      platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
      break;
    case AuthorLookup::Outcome::looked_up:
      put_details(lookup.details);
      break;
  }
  if (text(cells::contact).empty()) put(cells::contact, author);
}

void registration_window::fill_from_industry() {
  auto& rs = main_.database().recordset;
  const std::string author = text(cells::first_author), industry = text(cells::industry);
  const auto lookup = look_up_industry(rs, author, industry);
  if (!lookup) {
    platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
    return;
  }
  if (lookup->rows == 1) {
    put_details(lookup->details);
    return;
  }
  if (lookup->rows == 0) return;
  organisation_list->list_clear();
  for (const std::string& organisation : lookup->organisations) {
    const QString u = q(organisation);
    const int found = organisation_list->list_find_item(u);
    if (found == -1 || organisation_list->list_item_text(found) != u) organisation_list->list_add_item(u);
  }

  auto& g = *sheet;
  if (organisation_list->list_item_count() == 1) {
    g.set_cell(cells::organisation.row, cells::organisation.col, organisation_list->list_item_text(0));
    // The contact person is not copied here.
    if (const auto rows = look_up_organisation(rs, author, industry, text(cells::organisation), "a_youbian"))
      put_details(rows->details);
    else
      platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
    return;
  }
  // The clerk picks the organisation in its cell from the author's organisations.
  g.clear_cell_choices();
  for (const QString& item : organisation_list->items()) g.add_cell_choice(item);
  g.set_column_input(cells::organisation.col, platform::InputKind::DropDown);
}

void registration_window::fill_from_organisation(const std::string& organisation) {
  const std::string author = text(cells::first_author), industry = text(cells::industry);
  const auto lookup = look_up_organisation(main_.database().recordset, author, industry, organisation, "a_lianxiren");
  if (lookup && lookup->rows == 1) {
    put_details(lookup->details);
  } else {
    // The work unit defaults to the organisation; whether more would be copied is not known.
    put(cells::work_unit, organisation);
    if (!lookup) platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
  }
}

}  // namespace manuscripts
