#include "common/usage_log.h"

#include "common/schema.h"
#include "platform/db/database.h"
#include "platform/core/dates.h"

namespace common {

bool append_usage_row(platform::Recordset& recordset, const std::string& operator_name,
                      const std::string& rights, const std::string& action) {
  namespace log = schema::t_syjl;
  // An empty set of the table is enough to add to; the whole log need not be read for one row.
  if (!recordset.open_recordset(log::table, "r_id=0")) return false;
  bool stored = recordset.add_record() &&
                recordset.write_date_field(log::r_sj, platform::current_time(), false) &&
                recordset.write_field(log::r_czz, operator_name) &&
                recordset.write_field(log::r_sf, rights) &&
                recordset.write_field(log::r_cz, action) && recordset.update_record();
  recordset.close_recordset();
  return stored;
}

void append_usage_row_if_possible(platform::Recordset& recordset, const std::string& operator_name,
                                  const std::string& rights, const std::string& action) {
  (void)append_usage_row(recordset, operator_name, rights, action);
}

}  // namespace common
