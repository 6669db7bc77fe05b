#pragma once
// The registration sheet: the 18 x 8 grid drawn as the office's paper registration form, with navy
// label cells and value cells (text colour 0) in rows 0 to 6 that the clerk fills in.
#include <QString>

#include "manuscripts/sheet_cells.h"
#include "platform/core/dates.h"

namespace platform {
class Grid;
}

namespace manuscripts {

inline constexpr int sheet_rows = 18;
inline constexpr int sheet_columns = 8;
inline constexpr int navy = 8388608;  // blue 128, green 0, red 0 as a BGR integer

// The review opinion row, tall enough for a hand-written opinion on the printout.
inline constexpr int review_row = 9;
inline constexpr int review_row_height = 380;

// Labels and disposition lines; "\u3000" is the ideographic space (GBK A1 A1).
#define IS "\u3000"
inline constexpr char disposition_published[] =
    "□ 刊登于" IS IS "   年第" IS IS "期" IS IS " 刊登日期：" IS IS IS IS IS "年" IS IS "月" IS IS "日";
inline constexpr char disposition_revised[] =
    "□ 作者修改" IS IS "    " IS IS "  " IS IS IS "修回日期：" IS IS IS IS IS "年" IS IS "月" IS IS "日";
inline constexpr char disposition_rejected[] =
    "□ 退稿  " IS IS IS "    " IS IS "  " IS IS IS "退回日期：" IS IS IS IS IS "年" IS IS "月" IS IS "日";
inline constexpr char disposition_filed[] =
    "□ 归档  " IS IS IS "    " IS IS "  " IS IS IS "归档日期：" IS IS IS IS IS "年" IS IS "月" IS IS "日";
#undef IS

// Builds the sheet on a grid of 18 x 8 cells that holds nothing (a new grid, or one emptied with
// clear_grid): formats, merges, labels, the proposed number and today's date received.
void build_registration_sheet(platform::Grid& grid, long long proposed_number,
                              const platform::DateTime& today);

// A value cell: rows 0 to 6 with text colour 0. Only there may the clerk type.
bool is_value_cell(const platform::Grid& grid, int row, int column);

}  // namespace manuscripts
