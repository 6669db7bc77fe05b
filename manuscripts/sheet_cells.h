#pragma once
// The value cells of the registration sheet by what they hold: the one place that knows where on
// the 18 x 8 grid each value sits. The sheet builder, the window's entry aids and the tests all
// name cells through this table.

namespace manuscripts {

struct Cell {
  int row, col;
  friend constexpr bool operator==(Cell, Cell) = default;
};

namespace cells {
inline constexpr Cell number{0, 1};
inline constexpr Cell date_received{0, 3};
inline constexpr Cell pages{0, 5};
inline constexpr Cell category{0, 7};
inline constexpr Cell title{1, 1};
inline constexpr Cell funding{1, 6};
inline constexpr Cell first_author{2, 1};
inline constexpr Cell industry{2, 3};
inline constexpr Cell organisation{2, 5};
inline constexpr Cell contact{3, 1};
inline constexpr Cell post_code{3, 3};
inline constexpr Cell address{3, 5};
inline constexpr Cell work_unit{4, 1};
inline constexpr Cell telephone{4, 5};
inline constexpr Cell qq{5, 1};
inline constexpr Cell email{5, 5};
inline constexpr Cell co_authors{6, 1};
inline constexpr Cell pictures{6, 7};
}  // namespace cells

// Value cells lie in rows 0 to this one; below are the review and disposition parts.
inline constexpr int last_value_row = 6;

}  // namespace manuscripts
