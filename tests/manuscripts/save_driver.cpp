// A process of its own that saves registrations through the registration window of mavrel, as the
// clerk's toolbar button does, on the program folder OFFICE_PROGRAM_FOLDER names.
//   mavrel_save_driver <count> <title>
// Prints the number of each saved sheet on a line of its own and every message box on stderr.
// With OFFICE_CRASH_POINT set, the save dies at that point.
#include <QApplication>

#include <cstdio>
#include <string>

#include "manuscripts/manuscript_window.h"
#include "manuscripts/registration_window.h"
#include "manuscripts/sheet_cells.h"
#include "platform/ui/controls.h"
#include "platform/ui/messages.h"

int main(int argc, char** argv) {
  namespace cells = manuscripts::cells;
  if (argc < 3) return 2;
  const int count = std::atoi(argv[1]);
  const QString title = QString::fromLocal8Bit(argv[2]);
  QApplication app(argc, argv);
  platform::set_message_handler([](const QString& text, int, const QString&) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return platform::ANSWER_OK;
  });
  manuscripts::manuscript_window main("clerk", "建档员");
  platform::show_window(&main, false);
  main.open_registration();
  auto& reg = *main.registration();
  auto& sheet = *reg.sheet;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) reg.toolbar->click(1);  // 新建
    sheet.set_cell(cells::category.row, cells::category.col, "综述");
    sheet.set_cell(cells::title.row, cells::title.col, title + " " + QString::number(i));
    sheet.set_cell(cells::first_author.row, cells::first_author.col, "张三");
    sheet.set_cell(cells::email.row, cells::email.col, "zhang@example.cn");
    reg.toolbar->click(3);  // 保存
    if (reg.registration_mode() == manuscripts::RegistrationMode::revise)
      std::printf("%s\n", sheet.get_cell(cells::number.row, cells::number.col).toUtf8().constData());
    std::fflush(stdout);
  }
  return 0;
}
