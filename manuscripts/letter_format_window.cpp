#include "manuscripts/letter_format_window.h"

#include <QGroupBox>
#include <QLabel>

#include "common/schema.h"
#include "manuscripts/manuscript_window.h"
#include "platform/ui/messages.h"

namespace manuscripts {

letter_format_window::letter_format_window(manuscript_window& main) : main_(main) {
  setObjectName("letter_format_window");
  setWindowTitle("设置信件格式");
  setFixedSize(558, 423);
  QWidget* area = client();

  标签1 = new QLabel(area);
  platform::set_control_name(标签1, "标签1");
  标签1->setGeometry(0, 0, 560, 400);

  分组框1 = new QGroupBox(area);
  platform::set_control_name(分组框1, "分组框1");
  分组框1->setGeometry(20, 16, 512, 352);
  标签20 = new QLabel("信件类别", 分组框1);
  platform::set_control_name(标签20, "标签20");
  标签20->setGeometry(152, 20, 56, 16);
  信件类别 = new platform::ComboBox(分组框1);
  platform::set_control_name(信件类别, "信件类别");
  信件类别->setGeometry(216, 18, 144, 20);
  for (const char* kind : letter_kinds) 信件类别->add_item(QString::fromUtf8(kind));
  标签20->setBuddy(信件类别);
  信件内容 = new platform::MultiLineEdit(分组框1);
  platform::set_control_name(信件内容, "信件内容");
  信件内容->setAccessibleName("信件内容");
  信件内容->setGeometry(19, 56, 474, 216);
  按钮1 = new platform::Button("保  存", 分组框1);
  platform::set_control_name(按钮1, "按钮1");
  按钮1->setGeometry(220, 296, 72, 32);

  标签18 = new platform::BusyLabel("正在存储数据 ……", area);
  platform::set_control_name(标签18, "标签18");
  标签18->setGeometry(196, 160, 160, 24);

  on_created = [this] { on_letter_format_window_created(); };
  on_close_requested = [this] { on_closing(); };
  信件类别->on_selection_changed = [this] { on_kind_chosen(); };
  按钮1->on_clicked = [this] { save_letter_template(); };
}

void letter_format_window::on_letter_format_window_created() {
  信件类别->select_index(0);
  load_letter_template();
}

bool letter_format_window::has_unsaved_edits() const {
  return loaded_kind_ >= 0 && 信件内容->text() != loaded_text_;
}

bool letter_format_window::may_drop_edits() {
  return !has_unsaved_edits() ||
         platform::show_message(unsaved_template_question, platform::MB_QUESTION, "询问？") == platform::ANSWER_YES;
}

void letter_format_window::on_kind_chosen() {
  if (!may_drop_edits()) {
    // The edits stay, and so does the kind they belong to.
    信件类别->select_index(loaded_kind_);
    return;
  }
  load_letter_template();
}

void letter_format_window::on_closing() {
  if (may_drop_edits()) platform::destroy_window(this);
}

void letter_format_window::load_letter_template() {
  const int k = 信件类别->selected_index();
  auto& rs = main_.database().recordset;
  // A template that could not be read is not shown as an empty one, which a save would store.
  const bool read = main_.writable_database() && rs.open_table(common::schema::t_xjys::table) &&
                    rs.record_count() > 0;
  const QString text = read ? QString::fromStdString(rs.read_field(k)) : QString();
  rs.close_recordset();
  信件内容->set_text(text);
  loaded_kind_ = read ? k : -1;
  // The box gives every line one kind of line end; a template edited outside the program may mix
  // them. Edits are looked for in the text as the box gives it back, so that a template left as it
  // was asks nothing, and is stored as it was.
  stored_text_ = text;
  loaded_text_ = 信件内容->text();
  // Nothing can be typed over a template that was not read: it could be neither stored nor asked
  // about. The next kind chosen reads again.
  信件内容->setReadOnly(!read);
  按钮1->setEnabled(read);
  if (!read) platform::show_message("数据库没有连接！", platform::MB_ERROR, "提示：");
}

void letter_format_window::save_letter_template() {
  if (loaded_kind_ < 0) return;
  标签18->show_busy();
  platform::refresh_display(标签18);
  const int k = 信件类别->selected_index();
  const QString shown = 信件内容->text();
  const QString text = shown == loaded_text_ ? stored_text_ : shown;
  auto& rs = main_.database().recordset;
  const bool stored = main_.writable_database() && rs.open_table(common::schema::t_xjys::table) &&
                      rs.record_count() > 0 && rs.write_field(k, text.toStdString()) && rs.update_record();
  rs.close_recordset();
  标签18->hide_busy();
  if (!stored) {
    platform::show_message("数据保存失败！", platform::MB_ERROR, "提示：");
    return;
  }
  loaded_text_ = shown;
  stored_text_ = text;
  platform::show_message("已保存！", platform::MB_INFORMATION, "提示：");
}

}  // namespace manuscripts
