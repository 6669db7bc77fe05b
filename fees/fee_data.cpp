/*
 * The database reads and writes behind the fee window, each taking the recordset or pair the
 * window has opened: the start-up data, one manuscript lookup, the transactional save of entry
 * rows, and the issue and paged fee queries. The recordset functions close what they open before
 * returning, so they can follow one another on the same recordset. A failed read returns false and
 * is never passed off as an empty result.
 */
#include "fees/fee_data.h"

#include <algorithm>

#include "common/schema.h"
#include "platform/core/dates.h"
#include "platform/core/program.h"
#include "platform/core/text.h"

namespace fees {
namespace {

namespace fy = common::schema::t_fyjl;
namespace gj = common::schema::t_gjxx;
namespace jb = common::schema::t_jbr;

}  // namespace

bool read_fee_start(platform::Recordset& rs, int this_year, FeeStart& start) {
  namespace rg = common::schema::t_regist;
  std::string parameters;
  bool read = rs.open_recordset(rg::table, "t_id=?", {rg::journal_parameter_row});
  if (read && rs.record_count() > 0) parameters = rs.read_field(rg::t_dh);
  rs.close_recordset();
  // The defaults are set even when the parameter row is missing or unreadable, from an empty text.
  start.defaults = fee_defaults_from(parameters);

  // Whether there are manuscripts, and whether a year has any, is all the lists need: counts that
  // stop at the first row, each year's through the number index.
  const long long manuscripts = read ? rs.count_records(gj::table, "", {}, 1) : -1;
  read = read && manuscripts >= 0;
  if (manuscripts > 0) {
    // Once read has failed, the lambda returns 0 for every year, which ends year_list's walk after
    // at most two years.
    start.years = year_list(this_year, [&](int y) {
      const Condition numbered = left_equals("a_bianhao", 4, platform::to_text(y));
      const long long n = read ? rs.count_records(gj::table, numbered.text, numbered.values, 1) : -1;
      read = read && n >= 0;
      return static_cast<int>(std::max(n, 0LL));
    });
    read = read && rs.open_table_ordered(jb::table, "pnm asc");
    // Handlers are read only when there are manuscripts; the record count drives the loop so
    // next_record runs once per row.
    for (int i = read ? rs.record_count() : 0; i > 0; --i) {
      start.handlers.push_back(platform::trim_text(rs.read_field(jb::pnm)));
      rs.next_record();
    }
    rs.close_recordset();
  }
  return read;
}

bool look_up_manuscript(platform::Recordset& rs, const std::string& number,
                        std::optional<EntryManuscript>& found) {
  found.reset();
  if (!rs.open_recordset(gj::table, "a_bianhao=?", {number})) return false;
  // When several rows share the number, the first one the recordset returns is taken.
  if (rs.record_count() >= 1)
    found = EntryManuscript{rs.read_field(gj::a_yeshu), rs.read_field(gj::a_danwei),
                            rs.read_field(gj::a_diyizuozhe)};
  rs.close_recordset();
  return true;
}

bool save_fee_entries(common::DatabasePair& db, const std::string& shouzhi,
                      const std::vector<FeeEntry>& entries, const std::vector<std::string>& handlers) {
  auto& rs = db.recordset;
  // Every row and every new handler name in one write transaction: the lock is waited for once,
  // and either all of them are stored or none is.
  platform::WriteTransaction transaction(db.connection);
  // If begin fails, ok is false, both loops are skipped, commit is not tried and rollback runs.
  bool ok = transaction.begin();
  for (const FeeEntry& e : entries) {
    if (!ok) break;
    // A row is keyed on number and kind: an existing one is overwritten, so saving the same entry
    // twice updates it rather than adding a second row.
    ok = rs.open_recordset(fy::table, "gjbh=? and fylb=?", {e.number, e.kind});
    if (ok && rs.record_count() < 1) ok = rs.add_record();
    ok = ok && rs.write_field(fy::shouzhi, shouzhi);
    const auto date = platform::to_date_time(e.date);
    // A date text that does not parse is stored as empty rather than failing the save.
    ok = ok && (date ? rs.write_date_field(fy::riqi, *date, true) : rs.write_field(fy::riqi, ""));
    ok = ok && rs.write_field(fy::gjbh, e.number) && rs.write_field(fy::dw, e.organisation) &&
         rs.write_field(fy::zz, e.author) && rs.write_field(fy::fylb, e.kind) &&
         rs.write_field(fy::sl, e.amount) && rs.write_field(fy::jbr, e.handler) &&
         rs.write_field(fy::bz, e.note);
    ok = ok && rs.update_record();
    rs.close_recordset();
    platform::crash_point("tollux-fee-row-written");
  }
  for (const auto& name : handlers) {
    if (!ok) break;
    ok = rs.open_recordset(jb::table, "pnm=?", {name});
    // A handler name already in t_jbr is left as it is; only unknown names are added.
    if (ok && rs.record_count() < 1)
      ok = rs.add_record() && rs.write_field(jb::pnm, name) && rs.update_record();
    rs.close_recordset();
  }
  // Any failure, in either loop or in commit, rolls back everything written in this call.
  ok = ok && transaction.commit();
  if (ok)
    platform::crash_point("tollux-fees-committed");
  else
    transaction.rollback();
  return ok;
}

bool read_issue_fees(platform::Recordset& rs, const std::string& issue, IssueFees& fees) {
  // Every manuscript whose status ends with the issue.
  // (Appended rather than "*" + text, which GCC 12 misreads at -O2 as an overflow.)
  if (!rs.open_recordset(gj::table, "a_zhuangtai like ?", {std::string(1, '*').append(platform::like_literal(issue))}))
    return false;
  for (int i = rs.record_count(); i > 0; --i) {
    fees.numbers.push_back(rs.read_field(gj::a_bianhao));
    rs.next_record();
  }
  rs.close_recordset();
  // k-- > 0 counts the unsigned index down without wrapping, visiting the last number first.
  for (auto k = fees.numbers.size(); k-- > 0;) {
    // A failure here returns with the blocks read so far already in fees.
    if (!rs.open_recordset(fy::table, "gjbh=?", {fees.numbers[k]})) return false;
    auto& block = fees.blocks.emplace_back();
    for (int i = rs.record_count(); i > 0; --i) {
      // The date goes first, then every column from gjbh through bz in schema order, giving the
      // grid's cell order.
      FeeCells cells{rs.read_field(fy::riqi)};
      for (int c = fy::gjbh; c <= fy::bz; ++c) cells.push_back(rs.read_field(c));
      block.push_back(std::move(cells));
      rs.next_record();
    }
    rs.close_recordset();
  }
  return true;
}

bool open_fee_query(platform::PagedQuery& records, const std::string& shouzhi,
                    const std::string& year, const std::string& author) {
  const auto condition = fee_query_condition(shouzhi, year, author);
  // The column order matters: fee_query_cells treats index 0 as the date and copies the rest
  // unchanged.
  return records.open({.table = fy::table,
                       .columns = {"riqi", "gjbh", "dw", "zz", "fylb", "sl", "jbr", "bz"},
                       .condition = condition.text,
                       .values = condition.values});
}

FeeCells fee_query_cells(const platform::PagedQuery::Row& row) {
  if (row.empty()) return {};
  const auto date = platform::to_date_time(row[0]);
  FeeCells cells{date ? platform::date_time_text(*date, true) : std::string()};
  cells.insert(cells.end(), row.begin() + 1, row.end());
  return cells;
}

}  // namespace fees
