/*
 * Draws the registration form on an empty grid (borders, centred navy label cells, labels, merged
 * value cells, the proposed number and today's date received) and decides which cells the clerk
 * may type into. The two work together through colour: every cell the build leaves without a navy
 * colour keeps text colour 0, and is_value_cell treats exactly those cells in the upper rows as
 * value cells.
 */
#include "manuscripts/registration_sheet.h"

#include "platform/ui/grid/grid.h"
#include "platform/core/text.h"

namespace manuscripts {

namespace {

constexpr int centred = 2;
constexpr int all_borders = 15;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

void build_registration_sheet(platform::Grid& g, long long proposed_number,
                              const platform::DateTime& today) {
  auto label = [&](int r, int c, const char* text) { g.set_cell(r, c, q(text)); };
  // Labels in columns 2, 4 and 6 of the upper part, and the header row of the review part.
  auto centre_navy = [&](int r1, int c1, int r2, int c2) {
    g.set_region_alignment(r1, c1, r2, c2, centred);
    g.set_region_colour(r1, c1, r2, c2, navy);
  };

  g.set_region_borders(0, 0, sheet_rows - 1, sheet_columns - 1, all_borders);
  g.set_region_alignment(0, 0, 7, 0, centred);
  for (int c : {2, 4, 6}) g.set_region_alignment(0, c, 7, c, centred);
  // Column 0 is navy in every row, while columns 2, 4 and 6 are navy only in rows 0 to 7; the
  // cells left uncoloured there stay value cells.
  g.set_region_colour(0, 0, sheet_rows - 1, 0, navy);
  for (int c : {2, 4, 6}) g.set_region_colour(0, c, 7, c, navy);

  label(0, 0, "编\u3000\u3000号");
  g.set_cell(cells::number.row, cells::number.col, QString::fromStdString(platform::to_text(proposed_number)));
  label(0, 2, "收到日期");
  g.set_cell(cells::date_received.row, cells::date_received.col, QString::fromStdString(platform::date_time_text(today, true)));
  label(0, 4, "页\u3000\u3000数");
  label(0, 6, "类\u3000\u3000别");

  label(1, 0, "文\u3000\u3000题");
  label(1, 5, "基金项目");
  // Row 1 holds a label in column 5, which is coloured on its own because column 5 is a value
  // column in the other rows. The funding cell and the cell after it lie in navy column 6, so
  // their colour is set back to 0 just below.
  centre_navy(1, 5, 1, 5);
  g.merge_region(1, 1, 1, 4);
  g.merge_region(1, 6, 1, 7);
  // The funding programme beside its label is a value.
  g.set_region_colour(cells::funding.row, cells::funding.col, cells::funding.row, cells::funding.col + 1, 0);

  label(2, 0, "作\u3000\u3000者");
  label(2, 2, "行\u3000\u3000业");
  label(2, 4, "单\u3000\u3000位");
  g.merge_region(2, 5, 2, 7);
  label(3, 0, "联 系 人");
  label(3, 2, "邮政编码");
  label(3, 4, "通讯地址");
  g.merge_region(3, 5, 3, 7);
  label(4, 0, "工作单位");
  g.merge_region(4, 1, 4, 3);
  label(4, 4, "联系电话");
  g.merge_region(4, 5, 4, 7);
  label(5, 0, "QQ 号 码");
  g.merge_region(5, 1, 5, 3);
  label(5, 4, "电子邮箱");
  g.merge_region(5, 5, 5, 7);
  label(6, 0, "合 作 者");
  g.merge_region(6, 1, 6, 5);
  label(6, 6, "图片数量");
  g.merge_region(7, 0, 7, 7);

  g.set_region_alignment(8, 0, sheet_rows - 1, 0, centred);
  centre_navy(8, 0, 8, 7);
  label(8, 0, "审 稿 人");
  label(8, 1, "付审日期");
  label(8, 2, "审回日期");
  label(8, 3, "审稿意见");
  g.merge_region(8, 3, 8, 7);
  g.set_row_height(review_row, review_row_height);
  g.merge_region(review_row, 3, review_row, 7);

  label(10, 0, "责任编辑");
  label(11, 0, "主    编");
  label(12, 0, "编委主任");
  label(13, 0, "结    论");
  label(14, 0, "处置结果");
  // The 处置结果 label spans rows 14 to 17, one row for each disposition line below.
  g.merge_region(14, 0, 17, 0);
  for (int r = 10; r < sheet_rows; ++r) g.merge_region(r, 1, r, 7);

  label(14, 1, disposition_published);
  label(15, 1, disposition_revised);
  label(16, 1, disposition_rejected);
  label(17, 1, disposition_filed);
}

bool is_value_cell(const platform::Grid& grid, int row, int column) {
  // A label cell fails on its colour. For example, (0, 2) is navy and so is refused, and any cell
  // below last_value_row is refused whatever its colour.
  return row <= last_value_row && grid.cell_text_colour(row, column) == 0;
}

}  // namespace manuscripts
