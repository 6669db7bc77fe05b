#pragma once
// The printed layout of lettrin's letters.
#include <functional>
#include <optional>
#include <string>

namespace platform {
class PrinterUnit;
}  // namespace platform

namespace correspondence {

// Prints letters three to a page at the horizontal position 200: four blank lines (of two blanks)
// before letters 2 and 3 of a page, four after each letter, a separator of 60 "-" after letters 1
// and 2, and a new page after each page. `next` gives the next letter's text, or nothing when the
// list is at its end; a letter it skips is the caller's business.
inline constexpr int letter_print_x = 200;
void print_letters(platform::PrinterUnit& printer,
                   const std::function<std::optional<std::string>()>& next);

}  // namespace correspondence
