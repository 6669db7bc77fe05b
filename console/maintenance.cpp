#include "console/maintenance.h"

#include <string>

#include "common/schema.h"
#include "platform/db/database.h"

namespace console {

namespace schema = common::schema;

const std::array<const char*, maintenance_item_count> maintenance_items = {
    "数据库备份", "删除一个月前聊天记录", "删除5年前稿件相关记录"};

namespace {

platform::DateTime day_before(const platform::DateTime& now, platform::DateUnit unit, int amount) {
  platform::DateTime d = platform::add_to_date(now, unit, -amount);
  d.hour = d.minute = d.second = 0;
  return d;
}

// Deletes the rows of `table` that the condition on `column` selects; true when there were none.
// Only that column of the rows is read, in whatever order its index gives them: years of letters
// would otherwise be read, texts and all, only to be deleted.
bool delete_rows(platform::Recordset& rs, const char* table, const char* column, const std::string& condition,
                 platform::Values values) {
  if (!rs.open_recordset(table, condition, std::move(values),
                         {.order = platform::RowOrder::any, .columns = {column}}))
    return false;
  const bool deleted = rs.record_count() == 0 || rs.delete_records(3);
  rs.close_recordset();
  return deleted;
}

// Rows dated on `last_day` or before: several of these columns hold a time too (t_fxjl.mrq), so the
// whole last day is taken by comparing below the next day.
bool delete_up_to(platform::Recordset& rs, const char* table, const char* date_column,
                  const platform::DateTime& last_day) {
  const platform::DateTime next = platform::add_to_date(last_day, platform::DateUnit::Days, 1);
  return delete_rows(rs, table, date_column, std::string(date_column) + "<?", {platform::Value::date(next)});
}

}  // namespace

platform::DateTime last_chat_day(const platform::DateTime& now) {
  return day_before(now, platform::DateUnit::Months, 1);
}

platform::DateTime last_manuscript_day(const platform::DateTime& now) {
  return day_before(now, platform::DateUnit::Years, 5);
}

bool delete_old_chats(common::DatabasePair& db, const platform::DateTime& now) {
  return delete_up_to(db.recordset, schema::t_ltjl::table, "crq", last_chat_day(now));
}

bool delete_old_manuscript_records(common::DatabasePair& db, const platform::DateTime& now) {
  const platform::DateTime last = last_manuscript_day(now);
  auto& rs = db.recordset;
  const bool deleted = common::in_write_transaction(db, [&] {
    return delete_up_to(rs, schema::t_fxjl::table, "mrq", last) &&
           delete_up_to(rs, schema::t_fyjl::table, "riqi", last) &&
           delete_up_to(rs, schema::t_gjxx::table, "a_riqi", last) &&
           // Issues go by the year of their code alone: every issue of that year goes.
           delete_rows(rs, schema::t_kqlmlb::table, "kqbh", "Left(kqbh,4)<=?",
                       {platform::Value(std::to_string(last.year))}) &&
           delete_up_to(rs, schema::t_sgjl::table, "t_songshenriqi", last);
  });
  rs.close_recordset();
  return deleted;
}

}  // namespace console
