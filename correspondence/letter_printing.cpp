/*
 * Prints the texts that `next` yields, three per page, until it yields nothing. The counter k runs
 * per page, so blank lines and the separator depend on a letter's place on its page.
 */
#include "correspondence/letter_printing.h"

#include <QString>

#include "platform/ui/printing.h"

namespace correspondence {

void print_letters(platform::PrinterUnit& printer,
                   const std::function<std::optional<std::string>()>& next) {
  const QString blank = QStringLiteral("  ");
  const QString separator(60, QLatin1Char('-'));
  std::optional<std::string> text = next();
  while (text) {
    // The check on `text` ends a page early when the list runs out, and the page is still ejected.
    for (int k = 1; k <= 3 && text; ++k) {
      if (k > 1)
        for (int i = 0; i < 4; ++i) printer.print_line(blank);
      printer.print_text_at(letter_print_x, QString::fromStdString(*text));
      for (int i = 0; i < 4; ++i) printer.print_line(blank);
      if (k < 3) printer.print_text_at(letter_print_x, separator);
      text = next();
    }
    printer.new_page();
  }
}

}  // namespace correspondence
