#include "legacy_import/import_window.h"

namespace legacy_import {

import_window::import_window(QWidget* parent) : QWidget(parent) {
  setObjectName("import_window");
  setWindowTitle("导入旧版记录");
  setGeometry(50, 50, 427, 325);
}

}  // namespace legacy_import
