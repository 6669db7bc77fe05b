#pragma once
// The messages, box titles and colours that the system repeats across its programs, in one place so
// that they read the same everywhere.

namespace common::texts {

inline constexpr char database_not_connected[] = "数据库没有连接！";
inline constexpr char not_connected_save_failed[] = "数据库没有连接！数据保存失败！";
inline constexpr char save_failed[] = "数据保存失败！";
inline constexpr char format_error[] = "格式错误！";

// Titles of the message boxes.
inline constexpr char notice_title[] = "提示：";
inline constexpr char error_title[] = "错误！";

}  // namespace common::texts

// Colours as the grid takes them: blue, green, red from the lowest byte up.
namespace common::colours {

inline constexpr int blue = 0xFF0000;
inline constexpr int navy = 0x800000;

}  // namespace common::colours
