#include "update/update_window.h"

namespace update {

update_window::update_window(QWidget* parent) : QWidget(parent) {
  setObjectName("update_window");
  setWindowTitle("Merovane更新");
  resize(439, 321);
}

}  // namespace update
