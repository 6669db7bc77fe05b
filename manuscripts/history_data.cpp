/*
 * Reads and writes the log retention days in the journal parameters' row of t_regist. It also
 * opens t_syjl for paged reading and turns each fetched row into the four cells the history grid
 * shows. The recordset is closed before returning on every path that opened it.
 */
#include "manuscripts/history_data.h"

#include <string_view>

#include "common/schema.h"
#include "platform/core/dates.h"

namespace manuscripts {

namespace regist = common::schema::t_regist;
namespace syjl = common::schema::t_syjl;

namespace {

// "YYYY-MM-DD HH:MM:SS", digits where digits belong.
bool in_stored_form(std::string_view t) {
  constexpr std::string_view form = "0000-00-00 00:00:00";
  if (t.size() != form.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (form[i] == '0' ? (t[i] < '0' || t[i] > '9') : t[i] != form[i]) return false;
  return true;
}

}  // namespace

std::optional<std::string> read_log_retention(platform::Recordset& rs) {
  std::optional<std::string> days;
  // days stays empty only when the row cannot be opened.
  if (rs.open_recordset(regist::table, "t_id=?", {regist::journal_parameter_row})) days = rs.read_field(regist::t_sn);
  rs.close_recordset();
  return days;
}

RetentionStore store_log_retention(platform::Recordset& rs, int days) {
  if (!rs.open_recordset(regist::table, "t_id=?", {regist::journal_parameter_row})) return RetentionStore::failed;
  if (rs.record_count() < 1) {
    rs.close_recordset();
    return RetentionStore::no_journal_parameters;
  }
  // The update runs only after the field write succeeds.
  const bool stored = rs.write_field(regist::t_sn, std::to_string(days)) && rs.update_record();
  rs.close_recordset();
  return stored ? RetentionStore::stored : RetentionStore::failed;
}

bool open_usage_log(platform::PagedQuery& log) {
  return log.open({.table = syjl::table,
                   .columns = {syjl::columns[syjl::r_sj], syjl::columns[syjl::r_czz],
                               syjl::columns[syjl::r_sf], syjl::columns[syjl::r_cz]},
                   .order_column = syjl::columns[syjl::r_sj]});
}

std::vector<std::string> usage_log_cells(const platform::PagedQuery::Row& row) {
  if (row.empty()) return {};
  std::string when = row[0];
  // A time in the stored form is shown unchanged.
  if (!in_stored_form(when)) {
    const auto date = platform::to_date_time(when);
    when = date ? platform::date_time_text(*date) : std::string();
  }
  // The cells follow the column order of open_usage_log: r_sj, r_czz, r_sf, r_cz.
  return {when, row[1], row[2], row[3]};
}

}  // namespace manuscripts
