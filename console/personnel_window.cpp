/*
 * Runs the personnel window: it builds the controls, fills the name list through read_person_list,
 * shows the selected person through read_person and, for experts only, saves and deletes through
 * store_expert and delete_expert. record_ids_ runs parallel to the list items, so list index k
 * stands for row record_ids_[k]; load_person_list rebuilds both together. A selected index of -1
 * means a new expert is being typed, which save_person stores as an added row. For authors, add,
 * delete and save are disabled and the grid is never made editable.
 */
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

// QString::fromStdString reads the bytes as UTF-8, matching record_cells, which writes cells back
// with toStdString.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Every button lies on the one row at y 382, 58 wide; the callers step x by 62 (6 to 316), so the
// last one ends at 374 inside the 379-wide window.
platform::Button* button_at(const char* caption, const char* name, QWidget* parent, int x) {
  auto* b = new platform::Button(QString::fromUtf8(caption), parent);
  platform::set_control_name(b, QString::fromUtf8(name));
  b->setGeometry(x, 382, 58, 30);
  return b;
}

}  // namespace

// The kind is fixed here from program.person_mode; a window already open keeps it whatever
// person_mode becomes later.
personnel_window::personnel_window(Hublo& program, QWidget* parent)
    : platform::Window(parent),
      program_(program),
      kind_(program.person_mode == PersonMode::experts ? PersonKind::experts : PersonKind::authors) {
  setObjectName("personnel_window");
  setWindowTitle("人员资料");
  setGeometry(50, 50, 379, 444);
  QWidget* c = client();

  list_label_ = new QLabel("姓名列表", c);
  platform::set_control_name(list_label_, "标签4");
  list_label_->setGeometry(8, 6, 104, 20);
  person_list_ = new platform::ListBox(c);
  platform::set_control_name(person_list_, "对象列表");
  person_list_->setGeometry(8, 28, 104, 344);
  // The authors can be tens of thousands: the list measures and places its items a batch at a time
  // while the window already shows, not all of them before it appears. What it shows is the same.
  person_list_->setLayoutMode(QListView::Batched);
  person_list_->setBatchSize(1000);
  list_label_->setBuddy(person_list_);

  record_grid_ = new platform::Grid(person_rows, 2, c);
  platform::set_control_name(record_grid_, "档案");
  record_grid_->setAccessibleName("人员档案");
  record_grid_->setGeometry(118, 28, 256, 344);

  busy_label_ = new platform::BusyLabel("连接数据库 ……", c);
  platform::set_control_name(busy_label_, "标签2");
  busy_label_->setGeometry(8, 416, 200, 22);
  // Stays busy until a list read succeeds: only load_person_list hides it, and only after
  // read_person_list returned a list.
  busy_label_->show_busy();

  next_button_ = button_at("下一个", "下一个", c, 6);
  previous_button_ = button_at("上一个", "上一个", c, 68);
  add_button_ = button_at("增　加", "增加", c, 130);
  delete_button_ = button_at("删　除", "删除", c, 192);
  save_button_ = button_at("保　存", "保存", c, 254);
  close_button_ = button_at("关　闭", "关闭", c, 316);
  // Navigation, delete and save wait for a selection; add stays usable from the start.
  for (platform::Button* b : {next_button_, previous_button_, delete_button_, save_button_}) b->setEnabled(false);

  person_list_->on_selection_changed = [this] { show_person(); };
  record_grid_->on_cursor_moved = [this] { on_person_cell_entered(); };
  next_button_->on_clicked = [this] { show_next_person(); };
  previous_button_->on_clicked = [this] { show_previous_person(); };
  add_button_->on_clicked = [this] { new_person(); };
  delete_button_->on_clicked = [this] { delete_person(); };
  save_button_->on_clicked = [this] { save_person(); };
  close_button_->on_clicked = [this] { close_personnel_window(); };
  on_close_requested = [this] { close_personnel_window(); };
  on_created = [this] { on_personnel_created(); };
}

void personnel_window::on_personnel_created() {
  // Set while this window is open and reset to 0 in close_personnel_window.
  program_.open_child = 2;
  if (!experts())
    for (platform::Button* b : {add_button_, delete_button_, save_button_}) b->setEnabled(false);
  // 40 + 212 = 252 of the grid's 256 pixels, leaving room for the border.
  record_grid_->set_column_width(0, 40);
  record_grid_->set_column_width(1, 212);
  // Column 0 of every row and both cells of row 0 are coloured as labels.
  record_grid_->set_region_colour(0, 0, person_rows - 1, 0, navy);
  record_grid_->set_region_colour(0, 0, 0, 1, navy);
  for (int r = 0; r < person_rows; ++r) record_grid_->set_cell(r, 0, QString::fromUtf8(person_labels[r]));
  // These choices are offered only in the sex row, where on_person_cell_entered switches column 1
  // to a drop-down.
  record_grid_->add_cell_choice("男");
  record_grid_->add_cell_choice("女");
  // Only the values of an expert can be edited; the labels never.
  record_grid_->set_grid_editable(false);
  load_person_list();
}

// On false the user has been told already, so the callers just return.
bool personnel_window::connected() const {
  if (program_.database.connection.is_connected()) return true;
  platform::show_message(common::texts::database_not_connected, platform::MB_INFORMATION, tip);
  return false;
}

void personnel_window::load_person_list() {
  if (!connected()) return;
  // The record shown is let go before the list is read, so that whatever the read gives, nothing
  // shown can be saved a second time (a new expert just stored) or over another person.
  person_list_->select_index(-1);
  record_grid_->clear_region(0, 1, person_rows - 1, 1);
  for (platform::Button* b : {delete_button_, save_button_, previous_button_, next_button_}) b->setEnabled(false);
  auto list = read_person_list(program_.database.recordset, kind_);
  // On a failed read the old items and record_ids_ stay as they were, still matched one to one,
  // but nothing is selected and the busy label keeps showing.
  if (!list) {
    platform::show_message(common::texts::database_not_connected, platform::MB_INFORMATION, tip);
    return;
  }
  busy_label_->hide_busy();
  person_list_->list_clear();
  record_ids_.clear();
  // The names go in with one call, and record_ids_ gets the ids in the same order, so item k and
  // record_ids_[k] are the same person.
  QStringList names;
  names.reserve(static_cast<int>(list->size()));
  record_ids_.reserve(list->size());
  for (const ListedPerson& p : *list) {
    names << q(p.name);
    record_ids_.push_back(p.id);
  }
  person_list_->list_add_items(names);
}

void personnel_window::show_person() {
  if (!connected()) return;
  const int k = person_list_->selected_index();
  // Delete and save need a selection and the expert kind; next is enabled even with nothing
  // selected (k = -1, five items: -1 < 4), so show_next_person then selects item 0.
  delete_button_->setEnabled(k >= 0 && experts());
  save_button_->setEnabled(k >= 0 && experts());
  previous_button_->setEnabled(k > 0);
  next_button_->setEnabled(k < person_list_->list_item_count() - 1);
  // With no selection the buttons are set but the grid keeps what it holds.
  if (k < 0 || k >= static_cast<int>(record_ids_.size())) return;
  PersonCells cells;
  bool found = false;
  if (!read_person(program_.database.recordset, kind_, record_ids_[k], cells, found)) {
    // The record of the person before must not stay under this name, to be saved over it.
    record_grid_->clear_region(0, 1, person_rows - 1, 1);
    save_button_->setEnabled(false);
    platform::show_message(common::texts::database_not_connected, platform::MB_INFORMATION, tip);
    return;
  }
  // A row deleted elsewhere shows empty values.
  for (int r = 0; r < person_rows; ++r) record_grid_->set_cell(r, 1, q(cells[r]));
}

void personnel_window::show_previous_person() {
  const int k = person_list_->selected_index();
  if (k <= 0) return;  // nothing selected (a new expert is being typed), or the first already
  person_list_->select_index(k - 1);
  show_person();
}

void personnel_window::show_next_person() {
  const int k = person_list_->selected_index();
  // k = -1 gives k + 1 = 0, so next from no selection goes to the first item; an empty list
  // returns.
  if (k + 1 >= person_list_->list_item_count()) return;
  person_list_->select_index(k + 1);
  show_person();
}

void personnel_window::new_person() {
  add_button_->setEnabled(false);
  // Index -1 is what makes save_person add a row instead of overwriting the selected one.
  person_list_->select_index(-1);
  record_grid_->clear_region(0, 1, person_rows - 1, 1);
  save_button_->setEnabled(true);
}

PersonCells personnel_window::record_cells() const {
  PersonCells cells;
  for (int r = 0; r < person_rows; ++r) cells[r] = record_grid_->get_cell(r, 1).toStdString();
  return cells;
}

void personnel_window::save_person() {
  const PersonCells cells = record_cells();
  // An empty or blank name saves nothing and only gives add back, with no message; a non-blank
  // name is stored as typed, untrimmed.
  if (platform::trim_text(cells[0]).empty()) {
    add_button_->setEnabled(true);
    return;
  }
  if (!program_.database.connection.is_connected()) {
    platform::show_message(common::texts::not_connected_save_failed, platform::MB_ERROR, tip);
    return;
  }
  const int k = person_list_->selected_index();
  const bool is_new = k < 0;
  std::optional<long long> id;
  // at() throws if k is past record_ids_, which load_person_list keeps the same length as the
  // list.
  if (!is_new) id = record_ids_.at(k);
  const StoreOutcome outcome = store_expert(program_.database.recordset, id, cells);
  if (outcome != StoreOutcome::stored) {
    // Also when the expert was deleted elsewhere meanwhile: nothing was written.
    platform::show_message(common::texts::save_failed, platform::MB_ERROR, tip);
    return;
  }
  // A changed name shows in the list when the window is opened again.
  if (is_new) load_person_list();
  add_button_->setEnabled(true);
  platform::show_message("数据已保存！", platform::MB_INFORMATION, tip);
}

void personnel_window::delete_person() {
  const int k = person_list_->selected_index();
  if (k < 0) return;
  // Only an explicit yes goes on; any other answer leaves the row.
  if (platform::show_message("真的删除此条？不可恢复！", platform::MB_QUESTION, "提示！") != platform::ANSWER_YES)
    return;
  // Delete opens the database read-write itself instead of testing the existing connection as save
  // does.
  if (!common::open_database(program_.database, common::mode_read_write)) {
    platform::show_message(common::texts::not_connected_save_failed, platform::MB_ERROR, tip);
    return;
  }
  const StoreOutcome outcome = delete_expert(program_.database.recordset, record_ids_.at(k));
  if (outcome == StoreOutcome::failed) {
    platform::show_message(common::texts::save_failed, platform::MB_ERROR, tip);
    return;
  }
  // Gone here or, found no more, gone already: the list shows what is stored.
  load_person_list();
  // The list is reloaded first, so the vanished name is gone from it before the message.
  if (outcome == StoreOutcome::not_found) platform::show_message(common::texts::save_failed, platform::MB_ERROR, tip);
}

void personnel_window::on_person_cell_entered() {
  const int r = record_grid_->grid_cursor_row(), c = record_grid_->grid_cursor_column();
  // Editing follows the cursor: only column 1 and only for experts, so labels can never be
  // changed.
  record_grid_->set_grid_editable(experts() && c == 1);
  record_grid_->set_column_input(1, r == person_sex_row && c == 1 ? platform::InputKind::DropDown
                                                            : platform::InputKind::Text);
}

void personnel_window::close_personnel_window() {
  program_.open_child = 0;
  platform::destroy_window(this);
}

}  // namespace console
