#pragma once
// hublo's work on the database and its files that needs no window: the operator cache and the
// password check of the login, userid.rec, the pruning of the usage log, the office identity with
// the administrator's row, and the journal parameters. The windows call these; tests call them
// directly.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/database.h"
#include "platform/core/dates.h"

namespace console {

// ---- login ----------------------------------------------------------------------------------------

// One row of t_caozuozhe as the login keeps it (operator_cache): name, rights, password hash.
struct CachedOperator {
  std::string name;
  std::string rights;
  std::string password_hash;
};
// Every operator in table order; nothing when the table cannot be read.
[[nodiscard]] std::optional<std::vector<CachedOperator>> read_operators(platform::Recordset& recordset);

// The cache row whose name is `name` and whose password is `typed` (exactly as typed, blanks
// included), trying the rows of that name in order; -1 when none matches.
int find_login(const std::vector<CachedOperator>& cache, const std::string& name,
               const std::string& typed);

// userid.rec: one GBK line ending CR LF, the last operator's name. Every machine that logs in
// rewrites it, so it lies in data/, which the office's users may write, and not in the program
// folder itself, which only the administrator may.
inline constexpr char last_operator_file[] = "data\\userid.rec";
[[nodiscard]] std::optional<std::string> read_last_operator();
[[nodiscard]] bool write_last_operator(const std::string& name);

// log_retention_days as a number of days: the leading number of the text with its fraction cut
// off; empty, non-numeric and negative texts give 0.
int retention_days(const std::string& t_sn);
// The first day whose usage rows are kept: `now` moved back by `days`, as a date only.
platform::DateTime pruning_bound(const platform::DateTime& now, int days);
// Deletes the usage rows older than the retention of the "qkcs" row allows (rows of the bound's own
// day and later stay). False when the log could not be pruned.
[[nodiscard]] bool prune_usage_log(platform::Recordset& recordset, const platform::DateTime& now);

// What a login leaves in the database once the password matched: the usage log is pruned and gets
// the row "登陆系统". Both are best effort and neither is reported: a log left unpruned keeps its
// old rows until the next login prunes them, and the usage row never stops an activity
// (common/usage_log.h).
void record_login(platform::Recordset& recordset, const std::string& operator_name,
                  const platform::DateTime& now);

// ---- office identity and administrator ------------------------------------------------------------

inline constexpr int identity_rows = 9;
// Labels of column 0 of the 初始化 grid; row r holds position r + 1 of the "zcdw" row.
extern const std::array<const char*, identity_rows> identity_labels;
inline constexpr int identity_admin_row = 6;     // 管理员
inline constexpr int identity_password_row = 7;  // 登陆口令, masked

using IdentityCells = std::array<std::string, identity_rows>;

// Number of "zcdw" rows; -1 when t_regist cannot be read.
[[nodiscard]] int office_identity_count(platform::Recordset& recordset);
// Whether the first-run set-up is done: exactly one "zcdw" row and, when `administrator_needed`,
// an operator with the rights "管理员" (has_administrator). Nothing when either cannot be read: that
// says nothing about the set-up.
[[nodiscard]] std::optional<bool> office_set_up(platform::Recordset& recordset, bool administrator_needed);
// The cells to show: positions 1 to 9 of the only "zcdw" row, except the password, which is never
// shown back (its cell stays empty). `found` stays empty unless exactly one row exists. False when
// t_regist cannot be read: that is no office without an identity.
[[nodiscard]] bool load_office_identity(platform::Recordset& recordset, std::optional<IdentityCells>& found);

// Why the cells cannot be saved (a message of the system's own), or empty when they can. The
// administrator's name must be non-empty without blanks; a password is needed while no
// administrator row exists.
[[nodiscard]] std::string check_office_identity(platform::Recordset& recordset, const IdentityCells& cells);
// Writes the "zcdw" row (keyed) and the administrator's operator row, the password as a hash in
// both. An empty password cell keeps the stored password (copied into both rows, so they stay in
// step). Call check_office_identity first. False when a write failed.
[[nodiscard]] bool store_office_identity(common::DatabasePair& db, const IdentityCells& cells);

// ---- journal parameters ---------------------------------------------------------------------------

inline constexpr int parameter_rows = 10;
extern const std::array<const char*, parameter_rows> parameter_labels;
extern const std::array<const char*, 6> journal_types;

// The publication-date choices for the journal type in cell (0,1).
std::vector<std::string> publication_date_choices(const std::string& journal_type);

using ParameterCells = std::array<std::string, parameter_rows>;

// The "qkcs" row as the tab loads it: positions 1 to 3 into rows 0 to 2 and the journal_parameters
// into rows 3 on (a list of fewer than seven elements gets one "1" appended). Only the cells the
// row gives are set; `found` stays empty unless exactly one row exists. False when t_regist cannot be
// read.
struct LoadedParameters {
  std::array<std::optional<std::string>, parameter_rows> cells;
};
[[nodiscard]] bool load_journal_parameters(platform::Recordset& recordset, std::optional<LoadedParameters>& found);

// The seven texts of rows 3 to 9 joined with ";" (untrimmed).
std::string join_journal_parameters(const ParameterCells& cells);
// The first row whose cell holds ";" (which would shift every later element), or -1.
int row_with_separator(const ParameterCells& cells);
// Keyed write of positions 1 to 4 of the "qkcs" row; the other positions stay. False when a write
// failed.
[[nodiscard]] bool store_journal_parameters(platform::Recordset& recordset, const ParameterCells& cells);

}  // namespace console
