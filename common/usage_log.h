#pragma once
// The usage log t_syjl: each program appends a row when an activity starts and when it ends.
#include <string>

namespace platform {
class Recordset;
}

namespace common {

// Action texts of the usage rows.
namespace usage_actions {
inline constexpr char login[] = "登陆系统";                       // hublo, after a login
inline constexpr char system_settings[] = "进行系统设置";         // hublo, 系统管理
inline constexpr char change_password[] = "更改登陆口令";         // hublo, 用户口令
inline constexpr char manage_experts[] = "管理专家档案";          // hublo, 专家管理
inline constexpr char query_authors[] = "查询作者信息";           // hublo, 作者信息
inline constexpr char manuscript_management[] = "进行稿件管理";   // mavrel started
inline constexpr char registration_menu[] = "稿件登记";           // mavrel, menu or toolbar
inline constexpr char registration_start[] = "进行稿件登记";       // registration window created
inline constexpr char registration_end[] = "结束稿件登记";         // registration window or mavrel ends
inline constexpr char fee_management[] = "进行费用管理";          // tollux started
inline constexpr char fee_management_end[] = "结束费用管理";      // tollux ends
inline constexpr char pending_letters[] = "处理待发信件";         // lettrin, pending letters
inline constexpr char pending_letters_end[] = "结束信件处理";
inline constexpr char sent_log[] = "查阅发信记录";                // lettrin, sent-letter log
inline constexpr char sent_log_end[] = "结束浏览发信记录";
}  // namespace usage_actions

// Appends a row to t_syjl through `recordset` (on an open connection; its open set is replaced):
// r_sj the current date and time, r_czz the operator, r_sf the rights (empty where the writer has
// none), r_cz the action. False when the row could not be stored (closed or read-only database).
[[nodiscard]] bool append_usage_row(platform::Recordset& recordset, const std::string& operator_name,
                                    const std::string& rights, const std::string& action);
// The programs' own start and end rows: the log tells the administrator who worked when, and no
// activity waits for it or stops for it. Where it cannot be written (a read-only or locked
// database) the activity goes on without its row, and the window reports the database in its own
// words where the activity itself needs it.
void append_usage_row_if_possible(platform::Recordset& recordset, const std::string& operator_name,
                                  const std::string& rights, const std::string& action);


}  // namespace common
