#include "correspondence/pending_letters_window.h"

#include <algorithm>

#include "common/pending_letters.h"
#include "common/texts.h"
#include "common/usage_log.h"
#include "correspondence/letter_claims.h"
#include "correspondence/letter_printing.h"
#include "correspondence/letters.h"
#include "platform/core/files.h"
#include "platform/net/mail.h"
#include "platform/ui/messages.h"
#include "platform/core/program.h"
#include "platform/core/text.h"

namespace correspondence {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// Letters the handlers found gone (e-mailed, confirmed or deleted from another machine meanwhile).
const QString gone_caption = QStringLiteral("以下编号的信件已不存在，未作处理：");
// A mail whose row the log cannot take could be sent again: no mail goes without it.
const QString log_not_writable = QStringLiteral("数据库无法写入，信件没有发出！");
const QString mailed_not_logged =
    QStringLiteral("以下编号的邮件已发出，但发信记录暂时无法保存，将在下次处理信件时补记：");
// Neither the log nor tmp\ took the record of the mail: the letter will be listed again.
const QString mailed_not_recorded =
    QStringLiteral("以下编号的邮件已发出，但发信记录无法保存，下次处理信件时仍会列出，请勿再次发送：");
const QString mailed_and_logged = QStringLiteral("以下编号的信件已发出并登记，现已移出待处理信件：");

QString numbered(const QString& caption, const QStringList& numbers) {
  QString text = caption;
  for (const QString& n : numbers) text += "\r\n" + n;
  return text;
}

}  // namespace

pending_letters_window::pending_letters_window(std::string operator_name, QWidget* parent)
    : platform::Window(parent), current_operator_(std::move(operator_name)) {
  setObjectName("pending_letters_window");
  setWindowTitle("待处理信件");
  setGeometry(50, 50, 707, 502);
  // Kept above the office's other windows; message boxes switch it off around themselves.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  QWidget* c = client();

  auto* background = new QLabel(c);
  platform::set_control_name(background, "标签1");
  background->setGeometry(0, 0, 707, 502);
  auto* group = new QGroupBox(c);
  platform::set_control_name(group, "分组框1");
  group->setGeometry(6, 2, 695, 430);
  auto* list_title = new QLabel("待处理信件列表", group);
  platform::set_control_name(list_title, "标签3");
  list_title->setGeometry(8, 8, 200, 20);
  auto* text_title = new QLabel("信件内容", group);
  platform::set_control_name(text_title, "标签4");
  text_title->setGeometry(352, 8, 200, 20);

  letters_grid_ = new platform::Grid(5, 4, group);
  platform::set_control_name(letters_grid_, "高级表格1");
  letters_grid_->setGeometry(8, 30, 336, 392);
  list_title->setBuddy(letters_grid_);
  letter_text_ = new platform::MultiLineEdit(group);
  platform::set_control_name(letter_text_, "编辑框1");
  letter_text_->setGeometry(352, 30, 335, 392);
  text_title->setBuddy(letter_text_);

  tick_all_box_ = new platform::CheckBox("全选", c);
  platform::set_control_name(tick_all_box_, "选择框1");
  tick_all_box_->setGeometry(12, 442, 60, 26);
  auto button = [&](const char* name, const char* caption, int x) {
    auto* b = new platform::Button(caption, c);
    platform::set_control_name(b, name);
    b->setFlat(true);
    b->setGeometry(x, 440, 94, 30);
    return b;
  };
  reply_button_ = button("超级按钮1", "回    复", 76);
  confirm_button_ = button("超级按钮6", "确认回复", 176);
  delete_button_ = button("超级按钮4", "删    除", 276);
  auto_reply_button_ = button("超级按钮2", "自动回复", 376);
  print_button_ = button("超级按钮3", "自动打印", 476);
  save_button_ = button("超级按钮5", "保存修改", 576);

  busy_label_ = new platform::BusyLabel("正在查找…… ", c);
  platform::set_control_name(busy_label_, "标签2");
  busy_label_->setGeometry(12, 476, 440, 20);
  busy_label_->show();  // visible at design
  progress_bar_ = new platform::ProgressBar(c);
  platform::set_control_name(progress_bar_, "进度条1");
  progress_bar_->setGeometry(460, 478, 236, 16);
  progress_bar_->hide();
  work_list_ = new platform::WorkList(this, "回复邮件列表");
  printer_.set_document_name("待处理信件");

  on_created = [this] { load_pending_letters(); };
  on_close_requested = [this] { close_pending_letters(); };
  letters_grid_->on_cursor_moved = [this] { show_pending_letter(); };
  letters_grid_->on_edit_ended = [this] { on_letter_tick_changed(); };
  tick_all_box_->on_clicked = [this] { tick_all_letters(); };
  reply_button_->on_clicked = [this] { reply_by_mail(); };
  confirm_button_->on_clicked = [this] { confirm_posted_letters(); };
  delete_button_->on_clicked = [this] { delete_ticked_letters(); };
  auto_reply_button_->on_clicked = [this] { auto_reply(); };
  print_button_->on_clicked = [this] { print_letters_without_address(); };
  save_button_->on_clicked = [this] { save_letter_edits(); };
}

int pending_letters_window::message(const QString& text, int flags, const QString& title) {
  return platform::show_message_over_topmost(this, text, flags, title);
}

bool pending_letters_window::is_ticked(int row) const { return letters_grid_->is_checked(row, 0); }

bool pending_letters_window::is_left_out(int row) const {
  return left_out_.contains(letters_grid_->get_cell(row, 1));
}

void pending_letters_window::gather_ticked_letters(bool for_sending) {
  work_list_->list_clear();
  for (int r = 1; r < letters_grid_->grid_row_count(); ++r)
    if (is_ticked(r) && !(for_sending && is_left_out(r)))
      work_list_->list_add_item(letters_grid_->get_cell(r, 1));
}

void pending_letters_window::remove_letter_row(int row) {
  if (s(letters_grid_->get_cell(row, 1)) + ".txt" == current_letter_file_) {
    current_letter_file_.clear();
    letter_text_->set_text(QString());
  }
  letters_grid_->delete_grid_row(row);
}

void pending_letters_window::leave_out(const QString& number) {
  left_out_.insert(number);
  if (const int row = find_letter_row(number); row > 0) letters_grid_->set_check(row, 0, false);
}

int pending_letters_window::find_letter_row(const QString& number) const {
  for (int r = 1; r < letters_grid_->grid_row_count(); ++r)
    if (letters_grid_->get_cell(r, 1) == number) return r;
  return -1;
}

void pending_letters_window::tell_gone(const QStringList& numbers) {
  if (!numbers.isEmpty()) message(numbered(gone_caption, numbers));
}

// ---- listing, closing ----------------------------------------------------------------------------

void pending_letters_window::load_pending_letters() {
  if (!common::open_database(database_, common::mode_read_write)) {
    // Letters must not be sent or confirmed without their log rows.
    platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
    closed_ = true;
    platform::end_program(0);
  }
  // Letters can still be read, edited and printed; sending and confirming say so again.
  if (database_.connection.read_only())
    platform::show_message("数据库无法写入，信件不能发出或登记！", platform::MB_ERROR, common::texts::notice_title);
  common::append_usage_row_if_possible(database_.recordset, current_operator_, "",
                                       common::usage_actions::pending_letters);
  database_.recordset.close_recordset();

  reply_button_->setToolTip("回复选中的信件");
  auto_reply_button_->setToolTip("自动回复所有待处理信件");
  print_button_->setToolTip("打印没有邮件地址的信件");
  delete_button_->setToolTip("删除选中的信件");
  save_button_->setToolTip("保存修改的信件内容");
  confirm_button_->setToolTip("确认信件已打印发出");

  platform::Grid* g = letters_grid_;
  g->set_region_colour(0, 0, 0, 3, 0xFF0000);  // pure blue
  g->set_column_input(0, platform::InputKind::CheckBox);
  g->set_column_width(0, 42);
  g->set_column_width(1, 110);
  const char* titles[] = {"选择", "编号", "类别", "收信人"};
  for (int c = 0; c < 4; ++c) g->set_cell(0, c, titles[c]);

  // Letters that runs which died had claimed go back to the pending letters, or, when they were
  // mailed, get their log rows. A run that died between logging a letter and removing its file left
  // it pending: it is completed now, before anything is listed or sent, so that it is never sent
  // twice.
  const SettledClaims settled = settle_letter_claims(database_, true);
  std::vector<ListedLetter> letters = list_pending_letters();
  const auto logged = complete_logged_letters(database_.recordset, letters);
  if (!logged) {
    busy_label_->hide_busy();
    platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
    close_pending_letters();
    return;
  }
  std::erase_if(letters, [&](const ListedLetter& l) {
    return std::find(logged->removed.begin(), logged->removed.end(), l.number) != logged->removed.end();
  });
  for (const std::string& number : logged->kept) left_out_.insert(q(number));

  int r = 1;
  for (const ListedLetter& letter : letters) {
    g->set_cell(r, 1, q(letter.number));
    g->set_cell(r, 2, q(letter.kind_label));
    g->set_cell(r, 3, q(letter.recipient));
    if (r == g->grid_row_count() - 1) g->set_grid_row_count(g->grid_row_count() + 1);
    ++r;
  }
  // The design rows that stayed empty, and the one appended after the last letter.
  for (int row = 0; row < g->grid_row_count();) {
    if (g->get_cell(row, 1).isEmpty())
      g->delete_grid_row(row);
    else
      ++row;
  }
  busy_label_->hide_busy();
  auto numbers = [](const std::vector<std::string>& list) {
    QStringList out;
    for (const std::string& n : list) out << q(n);
    return out;
  };
  const QStringList completed = numbers(settled.completed) + numbers(logged->removed);
  const QStringList kept = numbers(settled.kept) + numbers(logged->kept);
  if (!completed.isEmpty())
    platform::show_message(numbered(mailed_and_logged, completed), platform::MB_INFORMATION, common::texts::notice_title);
  if (!kept.isEmpty())
    platform::show_message(numbered("以下编号的信件已发出并登记，但信件文件无法删除，本次不再处理：", kept),
                           platform::MB_INFORMATION, common::texts::notice_title);
  if (!settled.due.empty())
    platform::show_message(numbered(mailed_not_logged, numbers(settled.due)), platform::MB_INFORMATION,
                           common::texts::notice_title);
  if (g->grid_row_count() < 2) {
    platform::show_message("没有待处理信件！", platform::MB_INFORMATION, common::texts::notice_title);
    close_pending_letters();
  }
}

void pending_letters_window::close_pending_letters() {
  if (closed_) return;
  closed_ = true;
  common::append_usage_row_if_possible(database_.recordset, current_operator_, "",
                                       common::usage_actions::pending_letters_end);
  common::close_database(database_);
  // Gone before the end, so that nothing waits on it where the end is only recorded (tests).
  platform::destroy_window(this);
  platform::end_program(0);
}

// ---- showing, ticking, saving --------------------------------------------------------------------

void pending_letters_window::show_pending_letter() {
  platform::Grid* g = letters_grid_;
  g->set_grid_editable(g->grid_cursor_column() == 0);
  const int row = g->grid_cursor_row();
  // The title row names no letter.
  if (row < 1) return;
  const QString number = g->get_cell(row, 1);
  current_letter_file_ = s(number) + ".txt";
  const auto text = read_letter(s(number));
  letter_text_->set_text(text ? q(*text) : QString());
  platform::refresh_display(letter_text_);
}

void pending_letters_window::on_letter_tick_changed() {
  if (letters_grid_->grid_cursor_column() == 0 && !is_ticked(letters_grid_->grid_cursor_row()))
    tick_all_box_->set_checked(false);
}

void pending_letters_window::tick_all_letters() {
  if (!tick_all_box_->is_checked()) return;
  for (int r = 1; r < letters_grid_->grid_row_count(); ++r)
    if (!is_left_out(r)) letters_grid_->set_check(r, 0, true);
}

void pending_letters_window::save_letter_edits() {
  if (current_letter_file_.empty()) {
    message("没有选择信件！");
    return;
  }
  const std::string number = current_letter_file_.substr(0, current_letter_file_.size() - 4);
  // A letter sent, confirmed or deleted meanwhile is not written back into tmp\ as a new letter.
  if (!platform::file_exists(common::letter_path(number))) {
    message("信件" + q(number) + "已不存在，修改内容未保存！");
    return;
  }
  const auto original = read_letter(number);
  const std::string edited = s(letter_text_->text());
  if (!common::write_letter(number, original ? keep_line_ends(*original, edited) : edited)) {
    message("信件" + q(number) + "保存失败！");
    return;
  }
  message("修改内容已保存");
}

void pending_letters_window::delete_ticked_letters() {
  busy_label_->show_busy("正在查找选中的信件……");
  gather_ticked_letters(false);
  const int n = work_list_->list_item_count();
  if (n == 0) {
    busy_label_->hide_busy();
    message("没有选择要删除的信件！");
    return;
  }
  if (message("真的要删除选中的信件？", platform::MB_QUESTION, "询问？") != platform::ANSWER_YES) {
    busy_label_->hide_busy();
    return;
  }
  busy_label_->show_busy("正在删除信件……");
  progress_bar_->set_position(0);
  progress_bar_->show();
  QSet<QString> failed;
  for (int i = 1; i <= n; ++i) {
    const QString number = work_list_->list_item_text(i - 1);
    const bool deleted = common::remove_letter(s(number));
    if (deleted) platform::crash_point("lettrin-letter-deleted");
    else failed.insert(number);
    progress_bar_->set_position(i * 100 / n);
    platform::refresh_display(progress_bar_);
    busy_label_->show_busy("信件" + number + (deleted ? "已删除！" : "删除失败！"));
  }
  // A letter whose file stayed keeps its row: it would be listed again at the next start.
  QStringList not_deleted;
  for (int r = 1; r < letters_grid_->grid_row_count();) {
    if (is_ticked(r) && !failed.contains(letters_grid_->get_cell(r, 1))) {
      remove_letter_row(r);
      platform::refresh_display(letters_grid_);
    } else {
      if (is_ticked(r)) not_deleted << letters_grid_->get_cell(r, 1);
      ++r;
    }
  }
  work_list_->list_clear();
  busy_label_->hide_busy();
  progress_bar_->hide();
  if (not_deleted.isEmpty())
    message("信件已删除！");
  else
    message(numbered("以下编号的信件无法删除，仍保留：", not_deleted));
}

// ---- e-mail ----------------------------------------------------------------------------------------

pending_letters_window::MailOutcome pending_letters_window::mail_one_letter(
    platform::MailClient& mail, const std::string& sender, const QString& number, int row, QString& why) {
  const std::string n = s(number);
  const auto pending = read_letter(n);
  if (!pending) return MailOutcome::gone;  // sent or confirmed from another machine meanwhile
  if (!common::is_mailable(first_line(*pending))) return MailOutcome::no_address;
  // Only the machine whose claim succeeds mails it; the others find it gone.
  switch (claim_letter(n)) {
    case Claim::gone: return MailOutcome::gone;
    case Claim::refused: return MailOutcome::not_sent;
    case Claim::claimed: break;
  }
  const auto give_back = [&](MailOutcome outcome) {
    // One that cannot be given back stays claimed: hidden until this program ends (the next 回复
    // finds it gone), then the next start gives it back.
    (void)release_letter(n);
    return outcome;
  };
  // What is mailed is the claimed file as it is now.
  const auto bytes = platform::read_whole_file(claimed_letter_path(n));
  if (!bytes) return give_back(MailOutcome::not_sent);
  if (!platform::is_gbk_text(*bytes)) {
    why = "信件不是GBK编码";
    return give_back(MailOutcome::refused);
  }
  const MailLetter letter = mail_letter(n, platform::from_gbk(*bytes));
  if (!common::is_mailable(letter.address)) return give_back(MailOutcome::no_address);
  mail.clear_attachments();
  if (!letter.attachment.empty()) {
    // Only a file of the office's folders, and none of its own data, goes out with a letter.
    const auto file = common::attachment_file(letter.attachment);
    if (!file || !mail.add_attachment(*file)) {
      why = "附件" + q(letter.attachment) + "无法发送";
      return give_back(MailOutcome::refused);
    }
  }
  // Everything the log row needs is at hand, and beside the letter, before the mail goes, so that
  // the row is stored the moment the server has accepted it, or later from that file.
  const DueRow due{platform::current_time(), s(letters_grid_->get_cell(row, 3)), s(letters_grid_->get_cell(row, 2)),
                   letter.body, current_operator_};
  if (!prepare_due_row(n, due)) return give_back(MailOutcome::not_sent);
  if (!mail.send_mail(letter.subject, letter.body, letter.address, "", "", sender, "")) {
    drop_due_row(n);
    return give_back(MailOutcome::not_sent);
  }
  platform::crash_point("lettrin-mail-accepted");
  const bool marked = mark_mailed(n, due);
  auto log = [&] {
    return record_sent_letter(database_.recordset, SentBy::email, due.recipient, due.kind_label, due.text,
                              due.replier);
  };
  // Once more when the first try found the database locked: the wait starts again. Unmarked and
  // unlogged, nothing keeps the letter from the pending letters of the next start: the operator
  // is told.
  if (!log() && !log()) return marked ? MailOutcome::sent_not_logged : MailOutcome::sent_unrecorded;
  platform::crash_point("lettrin-mail-logged");
  // The file goes only once its log row is stored.
  return finish_letter(n, *bytes) ? MailOutcome::sent : MailOutcome::sent_not_removed;
}

void pending_letters_window::reply_by_mail() {
  busy_label_->show_busy("正在准备回复电子邮件……");
  gather_ticked_letters();
  const int n = work_list_->list_item_count();
  if (n == 0) {
    busy_label_->hide_busy();
    message("没有选择需要回复的邮件！");
    return;
  }
  // Before the first mail: the log takes rows, and letters mailed by earlier runs whose rows were
  // still due get them now.
  if (!sent_log_writable(database_) || !settle_letter_claims(database_, false).due.empty()) {
    busy_label_->hide_busy();
    message(log_not_writable, platform::MB_ERROR);
    return;
  }
  busy_label_->show_busy("正在连接邮件服务器……");
  const auto read = read_mail_settings(database_.recordset);
  if (!read) {
    // Not a server that refuses: the settings could not be read at all.
    busy_label_->hide_busy();
    message(common::texts::database_not_connected, platform::MB_ERROR);
    return;
  }
  const MailSettings& settings = *read;
  platform::MailClient mail;
  if (!mail.connect_mail_server(settings.server, settings.port(), settings.user, settings.password,
                                5000)) {
    busy_label_->hide_busy();
    message("邮件服务器链接失败！");
    return;
  }
  busy_label_->show_busy("邮件服务器已连接");
  progress_bar_->show();
  platform::refresh_display(progress_bar_);

  QStringList gone, not_logged, unrecorded, not_removed, refused;
  // A mail whose row could not be stored: the log has failed, and the letters after it wait.
  bool log_failed = false;
  int i = 0;
  for (int k = 1; k <= n; ++k) {
    const QString number = work_list_->list_item_text(i);
    busy_label_->show_busy("邮件" + number + "回复中……");
    const int row = find_letter_row(number);
    QString why;
    const MailOutcome outcome =
        log_failed ? MailOutcome::not_sent : mail_one_letter(mail, settings.sender, number, row, why);
    switch (outcome) {
      case MailOutcome::no_address:
        ++i;
        break;
      case MailOutcome::not_sent:
        ++i;
        busy_label_->show_busy("邮件" + number + "发送失败！");
        break;
      case MailOutcome::refused:
        // Stays pending and ticked; named with its reason rather than among the failed.
        refused << number + "（" + why + "）";
        work_list_->list_delete_item(i);
        break;
      case MailOutcome::gone:
        gone << number;
        if (row > 0) remove_letter_row(row);
        work_list_->list_delete_item(i);
        break;
      case MailOutcome::sent_unrecorded:
        // Mailed, and nothing says so: the log has failed as well.
        log_failed = true;
        unrecorded << number;
        if (row > 0) remove_letter_row(row);
        work_list_->list_delete_item(i);
        busy_label_->show_busy("邮件" + number + "成功发送！");
        break;
      case MailOutcome::sent_not_logged:
        // Mailed, its row due beside it: no longer pending here or anywhere.
        log_failed = true;
        not_logged << number;
        [[fallthrough]];
      case MailOutcome::sent:
        if (row > 0) remove_letter_row(row);
        work_list_->list_delete_item(i);
        busy_label_->show_busy("邮件" + number + "成功发送！");
        break;
      case MailOutcome::sent_not_removed:
        not_removed << number;
        leave_out(number);
        work_list_->list_delete_item(i);
        busy_label_->show_busy("邮件" + number + "成功发送！");
        break;
    }
    progress_bar_->set_position(k * 100 / n);
    platform::refresh_display(progress_bar_);
  }
  busy_label_->hide_busy();
  progress_bar_->hide();
  if (work_list_->list_item_count() == 0 && not_logged.isEmpty() && unrecorded.isEmpty() &&
      not_removed.isEmpty() && gone.isEmpty() && refused.isEmpty())
    message("邮件处理完毕！");
  else if (work_list_->list_item_count() > 0)
    message(numbered("以下编号的邮件发送不成功：", work_list_->items()));
  if (!refused.isEmpty()) message(numbered("以下编号的信件无法发送，仍保留：", refused));
  if (!not_logged.isEmpty()) message(numbered(mailed_not_logged, not_logged));
  if (!unrecorded.isEmpty()) message(numbered(mailed_not_recorded, unrecorded), platform::MB_WARNING);
  if (!not_removed.isEmpty())
    message(numbered("以下编号的邮件已发出并登记，但信件文件无法删除：", not_removed));
  tell_gone(gone);
  mail.disconnect_mail_server();
}

void pending_letters_window::auto_reply() {
  busy_label_->show_busy("正在查找可以回复的信件……");
  int count = 0;
  for (int r = 1; r < letters_grid_->grid_row_count(); ++r) {
    if (is_left_out(r)) continue;
    const auto text = read_letter(s(letters_grid_->get_cell(r, 1)));
    if (text && common::is_mailable(first_line(*text))) {
      letters_grid_->set_check(r, 0, true);
      ++count;
    }
  }
  if (count > 0) {
    reply_by_mail();
    return;
  }
  busy_label_->hide_busy();
  message("没有可以发出的邮件！");
}

// ---- posted letters ----------------------------------------------------------------------------------

void pending_letters_window::confirm_posted_letters() {
  busy_label_->show_busy("正在记录已确认发出的信件……");
  gather_ticked_letters();
  if (work_list_->list_item_count() == 0) {
    busy_label_->hide_busy();
    message("没有选择信件！");
    return;
  }
  QStringList gone, unrecorded, undeleted;
  for (int r = 1; r < letters_grid_->grid_row_count();) {
    if (!is_ticked(r) || is_left_out(r)) {
      ++r;
      continue;
    }
    const QString number = letters_grid_->get_cell(r, 1);
    // Only the machine whose claim succeeds logs it.
    const Claim claim = claim_letter(s(number));
    if (claim == Claim::gone) {
      // Confirmed or sent from another machine: never logged here with an empty text.
      gone << number;
      remove_letter_row(r);
      continue;
    }
    const auto bytes =
        claim == Claim::claimed ? platform::read_whole_file(claimed_letter_path(s(number))) : std::nullopt;
    if (!bytes || !record_sent_letter(database_.recordset, SentBy::post, s(letters_grid_->get_cell(r, 3)),
                                      s(letters_grid_->get_cell(r, 2)), platform::from_gbk(*bytes), current_operator_)) {
      // One that cannot be given back is listed as not logged all the same: the next try finds it
      // gone, the next start gives it back.
      if (claim == Claim::claimed) (void)release_letter(s(number));
      unrecorded << number;  // stays listed, ticked and in tmp\ for another try
      ++r;
      continue;
    }
    platform::crash_point("lettrin-post-logged");
    if (finish_letter(s(number), *bytes)) {
      remove_letter_row(r);
    } else {
      undeleted << number;
      leave_out(number);
      ++r;
    }
  }
  busy_label_->hide_busy();
  if (unrecorded.isEmpty() && undeleted.isEmpty())
    message("邮寄发出的信件已登记！");
  if (!unrecorded.isEmpty())
    message(numbered("以下编号的信件登记失败，信件仍保留：", unrecorded));
  if (!undeleted.isEmpty())
    message(numbered("以下编号的信件已登记，但信件文件无法删除：", undeleted));
  tell_gone(gone);
}

void pending_letters_window::print_letters_without_address() {
  busy_label_->show_busy("正在查找缺少邮件地址的信件……");
  work_list_->list_clear();
  QStringList gone;
  for (int r = 1; r < letters_grid_->grid_row_count(); ++r) {
    // Printed again, a letter already logged as posted would be posted twice.
    if (is_left_out(r)) continue;
    const QString number = letters_grid_->get_cell(r, 1);
    if (is_ticked(r)) {
      work_list_->list_add_item(number);
      continue;
    }
    const auto text = read_letter(s(number));
    if (!text) {
      gone << number;
    } else if (!common::is_mailable(first_line(*text))) {
      letters_grid_->set_check(r, 0, true);
      work_list_->list_add_item(number);
    }
  }
  if (work_list_->list_item_count() == 0) {
    busy_label_->hide_busy();
    message("所有信件均可以发送电子邮件！");
    tell_gone(gone);
    return;
  }
  busy_label_->show_busy("打印信件中……");
  if (!printer_.start_printing()) {
    busy_label_->hide_busy();
    message("打印任务被取消！");
    return;
  }
  print_letters(printer_, [&]() -> std::optional<std::string> {
    while (work_list_->list_item_count() > 0) {
      const QString number = work_list_->list_item_text(0);
      work_list_->list_delete_item(0);
      if (auto text = read_letter(s(number))) return text;
      gone << number;
    }
    return std::nullopt;
  });
  const bool printed = printer_.end_printing();
  busy_label_->hide_busy();
  if (printed)
    message("打印完成！");
  else
    message("打印没有完成！", platform::MB_ERROR);
  tell_gone(gone);
}

}  // namespace correspondence
