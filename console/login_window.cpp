#include "console/login_window.h"

namespace console {

login_window::login_window(QWidget* parent) : QWidget(parent) {
  setObjectName("login_window");
  setWindowTitle("登录稿件管理系统");
  setGeometry(50, 50, 340, 243);
}

}  // namespace console
