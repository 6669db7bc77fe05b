/*
 * Reads and writes the console's stored office data: the operator list and password check used at
 * login, the last-operator file, pruning of the usage log by the retention kept in the journal
 * parameter row, the office identity with its administrator, and the journal parameters. The
 * readers and writers here open one table or t_regist row on the recordset they are given and
 * close it again, so several can run in turn on the program's one recordset. Settings rows of
 * t_regist are found by their t_id. The identity row and the administrator's operator row are
 * written together in one transaction. The journal parameters keep their first three cells in
 * their own fields and the rest joined with ';' in t_dh.
 */
#include "console/office_data.h"

#include <algorithm>
#include <cmath>

#include "common/schema.h"
#include "common/texts.h"
#include "common/usage_log.h"
#include "console/settings_data.h"
#include "platform/db/database.h"
#include "platform/core/files.h"
#include "platform/core/passwords.h"
#include "platform/core/text.h"

namespace console {

namespace regist = common::schema::t_regist;
namespace operators = common::schema::t_caozuozhe;
namespace usage = common::schema::t_syjl;

namespace {

// Callers read record_count afterwards to tell a missing row (0) from a stored one.
bool open_setting_row(platform::Recordset& rs, const char* id) {
  return rs.open_recordset(regist::table, "t_id=?", {platform::Value(id)});
}

}  // namespace

// ---- login ----------------------------------------------------------------------------------------

std::optional<std::vector<CachedOperator>> read_operators(platform::Recordset& rs) {
  // A table that cannot be opened gives nullopt, which the login treats as no database; an empty
  // vector means there are no operators.
  if (!rs.open_table(operators::table)) return std::nullopt;
  std::vector<CachedOperator> cache;
  // Counts down from record_count instead of testing for the end, so exactly that many rows are
  // read, with one next_record after each.
  for (int i = rs.record_count(); i > 0; --i) {
    cache.push_back({rs.read_field(operators::columns[operators::t_xingming]),
                     rs.read_field(operators::columns[operators::t_quanxian]),
                     rs.read_field(operators::columns[operators::t_kouling])});
    rs.next_record();
  }
  rs.close_recordset();
  return cache;
}

// Names may repeat, so the search goes on past a row whose name matches but whose hash does not
// verify. Example: rows {a, hash of x} and {a, hash of y}; typing y returns 1.
int find_login(const std::vector<CachedOperator>& cache, const std::string& name,
               const std::string& typed) {
  for (std::size_t i = 0; i < cache.size(); ++i)
    if (cache[i].name == name && platform::verify_password(cache[i].password_hash, typed))
      return static_cast<int>(i);
  return -1;
}

std::optional<std::string> read_last_operator() {
  // nullopt when the file cannot be read; an empty file gives an empty name, and only the first
  // line ever counts.
  auto lines = platform::read_gbk_lines(last_operator_file);
  if (!lines) return std::nullopt;
  return lines->empty() ? std::string() : lines->front();
}

bool write_last_operator(const std::string& name) {
  platform::TextFileWriter file(last_operator_file);
  // True only when the line was written and the file closed; the login ignores the result.
  return file.write_line(name) && file.close();
}

int retention_days(const std::string& t_sn) {
  // Truncates to whole days, and zero, negatives and NaN all give 0. Example: "30.9" gives 30,
  // "-5" gives 0.
  const double n = std::trunc(platform::to_number(t_sn));
  if (!(n > 0)) return 0;
  // Far beyond any calendar the log could span; keeps the date arithmetic in range.
  return static_cast<int>(std::min(n, 1000000.0));
}

platform::DateTime pruning_bound(const platform::DateTime& now, int days) {
  // Drops the time, so everything from midnight of the bound day on is kept. Example: now is the
  // 10th at 14:00 and days is 3, so the bound is the 7th at 00:00.
  platform::DateTime bound = platform::add_to_date(now, platform::DateUnit::Days, -days);
  bound.hour = bound.minute = bound.second = 0;
  return bound;
}

bool prune_usage_log(platform::Recordset& rs, const platform::DateTime& now) {
  // A retention that cannot be read is no retention of 0 days: the log stays as it is.
  if (!open_setting_row(rs, regist::journal_parameter_row)) return false;
  std::string t_sn;
  // A missing row leaves t_sn empty, which gives 0 days: then every row dated before today's
  // midnight is deleted.
  if (rs.record_count() > 0) t_sn = rs.read_field(regist::columns[regist::t_sn]);
  rs.close_recordset();
  const platform::DateTime bound = pruning_bound(now, retention_days(t_sn));
  // The bound is bound as a zero-padded date, so the text comparison with the stored date-times
  // orders correctly ("2008-03-07" before "2008-03-07 09:00:00").
  // Usually nothing is old enough: the time index tells at once. Otherwise only the rowids of the
  // old rows are read, in whatever order the index gives them.
  const platform::Value before = platform::Value::date(bound);
  const long long old_rows = rs.count_records(usage::table, "r_sj<?", {before}, 1);
  // A negative count is a failed query and stops the pruning as a failure.
  if (old_rows < 0) return false;
  if (old_rows == 0) return true;
  if (!rs.open_recordset(usage::table, "r_sj<?", {before},
                         {.order = platform::RowOrder::any, .columns = {usage::columns[usage::r_id]}}))
    return false;
  // The count and this open are separate queries, so an empty set here still counts as success.
  const bool deleted = rs.record_count() == 0 || rs.delete_records(3);
  rs.close_recordset();
  return deleted;
}

void record_login(platform::Recordset& rs, const std::string& operator_name, const platform::DateTime& now) {
  (void)prune_usage_log(rs, now);
  common::append_usage_row_if_possible(rs, operator_name, "", common::usage_actions::login);
}

// ---- office identity and administrator ------------------------------------------------------------

const std::array<const char*, identity_rows> identity_labels = {
    "单位名称", "邮政编码", "通讯地址", "联系电话", "电子邮件", "网站地址", "管理员", "登陆口令", "QQ号码"};

int office_identity_count(platform::Recordset& rs) {
  // -1 when the row cannot be read, otherwise the number of rows with that t_id.
  if (!open_setting_row(rs, regist::office_identity_row)) return -1;
  const int n = rs.record_count();
  rs.close_recordset();
  return n;
}

// nullopt when a read fails; false when an administrator is required and absent; otherwise true
// only for exactly one identity row, so two rows count as not set up.
std::optional<bool> office_set_up(platform::Recordset& rs, bool administrator_needed) {
  const int count = office_identity_count(rs);
  if (count < 0) return std::nullopt;
  if (administrator_needed) {
    const std::optional<bool> administrator = has_administrator(rs);
    if (!administrator) return std::nullopt;
    if (!*administrator) return false;
  }
  return count == 1;
}

bool load_office_identity(platform::Recordset& rs, std::optional<IdentityCells>& found) {
  found.reset();
  // found stays empty when the row is missing or duplicated; true only says the read worked.
  if (!open_setting_row(rs, regist::office_identity_row)) return false;
  if (rs.record_count() == 1) {
    IdentityCells cells;
    for (int i = 1; i <= identity_rows; ++i)
      if (i - 1 != identity_password_row) cells[i - 1] = rs.read_field(i);
    found = cells;
  }
  rs.close_recordset();
  return true;
}

namespace {

// The stored administrator's password hash; `hash` stays empty when no administrator row exists.
// False when t_caozuozhe cannot be read.
bool stored_admin_password(platform::Recordset& rs, std::optional<std::string>& hash) {
  hash.reset();
  if (!rs.open_recordset(operators::table, "t_zhiwei=?", {platform::Value(common::schema::rights_administrator)}))
    return false;
  // With several administrator rows only the first one's hash is taken.
  if (rs.record_count() > 0) hash = rs.read_field(operators::columns[operators::t_kouling]);
  rs.close_recordset();
  return true;
}

}  // namespace

// Returns an empty string when the cells can be stored, otherwise the message to show; the stored
// hash is looked up only for an empty password cell.
std::string check_office_identity(platform::Recordset& rs, const IdentityCells& cells) {
  if (!valid_operator_name(cells[identity_admin_row])) return "管理员姓名不能为空，也不能含有空格！";
  const std::string& password = cells[identity_password_row];
  // Blanks alone are refused as no password: the login trims before it tests for an empty one, so
  // the administrator could never log in again.
  if (!password.empty() && platform::trim_text(password).empty()) return "请输入管理员的登陆口令！";
  if (password.empty()) {
    // An empty cell keeps the stored password, when there is one; a failed read tells nothing.
    std::optional<std::string> stored;
    if (!stored_admin_password(rs, stored)) return common::texts::not_connected_save_failed;
    if (!stored) return "请输入管理员的登陆口令！";
  }
  return {};
}

bool store_office_identity(common::DatabasePair& db, const IdentityCells& cells) {
  platform::Recordset& rs = db.recordset;
  std::string hash;
  // The hash is settled before any write: the stored one for an empty cell, otherwise a fresh one.
  // Example: an empty cell and no administrator row returns false with nothing written.
  if (cells[identity_password_row].empty()) {
    std::optional<std::string> stored;
    if (!stored_admin_password(rs, stored) || !stored) return false;
    hash = *stored;
  } else {
    hash = platform::hash_password(cells[identity_password_row]);
    // An empty hash is taken as a failure rather than stored as a password.
    if (hash.empty()) return false;
  }

  // Both rows or neither: the two copies of the administrator's password must stay in step.
  const bool stored = common::in_write_transaction(db, [&] {
    bool ok = open_setting_row(rs, regist::office_identity_row);
    if (ok && rs.record_count() < 1)
      ok = rs.add_record() && rs.write_field(regist::t_id, regist::office_identity_row);
    // Fields 1 to identity_rows take the cells in order, with the password field getting the hash
    // instead of the typed text.
    for (int i = 1; ok && i <= identity_rows; ++i)
      ok = rs.write_field(i, i - 1 == identity_password_row ? hash : cells[i - 1]);
    ok = ok && rs.update_record();
    if (!ok) return false;

    const char* admin = common::schema::rights_administrator;
    // Rewrites the first administrator row, or adds one, with the same name and hash as the
    // identity row.
    ok = rs.open_recordset(operators::table, "t_zhiwei=?", {platform::Value(admin)});
    if (ok && rs.record_count() == 0) ok = rs.add_record();
    return ok && rs.write_field(operators::columns[operators::t_xingming], cells[identity_admin_row]) &&
           rs.write_field(operators::columns[operators::t_zhiwei], admin) &&
           rs.write_field(operators::columns[operators::t_quanxian], admin) &&
           rs.write_field(operators::columns[operators::t_kouling], hash) &&
           rs.write_field(operators::columns[operators::t_zhuangtai], "正常") && rs.update_record();
  });
  // Closed whichever way the transaction ended, since the last open inside it may still be held.
  rs.close_recordset();
  return stored;
}

// ---- journal parameters ---------------------------------------------------------------------------

const std::array<const char*, parameter_rows> parameter_labels = {
    "期刊类型",        "出版日期",        "审稿时间/天",      "注册费（元/篇）", "审理费（元/篇）",
    "审稿费（元/篇）", "版面费（元/版）", "稿酬（元/千字）", "年度稿件初始编号", "稿件编号累加值"};

// publication_date_choices gives the quarterly list for any text that is not one of the first five
// types.
const std::array<const char*, 6> journal_types = {"周刊", "旬刊", "半月刊", "月刊", "双月刊", "季刊"};

// Example: 旬刊 with i = 3 gives 每月3日13日和23日; 月刊 gives 30 items, 双月刊 60 alternating odd and even
// months, and the last branch 90.
std::vector<std::string> publication_date_choices(const std::string& type) {
  using std::to_string;
  std::vector<std::string> items;
  if (type == "周刊") {
    for (const char* d : {"周一", "周二", "周三", "周四", "周五", "周六", "周日"}) items.push_back(d);
  } else if (type == "旬刊") {
    for (int i = 1; i <= 9; ++i)
      items.push_back("每月" + to_string(i) + "日" + to_string(i + 10) + "日和" + to_string(i + 20) + "日");
  } else if (type == "半月刊") {
    for (int i = 1; i <= 15; ++i) items.push_back("每月" + to_string(i) + "日和" + to_string(i + 15) + "日");
  } else if (type == "月刊") {
    for (int i = 1; i <= 30; ++i) items.push_back("每月" + to_string(i) + "日");
  } else if (type == "双月刊") {
    for (int i = 1; i <= 30; ++i) {
      items.push_back("单月" + to_string(i) + "日");
      items.push_back("双月" + to_string(i) + "日");
    }
  } else {
    for (int i = 1; i <= 30; ++i)
      for (const char* m : {"季首月", "季中月", "季末月"}) items.push_back(m + to_string(i) + "日");
  }
  return items;
}

bool load_journal_parameters(platform::Recordset& rs, std::optional<LoadedParameters>& found) {
  found.reset();
  if (!open_setting_row(rs, regist::journal_parameter_row)) return false;
  // found stays empty unless exactly one parameter row exists.
  if (rs.record_count() != 1) {
    rs.close_recordset();
    return true;
  }
  LoadedParameters loaded;
  for (int i = 1; i <= 3; ++i) loaded.cells[i - 1] = rs.read_field(i);
  const std::string list = rs.read_field(regist::t_dh);
  rs.close_recordset();
  // A blank t_dh leaves cells 3 onward as LoadedParameters starts them.
  if (!platform::trim_text(list).empty()) {
    auto parts = platform::split_text(list, ";", 7);
    // Only one part is added: with six parts, the last cell becomes 1.
    if (parts.size() < 7) parts.push_back("1");
    for (std::size_t k = 0; k < parts.size(); ++k) loaded.cells[3 + k] = parts[k];
  }
  found = loaded;
  return true;
}

std::string join_journal_parameters(const ParameterCells& cells) {
  // This is the t_dh text that load_journal_parameters splits again; a ';' inside a cell would
  // move the later cells, which row_with_separator lets the caller find first.
  return platform::join_text(std::vector<std::string>(cells.begin() + 3, cells.end()), ";");
}

int row_with_separator(const ParameterCells& cells) {
  // The first row whose text holds ';', or -1 when none does.
  for (int r = 0; r < parameter_rows; ++r)
    if (cells[r].find(';') != std::string::npos) return r;
  return -1;
}

bool store_journal_parameters(platform::Recordset& rs, const ParameterCells& cells) {
  bool ok = open_setting_row(rs, regist::journal_parameter_row);
  if (ok && rs.record_count() < 1)
    ok = rs.add_record() && rs.write_field(regist::t_id, regist::journal_parameter_row);
  // The first three cells go to the same fields that load_journal_parameters reads back as fields
  // 1 to 3.
  ok = ok && rs.write_field(regist::t_dw, cells[0]) && rs.write_field(regist::t_yb, cells[1]) &&
       rs.write_field(regist::t_txdz, cells[2]) &&
       rs.write_field(regist::t_dh, join_journal_parameters(cells)) && rs.update_record();
  rs.close_recordset();
  return ok;
}

}  // namespace console
