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

  QLabel* list_label_;
  platform::ListBox* person_list_;
  platform::Grid* record_grid_;
  platform::BusyLabel* busy_label_;
  platform::Button* next_button_;
  platform::Button* previous_button_;
  platform::Button* add_button_;
  platform::Button* delete_button_;
  platform::Button* save_button_;
  platform::Button* close_button_;

  // Per item of person_list_, the record id of that person's row.
  const std::vector<long long>& record_ids() const { return record_ids_; }

 private:
  void on_personnel_created();
  bool experts() const { return kind_ == PersonKind::experts; }
  [[nodiscard]] bool connected() const;
  PersonCells record_cells() const;
  Hublo& program_;
  PersonKind kind_;
  std::vector<long long> record_ids_;
};

}  // namespace console
