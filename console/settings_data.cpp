/*
 * Database work of the settings tabs: the operators other than the administrator in t_caozuozhe,
 * the mail server row of t_regist and one operator's password change. Reads open a recordset, step
 * through record_count rows with next_record and close it. The two writes that involve passwords
 * hash them with platform::hash_password before calling common::in_write_transaction, whose lambda
 * returns false to give up; an empty hash counts as failure. The administrator is told apart by
 * its rights value, except in store_operator_password, which tests the position column.
 */
#include "console/settings_data.h"

#include <cmath>
#include <set>

#include "common/schema.h"
#include "platform/db/database.h"
#include "platform/core/passwords.h"
#include "platform/core/text.h"

namespace console {

namespace regist = common::schema::t_regist;
namespace operators = common::schema::t_caozuozhe;

namespace {

const char* column(operators::Column c) { return operators::columns[c]; }

// Grid row 3 gives "第3行", the prefix of the messages of check_operators.
std::string row_text(int grid_row) { return "第" + std::to_string(grid_row) + "行"; }

}  // namespace

bool valid_operator_name(const std::string& name) {
  // Only space and tab count as blanks: "a b" fails, "ab" passes, "" fails.
  return !name.empty() && name.find_first_of(" \t") == std::string::npos;
}

// ---- operators (授权) -----------------------------------------------------------------------------

const std::array<const char*, operator_columns> operator_headers = {"操作者", "职位", "权限", "口令"};
const std::array<const char*, 4> operator_positions = {"编辑", "编务", "发行", "广告"};
const std::array<const char*, 2> operator_rights = {"建档员", "查阅员"};

std::optional<std::vector<StoredOperator>> read_other_operators(platform::Recordset& rs) {
  // No order is asked for, so the rows come as the recordset gives them.
  if (!rs.open_recordset(operators::table, "t_quanxian <> ?",
                         {platform::Value(common::schema::rights_administrator)}))
    return std::nullopt;
  std::vector<StoredOperator> out;
  for (int n = rs.record_count(); n > 0; --n) {
    const auto id = rs.read_integer_field(column(operators::t_bianhao));
    if (!id) {
      rs.close_recordset();
      return std::nullopt;  // a row without its number is a failed read, not an operator
    }
    out.push_back({*id, rs.read_field(column(operators::t_xingming)),
                   rs.read_field(column(operators::t_zhiwei)), rs.read_field(column(operators::t_quanxian))});
    rs.next_record();
  }
  rs.close_recordset();
  return out;
}

bool is_empty_operator_row(const OperatorEntry& e) {
  // Id 0 means a grid line not stored yet; such a line with nothing but blanks typed is an empty
  // row.
  return e.id == 0 && platform::trim_text(e.name).empty() && platform::trim_text(e.position).empty() &&
         platform::trim_text(e.rights).empty() && platform::trim_text(e.password).empty();
}

// Checks the entries in order and returns the message of the first fault only, or an empty string.
std::string check_operators(const std::vector<OperatorEntry>& entries) {
  const std::string admin = common::schema::rights_administrator;
  for (const OperatorEntry& e : entries) {
    const std::string row = row_text(e.grid_row);
    if (!valid_operator_name(e.name)) return row + "操作者姓名不能为空，也不能含有空格！";
    // 初始化 finds the administrator by the position, the login and this tab by the rights.
    if (e.position == admin || e.rights == admin) return row + "的职位和权限不能是“管理员”！";
    // Empty is allowed only for a stored row (id 5, "" keeps its password); id 0 with "" asks for
    // one, and "  " is rejected for any row.
    const bool blanks_only = !e.password.empty() && platform::trim_text(e.password).empty();
    if (blanks_only || (e.password.empty() && e.id == 0)) return "请输入" + row + "操作者的登陆口令！";
  }
  return {};
}

std::optional<bool> has_administrator(platform::Recordset& rs) {
  if (!rs.open_recordset(operators::table, "t_quanxian=?", {platform::Value(common::schema::rights_administrator)}))
    return std::nullopt;
  const bool found = rs.record_count() > 0;
  rs.close_recordset();
  return found;
}

OperatorsSaved store_operators(common::DatabasePair& db, const std::vector<OperatorEntry>& entries) {
  using Outcome = OperatorsSaved::Outcome;
  OperatorsSaved result;
  // Hashing takes a while: done before the write lock is taken.
  std::vector<std::string> hashes(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].password.empty()) continue;
    hashes[i] = platform::hash_password(entries[i].password);
    if (hashes[i].empty()) return result;
  }
  platform::Recordset& rs = db.recordset;
  const platform::Value admin(common::schema::rights_administrator);
  // ids[i] receives the stored row number of entries[i], new rows included, so the caller can
  // match grid lines to rows.
  std::vector<long long> ids(entries.size());
  const bool stored = common::in_write_transaction(db, [&] {
    // Operators stored before the administrator exists would lock the office out of its own
    // administration: the set-up comes first.
    if (!rs.open_recordset(operators::table, "t_quanxian=?", {admin})) return false;
    if (rs.record_count() == 0) {
      result.outcome = Outcome::no_administrator;
      return false;
    }
    // The operators as they are now: those the grid no longer holds go, the others keep their rows.
    std::set<long long> wanted, present;
    for (const OperatorEntry& e : entries)
      if (e.id != 0) wanted.insert(e.id);
    if (!rs.open_recordset(operators::table, "t_quanxian<>?", {admin})) return false;
    // Rows whose number the grid holds are kept; every other non-administrator row is deleted
    // while walking.
    for (int n = rs.record_count(); n > 0; --n) {
      const auto id = rs.read_integer_field(column(operators::t_bianhao));
      if (!id) return false;  // an operator it cannot tell must not be taken for one to remove
      if (wanted.count(*id))
        present.insert(*id);
      else if (!rs.delete_records(1))
        return false;
      rs.next_record();
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const OperatorEntry& e = entries[i];
      const bool kept = e.id != 0 && present.count(e.id) > 0;
      // Example: an entry with id 9 whose row was deleted elsewhere; with a typed password it is
      // added again as a new row, with an empty one the save stops and names its grid row.
      if (e.id != 0 && !kept && e.password.empty()) {
        // Its password went with it: storing the row again would need one typed.
        result.outcome = Outcome::operator_gone;
        result.gone_row = e.grid_row;
        return false;
      }
      bool ok = kept ? rs.open_recordset(operators::table, "t_bianhao=?", {platform::Value(e.id)}) &&
                           rs.record_count() == 1
                     : rs.open_recordset(operators::table, "t_bianhao=0") && rs.add_record();
      ok = ok && rs.write_field(column(operators::t_xingming), e.name) &&
           rs.write_field(column(operators::t_zhiwei), e.position) &&
           rs.write_field(column(operators::t_quanxian), e.rights) &&
           // An empty cell leaves the password as it is stored now (changed meanwhile, maybe).
           (hashes[i].empty() || rs.write_field(column(operators::t_kouling), hashes[i])) &&
           rs.write_field(column(operators::t_zhuangtai), "正常") && rs.update_record();
      if (!ok) return false;
      // The number is read back after update_record, so a new row's entry gets its id too.
      const auto id = rs.read_integer_field(column(operators::t_bianhao));
      if (!id) return false;
      ids[i] = *id;
    }
    return true;
  });
  // Closes whatever recordset the transaction left open, on success or failure.
  rs.close_recordset();
  // ids are handed out only on success; otherwise outcome keeps what the lambda set.
  if (stored) {
    result.outcome = Outcome::stored;
    result.ids = std::move(ids);
  }
  return result;
}

// ---- mail server (服务器) ------------------------------------------------------------------------

namespace {

bool open_mail_row(platform::Recordset& rs) {
  // The mail server settings live in t_regist under one fixed t_id, reusing its columns.
  return rs.open_recordset(regist::table, "t_id=?", {platform::Value(regist::mail_server_row)});
}

}  // namespace

bool load_mail_server(platform::Recordset& rs, std::optional<MailServerSettings>& found) {
  found.reset();
  if (!open_mail_row(rs)) return false;
  // Exactly one row fills `found`; none or several leave it empty and still return true.
  if (rs.record_count() == 1)
    found = MailServerSettings{rs.read_field(regist::t_dw), rs.read_field(regist::t_yb),
                               rs.read_field(regist::t_txdz), rs.read_field(regist::t_dh),
                               rs.read_field(regist::t_dzyj)};
  rs.close_recordset();
  return true;
}

bool store_mail_server(platform::Recordset& rs, const MailServerSettings& m) {
  using platform::trim_text;
  bool ok = open_mail_row(rs);
  // A missing row is created with its key before the fields are written; every value is trimmed
  // first.
  if (ok && rs.record_count() < 1) ok = rs.add_record() && rs.write_field(regist::t_id, regist::mail_server_row);
  ok = ok && rs.write_field(regist::t_dw, trim_text(m.server)) && rs.write_field(regist::t_yb, trim_text(m.port)) &&
       rs.write_field(regist::t_txdz, trim_text(m.user)) && rs.write_field(regist::t_dh, trim_text(m.password)) &&
       rs.write_field(regist::t_dzyj, trim_text(m.sender)) && rs.update_record();
  rs.close_recordset();
  return ok;
}

std::optional<int> mail_port(const std::string& text) {
  // "25.9" gives 25, "-1" and "70000" give nothing; a NaN fails both comparisons and is rejected
  // too.
  const double n = std::trunc(platform::to_number(platform::number_as_typed(text)));
  if (!(n >= 0 && n <= 65535)) return std::nullopt;
  return static_cast<int>(n);
}

// ---- password change (改口令) ---------------------------------------------------------------------

long long find_operator_password(platform::Recordset& rs, const std::string& name, const std::string& rights,
                                 const std::string& typed) {
  // Returns the number of the first row in t_bianhao order whose hash matches the typed text, 0
  // when none matches, -1 when the table cannot be read or the matching row's number cannot.
  if (!rs.open_recordset(operators::table, "t_xingming=? and t_quanxian=? order by t_bianhao",
                         {platform::Value(name), platform::Value(rights)}))
    return -1;
  long long id = 0;
  for (int n = rs.record_count(); n > 0 && id == 0; --n) {
    if (platform::verify_password(rs.read_field(column(operators::t_kouling)), typed))
      id = rs.read_integer_field(column(operators::t_bianhao)).value_or(-1);
    rs.next_record();
  }
  rs.close_recordset();
  return id;
}

bool store_operator_password(common::DatabasePair& db, long long id, const std::string& new_password) {
  const std::string hash = platform::hash_password(new_password);
  if (hash.empty()) return false;
  platform::Recordset& rs = db.recordset;
  const bool stored = common::in_write_transaction(db, [&] {
    // Exactly one row must have the number; none or several write nothing.
    if (!rs.open_recordset(operators::table, "t_bianhao=?", {platform::Value(id)}) || rs.record_count() != 1)
      return false;
    const bool administrator = rs.read_field(column(operators::t_zhiwei)) == common::schema::rights_administrator;
    if (!rs.write_field(column(operators::t_kouling), hash) || !rs.update_record()) return false;
    if (!administrator) return true;
    // The office identity keeps a copy of the administrator's password: both change together.
    if (!rs.open_recordset(regist::table, "t_id=?", {platform::Value(regist::office_identity_row)})) return false;
    // With no identity row the operator's change alone counts as stored.
    return rs.record_count() < 1 || (rs.write_field(regist::t_dlkl, hash) && rs.update_record());
  });
  rs.close_recordset();
  return stored;
}

}  // namespace console
