#pragma once
// "设置信件格式": the six letter templates of the one row of t_xjys, one at a time.
#include <QString>

#include "platform/ui/controls.h"

class QGroupBox;
class QLabel;

namespace manuscripts {

class manuscript_window;

// The template kinds in the order of the combo box; the index is the column's position in t_xjys.
inline constexpr const char* letter_kinds[] = {"收稿回执", "请审通知", "修改通知", "录用通知", "发表通知", "退稿通知"};

inline constexpr char unsaved_template_question[] = "信件内容已修改，尚未保存。\r\n放弃所做的修改吗？";

class letter_format_window : public platform::Window {
  Q_OBJECT
 public:
  explicit letter_format_window(manuscript_window& main);

  // Controls (object names as the window's definition names them).
  QGroupBox* frame;                      // 分组框1
  QLabel* kind_caption;                  // 标签20 "信件类别"
  platform::ComboBox* kind_box;          // 信件类别: the template kinds, letter_kinds
  platform::MultiLineEdit* template_box; // 信件内容: the chosen kind's template
  platform::Button* save_button;         // 按钮1 "保  存"
  platform::BusyLabel* saving_label;     // 标签18 "正在存储数据 ……"
  QLabel* background;                    // 标签1

  void load_letter_template();
  void save_letter_template();
  // The text in the box differs from the template as it was read or stored.
  bool has_unsaved_edits() const;

 private:
  void on_letter_format_window_created();
  void on_kind_chosen();
  void on_closing();
  // Asks before unsaved edits are dropped; true when there are none or the operator lets them go.
  bool may_drop_edits();

  manuscript_window& main_;
  int loaded_kind_ = -1;  // the kind whose template the box holds; -1 when none could be read
  QString stored_text_;  // the template as it is stored
  QString loaded_text_;  // and as the box gives it back
};

}  // namespace manuscripts
