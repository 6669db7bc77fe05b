#pragma once
#include <QPointer>
#include <optional>
#include <string>

#include "manuscripts/registration.h"
#include "manuscripts/registration_data.h"
#include "manuscripts/sheet_cells.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid.h"

class QLabel;
class QToolButton;

namespace manuscripts {

class manuscript_window;

// The printed sheet's title: the characters spaced by ASCII blanks, two ideographic spaces last.
inline constexpr char sheet_print_title[] = "稿 件 登 记 表\u3000\u3000";

// "稿件登记": the registration sheet, laid over the main window's registration_area (标签2) as a
// child of it, so that it follows the main window's moves and resizes.
class registration_window : public platform::Window {
  Q_OBJECT
 public:
  explicit registration_window(manuscript_window& main);

  // Controls, in stacking order (the first on top); the object names are the window's own.
  platform::WorkList* print_queue;        // 打印任务列表: numbers saved and not yet printed
  platform::BusyLabel* saving_label;      // 标签3 "正在存储数据 ……"
  platform::WorkList* organisation_list;  // 列表框1: an author's distinct organisations
  platform::WorkList* industry_list;      // 行业列表: t_hangye names
  platform::WorkList* category_list;      // 栏目列表: t_lanmu names
  platform::ImageToolbar* toolbar;        // 工具条1
  platform::Grid* sheet;                  // 高级表格1: registration_sheet
  QLabel* title_label;                    // 标签1: the sheet's title
  platform::Grid* print_copy;             // 高级表格2: the print grid, never shown
  QToolButton* close_button;              // 关闭按钮: the close box in the window's corner

  RegistrationMode registration_mode() const { return registration_mode_; }
  // The number the first save gave the sheet; later saves rewrite its row.
  std::optional<long long> fixed_number() const { return fixed_number_; }
  const NumberingParameters& numbering() const { return numbering_; }

  void layout_registration_window();
  void new_registration_form();
  void dispatch_registration_toolbar(int index);
  void save_registration();
  // After the database was restored from the backup copy: the print queue, the sheet's number and
  // the category and industry lists follow the restored rows. A queued number, or the sheet's own,
  // that is no longer on file leaves the queue, and its sheet file and receipt go: they describe a
  // manuscript the data no longer has, under a number the next save may give another. A sheet whose
  // number went is stored as a new manuscript by its next save.
  void settle_after_restore();

  // Entry aids, run by the sheet's events.
  void on_registration_cursor_moved();
  void on_registration_cell_entered();
  void on_registration_cell_edited();

  // 预览 and 打印 of the toolbar, through the print grid loaded from the sheet's file.
  void preview_registration_sheet();
  void print_registration_sheet();
  // Loads a sheet file into the print grid and gives it the printed layout; false (the print grid
  // unchanged) when the file cannot be loaded.
  [[nodiscard]] bool prepare_print_grid(const std::string& path);

  // The sheet's value cells.
  SheetValues sheet_values() const;

 private:
  void on_registration_window_created();
  void on_registration_window_closing();
  // Saves the sheet as `path`, loads it into the print grid and previews or prints it; false (with
  // the reason shown) when nothing was printed.
  [[nodiscard]] bool print_sheet(const std::string& path, bool preview);
  // The file a preview or print saves the sheet into: the sheet file of the number the sheet was
  // saved under, or a scratch file (removed after the print) for any other number shown.
  struct PrintFile {
    std::string path;
    bool scratch = false;
  };
  PrintFile print_file() const;
  QString cell(Cell at) const { return sheet->get_cell(at.row, at.col); }
  std::string text(Cell at) const { return cell(at).toStdString(); }
  void put(Cell at, const std::string& value);
  // Puts an earlier manuscript's details into their cells.
  void put_details(const AuthorDetails& details);
  void fill_from_author(const std::string& author);
  void fill_from_industry();
  void fill_from_organisation(const std::string& organisation);
  int date_column_width() const;
  [[nodiscard]] bool fill_lists();  // false when a list could not be read
  // Reads first_number_of_year and number_step from the journal parameters; false (nothing
  // changed) when the database could not be read.
  [[nodiscard]] bool read_numbering();

  manuscript_window& main_;
  RegistrationMode registration_mode_ = RegistrationMode::new_manuscript;
  std::optional<long long> fixed_number_;
  // The sheet's receipt did not come out at its first save: the next save writes it.
  bool receipt_due_ = false;
  // A print from the toolbar took the sheet's number off the queue and deleted its sheet file: the
  // next save queues it again and writes its sheet file and receipt anew.
  bool printed_from_toolbar_ = false;
  NumberingParameters numbering_;
  bool numbering_read_ = false;
};

}  // namespace manuscripts
