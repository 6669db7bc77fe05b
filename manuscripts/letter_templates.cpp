/*
 * Reads or stores one template column of t_xjys's row, opening the table on each call and closing
 * the recordset on every path.
 */
#include "manuscripts/letter_templates.h"

#include "common/schema.h"

namespace manuscripts {

std::optional<std::string> read_letter_template(platform::Recordset& rs, int kind) {
  std::optional<std::string> text;
  if (rs.open_table(common::schema::t_xjys::table) && rs.record_count() > 0) text = rs.read_field(kind);
  rs.close_recordset();
  return text;
}

bool store_letter_template(platform::Recordset& rs, int kind, const std::string& text) {
  // Short-circuits: a failed open, an empty table or a failed write skips update_record.
  const bool stored = rs.open_table(common::schema::t_xjys::table) && rs.record_count() > 0 &&
                      rs.write_field(kind, text) && rs.update_record();
  rs.close_recordset();
  return stored;
}

}  // namespace manuscripts
