/*
 * Reads the sent-letter log for the log window. open_sent_log sets up a paged query, newest first,
 * that leaves out the letter bodies. sent_log_cells turns a read row into grid text, and
 * sent_letter_at turns a list position into that row's mid. read_sent_letter_text then fetches one
 * body by mid through a separate recordset. The query must be opened before the other two query
 * functions use it.
 */
#include "correspondence/sent_log.h"

#include <charconv>

#include "common/schema.h"
#include "platform/core/dates.h"

namespace correspondence {

namespace f = common::schema::t_fxjl;

bool open_sent_log(platform::PagedQuery& log) {
  return log.open({.table = f::table,
                   .columns = {f::columns[f::mid], f::columns[f::mrq], f::columns[f::recipient],
                               f::columns[f::letter_kind_text], f::columns[f::replier],
                               f::columns[f::reply_method]},
                   .order_column = f::columns[f::mrq],
                   .descending = true});
}

std::vector<std::string> sent_log_cells(const platform::PagedQuery::Row& row) {
  if (row.empty()) return {};
  const auto when = platform::to_date_time(row[1]);
  // The cells follow the opened column order: index 0 (mid) is skipped, index 1 is mrq, and a date
  // that does not parse shows as empty.
  return {when ? platform::date_time_text(*when, true) : std::string(), row[2], row[3], row[4], row[5]};
}

bool sent_letter_at(platform::PagedQuery& log, long long index, std::optional<long long>& mid) {
  mid.reset();
  // An index outside the list, such as -1 for the title row, is no error: mid stays empty and true
  // is returned.
  if (index < 0 || index >= log.row_count()) return true;
  std::vector<platform::PagedQuery::Row> read;
  if (!log.read_rows(index, 1, read)) return false;
  if (read.empty() || read[0].empty()) return true;
  // mid is the log's own whole number: anything else is a row that cannot be read.
  const std::string& text = read[0][0];
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must reach the text's end, so "12a" or "" fails rather than giving 12.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  mid = value;
  return true;
}

bool read_sent_letter_text(platform::Recordset& rs, long long mid, std::string& text) {
  if (!rs.open_recordset(f::table, "mid=?", {mid})) return false;
  text = rs.record_count() > 0 ? rs.read_field(f::letter_text) : std::string();
  rs.close_recordset();
  return true;
}

}  // namespace correspondence
