// The helpers every control shares: fonts and names.
#include "platform/ui/controls.h"

#include <QFont>

namespace platform {

// ---- fonts, names ----------------------------------------------------------------------------

void install_font_substitutions() {
  static bool done = false;
  if (done) return;
  done = true;
  // The windows name the fonts of the office's Windows machines; one installed CJK font stands in.
  const QString installed = QStringLiteral("WenQuanYi Micro Hei");
  const char* names[] = {"黑体",     "宋体",     "新宋体",     "仿宋",        "仿宋_GB2312",
                         "楷体",     "楷体_GB2312", "隶书",    "幼圆",        "华文彩云",
                         "华文行楷", "华文中宋", "华文宋体",   "华文楷体",    "华文细黑",
                         "华文新魏", "华文隶书", "华文仿宋",   "华文琥珀",    "微软雅黑",
                         "SimHei",   "SimSun",   "NSimSun",    "FangSong",    "KaiTi",
                         "Microsoft YaHei", "MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2"};
  for (const char* n : names) QFont::insertSubstitution(QString::fromUtf8(n), installed);
}

void set_control_name(QWidget* control, const QString& name) {
  if (!control) return;
  control->setObjectName(name);
  control->setAccessibleDescription(name);
}

}  // namespace platform
