#include "common/texts.h"
#include "console/personnel_window.h"

#include <QLabel>

#include "console/hublo.h"
#include "platform/ui/messages.h"
#include "platform/core/text.h"

namespace console {

namespace {

constexpr qint32 navy = common::colours::navy;

const QString tip = QString::fromUtf8(common::texts::notice_title);

QString q(const std::string& s) { return QString::fromStdString(s); }

platform::Button* button_at(const char* caption, const char* name, QWidget* parent, int x) {
  auto* b = new platform::Button(QString::fromUtf8(caption), parent);
  platform::set_control_name(b, QString::fromUtf8(name));
  b->setGeometry(x, 382, 58, 30);
  return b;
}

}  // namespace

personnel_window::personnel_window(Hublo& program, QWidget* parent)
    : platform::Window(parent),
      program_(program),
      kind_(program.person_mode == "专家" ? PersonKind::experts : PersonKind::authors) {
  setObjectName("personnel_window");
  setWindowTitle("人员资料");
  setGeometry(50, 50, 379, 444);
  QWidget* c = client();

  标签4 = new QLabel("姓名列表", c);
  platform::set_control_name(标签4, "标签4");
  标签4->setGeometry(8, 6, 104, 20);
  对象列表 = new platform::ListBox(c);
  platform::set_control_name(对象列表, "对象列表");
  对象列表->setGeometry(8, 28, 104, 344);
  // The authors can be tens of thousands: the list measures and places its items a batch at a time
  // while the window already shows, not all of them before it appears. What it shows is the same.
  对象列表->setLayoutMode(QListView::Batched);
  对象列表->setBatchSize(1000);
  标签4->setBuddy(对象列表);

  档案 = new platform::Grid(person_rows, 2, c);
  platform::set_control_name(档案, "档案");
  档案->setAccessibleName("人员档案");
  档案->setGeometry(118, 28, 256, 344);

  标签2 = new platform::BusyLabel("连接数据库 ……", c);
  platform::set_control_name(标签2, "标签2");
  标签2->setGeometry(8, 416, 200, 22);
  标签2->show_busy();

  下一个 = button_at("下一个", "下一个", c, 6);
  上一个 = button_at("上一个", "上一个", c, 68);
  增加 = button_at("增　加", "增加", c, 130);
  删除 = button_at("删　除", "删除", c, 192);
  保存 = button_at("保　存", "保存", c, 254);
  关闭 = button_at("关　闭", "关闭", c, 316);
  for (platform::Button* b : {下一个, 上一个, 删除, 保存}) b->setEnabled(false);

  对象列表->on_selection_changed = [this] { show_person(); };
  档案->on_cursor_moved = [this] { on_person_cell_entered(); };
  下一个->on_clicked = [this] { show_next_person(); };
  上一个->on_clicked = [this] { show_previous_person(); };
  增加->on_clicked = [this] { new_person(); };
  删除->on_clicked = [this] { delete_person(); };
  保存->on_clicked = [this] { save_person(); };
  关闭->on_clicked = [this] { close_personnel_window(); };
  on_close_requested = [this] { close_personnel_window(); };
  on_created = [this] { on_personnel_created(); };
}

void personnel_window::on_personnel_created() {
  program_.open_child = 2;
  if (!experts())
    for (platform::Button* b : {增加, 删除, 保存}) b->setEnabled(false);
  档案->set_column_width(0, 40);
  档案->set_column_width(1, 212);
  档案->set_region_colour(0, 0, person_rows - 1, 0, navy);
  档案->set_region_colour(0, 0, 0, 1, navy);
  for (int r = 0; r < person_rows; ++r) 档案->set_cell(r, 0, QString::fromUtf8(person_labels[r]));
  档案->add_cell_choice("男");
  档案->add_cell_choice("女");
  // Only the values of an expert can be edited; the labels never.
  档案->set_grid_editable(false);
  load_person_list();
}

bool personnel_window::connected() const {
  if (program_.database.connection.is_connected()) return true;
  platform::show_message(common::texts::database_not_connected, platform::MB_INFORMATION, tip);
  return false;
}

void personnel_window::load_person_list() {
  if (!connected()) return;
  // The record shown is let go before the list is read, so that whatever the read gives, nothing
  // shown can be saved a second time (a new expert just stored) or over another person.
  对象列表->select_index(-1);
  档案->clear_region(0, 1, person_rows - 1, 1);
  for (platform::Button* b : {删除, 保存, 上一个, 下一个}) b->setEnabled(false);
  auto list = read_person_list(program_.database.recordset, kind_);
  if (!list) {
    platform::show_message(common::texts::database_not_connected, platform::MB_INFORMATION, tip);
    return;
  }
  标签2->hide_busy();
  对象列表->list_clear();
  记录号索引.clear();
  QStringList names;
  names.reserve(static_cast<int>(list->size()));
  记录号索引.reserve(list->size());
  for (const ListedPerson& p : *list) {
    names << q(p.name);
    记录号索引.push_back(p.id);
  }
  对象列表->list_add_items(names);
}

void personnel_window::show_person() {
  if (!connected()) return;
  const int k = 对象列表->selected_index();
  删除->setEnabled(k >= 0 && experts());
  保存->setEnabled(k >= 0 && experts());
  上一个->setEnabled(k > 0);
  下一个->setEnabled(k < 对象列表->list_item_count() - 1);
  if (k < 0 || k >= static_cast<int>(记录号索引.size())) return;
  PersonCells cells;
  bool found = false;
  if (!read_person(program_.database.recordset, kind_, 记录号索引[k], cells, found)) {
    // The record of the person before must not stay under this name, to be saved over it.
    档案->clear_region(0, 1, person_rows - 1, 1);
    保存->setEnabled(false);
    platform::show_message(common::texts::database_not_connected, platform::MB_INFORMATION, tip);
    return;
  }
  // A row deleted elsewhere shows empty values.
  for (int r = 0; r < person_rows; ++r) 档案->set_cell(r, 1, q(cells[r]));
}

void personnel_window::show_previous_person() {
  const int k = 对象列表->selected_index();
  if (k <= 0) return;  // nothing selected (a new expert is being typed), or the first already
  对象列表->select_index(k - 1);
  show_person();
}

void personnel_window::show_next_person() {
  const int k = 对象列表->selected_index();
  if (k + 1 >= 对象列表->list_item_count()) return;
  对象列表->select_index(k + 1);
  show_person();
}

void personnel_window::new_person() {
  增加->setEnabled(false);
  对象列表->select_index(-1);
  档案->clear_region(0, 1, person_rows - 1, 1);
  保存->setEnabled(true);
}

PersonCells personnel_window::record_cells() const {
  PersonCells cells;
  for (int r = 0; r < person_rows; ++r) cells[r] = 档案->get_cell(r, 1).toStdString();
  return cells;
}

void personnel_window::save_person() {
  const PersonCells cells = record_cells();
  if (platform::trim_text(cells[0]).empty()) {
    增加->setEnabled(true);
    return;
  }
  if (!program_.database.connection.is_connected()) {
    platform::show_message(common::texts::not_connected_save_failed, platform::MB_ERROR, tip);
    return;
  }
  const int k = 对象列表->selected_index();
  const bool is_new = k < 0;
  std::optional<long long> id;
  if (!is_new) id = 记录号索引.at(k);
  const StoreOutcome outcome = store_expert(program_.database.recordset, id, cells);
  if (outcome != StoreOutcome::stored) {
    // Also when the expert was deleted elsewhere meanwhile: nothing was written.
    platform::show_message(common::texts::save_failed, platform::MB_ERROR, tip);
    return;
  }
  // A changed name shows in the list when the window is opened again.
  if (is_new) load_person_list();
  增加->setEnabled(true);
  platform::show_message("数据已保存！", platform::MB_INFORMATION, tip);
}

void personnel_window::delete_person() {
  const int k = 对象列表->selected_index();
  if (k < 0) return;
  if (platform::show_message("真的删除此条？不可恢复！", platform::MB_QUESTION, "提示！") != platform::ANSWER_YES)
    return;
  if (!common::open_database(program_.database, common::mode_read_write)) {
    platform::show_message(common::texts::not_connected_save_failed, platform::MB_ERROR, tip);
    return;
  }
  const StoreOutcome outcome = delete_expert(program_.database.recordset, 记录号索引.at(k));
  if (outcome == StoreOutcome::failed) {
    platform::show_message(common::texts::save_failed, platform::MB_ERROR, tip);
    return;
  }
  // Gone here or, found no more, gone already: the list shows what is stored.
  load_person_list();
  if (outcome == StoreOutcome::not_found) platform::show_message(common::texts::save_failed, platform::MB_ERROR, tip);
}

void personnel_window::on_person_cell_entered() {
  const int r = 档案->grid_cursor_row(), c = 档案->grid_cursor_column();
  档案->set_grid_editable(experts() && c == 1);
  档案->set_column_input(1, r == person_sex_row && c == 1 ? platform::InputKind::DropDown
                                                            : platform::InputKind::Text);
}

void personnel_window::close_personnel_window() {
  program_.open_child = 0;
  platform::destroy_window(this);
}

}  // namespace console
