#pragma once
// What the settings window's files share: the tab indices and a few small helpers.
#include <QString>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/messages.h"

namespace console::settings_tabs {

inline constexpr int identity_tab = 0;
inline constexpr int operator_tab = 1;
inline constexpr int server_tab = 2;
inline constexpr int maintenance_tab = 3;
inline constexpr int parameter_tab = 4;
inline constexpr int password_tab = 5;

inline constexpr qint32 blue = 0xFF0000;  // BGR

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& q) { return q.toStdString(); }

// The window's refusals and failures (error icon) and its results (information icon), "提示：".
inline void refuse(const QString& text) { platform::show_message(text, platform::MB_ERROR, QStringLiteral("提示：")); }
inline void inform(const QString& text) {
  platform::show_message(text, platform::MB_INFORMATION, QStringLiteral("提示："));
}

// A control with its control name, at its place on its page.
template <class Control>
Control* placed(Control* control, const char* name, int x, int y, int width, int height) {
  platform::set_control_name(control, QString::fromUtf8(name));
  control->setGeometry(x, y, width, height);
  return control;
}

}  // namespace console::settings_tabs
