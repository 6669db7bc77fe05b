#pragma once
#include <vector>

#include "console/personnel_data.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid.h"

class QLabel;

namespace console {

struct Hublo;

// "人员资料": the experts, who are kept here, or the authors of the manuscripts, looked up
// read-only; a list of names beside the record of the selected person. Modal over the console, on
// hublo's one database connection.
class personnel_window : public platform::Window {
  Q_OBJECT
 public:
  explicit personnel_window(Hublo& program, QWidget* parent = nullptr);

  void load_person_list();
  void show_person();
  void show_previous_person();
  void show_next_person();
  void new_person();
  void save_person();
  void delete_person();
  void close_personnel_window();
  void on_person_cell_entered();

  QLabel* 标签4;
  platform::ListBox* 对象列表;
  platform::Grid* 档案;
  platform::BusyLabel* 标签2;
  platform::Button* 下一个;
  platform::Button* 上一个;
  platform::Button* 增加;
  platform::Button* 删除;
  platform::Button* 保存;
  platform::Button* 关闭;

  // Per item of 对象列表, the record id of that person's row.
  const std::vector<long long>& record_ids() const { return 记录号索引; }

 private:
  void on_personnel_created();
  bool experts() const { return kind_ == PersonKind::experts; }
  bool connected() const;
  PersonCells record_cells() const;
  Hublo& program_;
  PersonKind kind_;
  std::vector<long long> 记录号索引;
};

}  // namespace console
