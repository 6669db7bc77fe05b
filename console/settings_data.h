#pragma once
// The settings window's work on the database that needs no window: the operators of the 授权 tab,
// the mail server row of the 服务器 tab and the password change of the 改口令 tab. The window
// calls these; tests call them directly.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/database.h"

namespace console {

// A name the programs can pass on a command line: not empty, no blank in it.
bool valid_operator_name(const std::string& name);

// ---- operators (授权) -----------------------------------------------------------------------------

inline constexpr int operator_columns = 4;  // 操作者, 职位, 权限, 口令
extern const std::array<const char*, operator_columns> operator_headers;
extern const std::array<const char*, 4> operator_positions;  // choices of column 1
extern const std::array<const char*, 2> operator_rights;     // choices of column 2

// An operator other than the administrator, as stored (the password stays where it is).
struct StoredOperator {
  long long id = 0;  // t_bianhao
  std::string name;
  std::string position;
  std::string rights;
};
// Every operator whose rights are not "管理员", in table order; nothing when the table cannot be read.
[[nodiscard]] std::optional<std::vector<StoredOperator>> read_other_operators(platform::Recordset& recordset);

// A row of the operators' grid to be saved: its four cells and the id of the operator it was
// loaded as (0 for a row typed in). An empty password cell keeps that operator's password as it is
// stored when the save runs; a typed one replaces it.
struct OperatorEntry {
  int grid_row = 0;
  std::string name;
  std::string position;
  std::string rights;
  std::string password;
  long long id = 0;
};
// A row the save skips: nothing in it but blanks, and no operator behind it.
bool is_empty_operator_row(const OperatorEntry& entry);
// Why the rows cannot be saved, naming the first row at fault; empty when they can be.
[[nodiscard]] std::string check_operators(const std::vector<OperatorEntry>& entries);

struct OperatorsSaved {
  enum class Outcome {
    stored,
    failed,            // a read or write failed: nothing changed
    no_administrator,  // the office has no administrator yet: nothing stored
    operator_gone,     // the operator of `gone_row` was deleted elsewhere and no password typed
  };
  Outcome outcome = Outcome::failed;
  std::vector<long long> ids;  // stored: the id of each entry, in order
  int gone_row = 0;
};
// Makes the operators whose rights are not "管理员" those of `entries` (status "正常"), in one
// transaction: either all are stored or nothing changes. Operators loaded into the grid keep their
// rows (and their passwords, unless one is typed); operators no longer in the grid are deleted;
// rows typed in are added. Call check_operators first.
[[nodiscard]] OperatorsSaved store_operators(common::DatabasePair& db, const std::vector<OperatorEntry>& entries);

// True when an operator with the rights "管理员" exists, false when none does; nothing when the
// table cannot be read. Without one nobody could administer the office.
[[nodiscard]] std::optional<bool> has_administrator(platform::Recordset& recordset);

// ---- mail server (服务器) ------------------------------------------------------------------------

// Positions 1 to 5 of the "fwqsz" row.
struct MailServerSettings {
  std::string server;
  std::string port;
  std::string user;
  std::string password;
  std::string sender;
};
// The row when exactly one "fwqsz" row exists (`found` stays empty otherwise). False when
// t_regist cannot be read.
[[nodiscard]] bool load_mail_server(platform::Recordset& recordset, std::optional<MailServerSettings>& found);
// Keyed write of the "fwqsz" row, each value trimmed of blanks. False when a write failed.
[[nodiscard]] bool store_mail_server(platform::Recordset& recordset, const MailServerSettings& settings);
// The port as the test takes it: the number of the text with its fraction dropped (a text that is
// no number gives 0, the standard port); nothing for a number no port can have.
[[nodiscard]] std::optional<int> mail_port(const std::string& text);

// ---- password change (改口令) ---------------------------------------------------------------------

// The id of the first operator row with this name and these rights whose password is `typed`
// (exactly as typed); 0 when none matches; -1 when the table cannot be read.
[[nodiscard]] long long find_operator_password(platform::Recordset& recordset, const std::string& name,
                                 const std::string& rights, const std::string& typed);
// Gives row `id` the hash of `new_password` and, when that row is the administrator's, the copy of
// the "zcdw" row too, in one transaction. False when the row is gone or a write failed.
[[nodiscard]] bool store_operator_password(common::DatabasePair& db, long long id, const std::string& new_password);

}  // namespace console
