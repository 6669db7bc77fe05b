#pragma once
#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <string>

#include "common/database.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid.h"
#include "platform/ui/messages.h"
#include "platform/ui/printing.h"

namespace platform {
class MailClient;
}

namespace correspondence {

// The letters waiting in tmp\ to be e-mailed, printed, confirmed or deleted, one editor for the
// letter picked. Holds its own database pair from its creation to its close; closing it ends the
// program.
class pending_letters_window : public platform::Window {
  Q_OBJECT
 public:
  explicit pending_letters_window(std::string operator_name, QWidget* parent = nullptr);

  // ---- handlers (public so tests can run them as the events do) ----
  void load_pending_letters();   // created
  void close_pending_letters();  // close requested; ends the program
  void show_pending_letter();    // cursor moved in the grid
  void on_letter_tick_changed(); // edit ended in the grid
  void tick_all_letters();       // 全选 clicked
  void save_letter_edits();      // 保存修改
  void delete_ticked_letters();  // 删    除
  void reply_by_mail();          // 回    复
  void auto_reply();             // 自动回复
  void confirm_posted_letters(); // 确认回复
  void print_letters_without_address();  // 自动打印

  // ---- controls ----
  platform::Grid* letters_grid_;          // 高级表格1
  platform::MultiLineEdit* letter_text_;  // 编辑框1
  platform::CheckBox* tick_all_box_;      // 选择框1 全选
  platform::Button* reply_button_;       // 超级按钮1 回    复
  platform::Button* confirm_button_;     // 超级按钮6 确认回复
  platform::Button* delete_button_;      // 超级按钮4 删    除
  platform::Button* auto_reply_button_;  // 超级按钮2 自动回复
  platform::Button* print_button_;       // 超级按钮3 自动打印
  platform::Button* save_button_;        // 超级按钮5 保存修改
  platform::BusyLabel* busy_label_;      // 标签2
  platform::ProgressBar* progress_bar_;  // 进度条1
  platform::WorkList* work_list_;        // 回复邮件列表: the letters a handler works through
  platform::PrinterUnit printer_;        // 打印机1

  const std::string& current_letter_file() const { return current_letter_file_; }
  // The window's database pair (tests give it a short lock time-out).
  common::DatabasePair& database() { return database_; }

 private:
  int message(const QString& text, int flags = platform::MB_INFORMATION,
              const QString& title = QStringLiteral("提示："));
  // The ticked letters into the work list; those left out of sending are passed over unless the
  // work is deleting.
  void gather_ticked_letters(bool for_sending = true);
  bool is_ticked(int row) const;
  bool is_left_out(int row) const;
  int find_letter_row(const QString& number) const;
  // Removes a letter's grid row, and its text from the editor when it is the letter shown.
  void remove_letter_row(int row);
  // Keeps a letter that was mailed or logged but is still in tmp\ from being sent, printed or
  // confirmed again in this run: unticked, never ticked by 全选 or 自动回复, passed over by 回复,
  // 确认回复 and 自动打印.
  void leave_out(const QString& number);
  void tell_gone(const QStringList& numbers);
  // One letter of 回复: claimed, checked, mailed and logged. `why` says why a letter that cannot be
  // sent as it stands was refused.
  enum class MailOutcome {
    sent, sent_not_removed, sent_not_logged, sent_unrecorded, not_sent, no_address, refused, gone
  };
  MailOutcome mail_one_letter(platform::MailClient& mail, const std::string& sender,
                              const QString& number, int row, QString& why);

  std::string current_operator_;
  std::string current_letter_file_;
  QSet<QString> left_out_;
  common::DatabasePair database_{common::Program::lettrin};
  bool closed_ = false;
};

}  // namespace correspondence
