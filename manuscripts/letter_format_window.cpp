#include "manuscripts/letter_format_window.h"

#include <QGroupBox>
#include <QLabel>

#include "common/texts.h"
#include "manuscripts/letter_templates.h"
#include "manuscripts/manuscript_window.h"
#include "platform/ui/messages.h"

namespace manuscripts {

letter_format_window::letter_format_window(manuscript_window& main) : main_(main) {
  setObjectName("letter_format_window");
  setWindowTitle("设置信件格式");
  setFixedSize(558, 423);
  QWidget* area = client();

  background = new QLabel(area);
  platform::set_control_name(background, "标签1");
  background->setGeometry(0, 0, 560, 400);

  frame = new QGroupBox(area);
  platform::set_control_name(frame, "分组框1");
  frame->setGeometry(20, 16, 512, 352);
  kind_caption = new QLabel("信件类别", frame);
  platform::set_control_name(kind_caption, "标签20");
  kind_caption->setGeometry(152, 20, 56, 16);
  kind_box = new platform::ComboBox(frame);
  platform::set_control_name(kind_box, "信件类别");
  kind_box->setGeometry(216, 18, 144, 20);
  for (const char* kind : letter_kinds) kind_box->add_item(QString::fromUtf8(kind));
  kind_caption->setBuddy(kind_box);
  template_box = new platform::MultiLineEdit(frame);
  platform::set_control_name(template_box, "信件内容");
  template_box->setAccessibleName("信件内容");
  template_box->setGeometry(19, 56, 474, 216);
  save_button = new platform::Button("保  存", frame);
  platform::set_control_name(save_button, "按钮1");
  save_button->setGeometry(220, 296, 72, 32);

  saving_label = new platform::BusyLabel("正在存储数据 ……", area);
  platform::set_control_name(saving_label, "标签18");
  saving_label->setGeometry(196, 160, 160, 24);

  on_created = [this] { on_letter_format_window_created(); };
  on_close_requested = [this] { on_closing(); };
  kind_box->on_selection_changed = [this] { on_kind_chosen(); };
  save_button->on_clicked = [this] { save_letter_template(); };
}

void letter_format_window::on_letter_format_window_created() {
  kind_box->select_index(0);
  load_letter_template();
}

bool letter_format_window::has_unsaved_edits() const {
  return loaded_kind_ >= 0 && template_box->text() != loaded_text_;
}

bool letter_format_window::may_drop_edits() {
  return !has_unsaved_edits() ||
         platform::show_message(unsaved_template_question, platform::MB_QUESTION, "询问？") == platform::ANSWER_YES;
}

void letter_format_window::on_kind_chosen() {
  if (!may_drop_edits()) {
    // The edits stay, and so does the kind they belong to.
    kind_box->select_index(loaded_kind_);
    return;
  }
  load_letter_template();
}

void letter_format_window::on_closing() {
  if (may_drop_edits()) platform::destroy_window(this);
}

void letter_format_window::load_letter_template() {
  const int k = kind_box->selected_index();
  // A template that could not be read is not shown as an empty one, which a save would store.
  std::optional<std::string> read_text;
  if (main_.writable_database()) read_text = read_letter_template(main_.database().recordset, k);
  const bool read = read_text.has_value();
  const QString text = read ? QString::fromStdString(*read_text) : QString();
  template_box->set_text(text);
  loaded_kind_ = read ? k : -1;
  // The box gives every line one kind of line end; a template edited outside the program may mix
  // them. Edits are looked for in the text as the box gives it back, so that a template left as it
  // was asks nothing, and is stored as it was.
  stored_text_ = text;
  loaded_text_ = template_box->text();
  // Nothing can be typed over a template that was not read: it could be neither stored nor asked
  // about. The next kind chosen reads again.
  template_box->setReadOnly(!read);
  save_button->setEnabled(read);
  if (!read) platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
}

void letter_format_window::save_letter_template() {
  if (loaded_kind_ < 0) return;
  saving_label->show_busy();
  platform::refresh_display(saving_label);
  const int k = kind_box->selected_index();
  const QString shown = template_box->text();
  const QString text = shown == loaded_text_ ? stored_text_ : shown;
  const bool stored = main_.writable_database() &&
                      store_letter_template(main_.database().recordset, k, text.toStdString());
  saving_label->hide_busy();
  if (!stored) {
    platform::show_message(common::texts::save_failed, platform::MB_ERROR, common::texts::notice_title);
    return;
  }
  loaded_text_ = shown;
  stored_text_ = text;
  platform::show_message("已保存！", platform::MB_INFORMATION, common::texts::notice_title);
}

}  // namespace manuscripts
