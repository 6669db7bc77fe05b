#pragma once
// The fee window's work on the database: what it reads when it opens, the manuscript an entry row
// names, the save of the entry rows, and the two kinds of query. The window reads and writes its
// controls and calls these on the pair it has opened; tests call them directly.
#include <optional>
#include <string>
#include <vector>

#include "common/database.h"
#include "fees/fee_rules.h"

namespace fees {

// ---- start ---------------------------------------------------------------------------------------

// What the window fills in when it opens.
struct FeeStart {
  FeeDefaults defaults;               // from the journal parameters ("0" where there are none)
  std::vector<int> years;             // the year lists after "不限" (year_list)
  std::vector<std::string> handlers;  // t_jbr's names, trimmed, by name
};
// Reads the journal parameters, the years that have manuscripts and the handlers' names. False when
// a read failed; `start` then keeps what was read before it (the defaults are always set).
[[nodiscard]] bool read_fee_start(platform::Recordset& rs, int this_year, FeeStart& start);

// ---- entry ---------------------------------------------------------------------------------------

// The manuscript an entry row's number names.
struct EntryManuscript {
  std::string page_count;    // a_yeshu
  std::string organisation;  // a_danwei
  std::string first_author;  // a_diyizuozhe
};
// The manuscript numbered `number`; `found` stays empty when there is none. False when t_gjxx cannot
// be read: that is no unknown number.
[[nodiscard]] bool look_up_manuscript(platform::Recordset& rs, const std::string& number,
                                      std::optional<EntryManuscript>& found);

// An entry row as it is saved: the date cell as typed, the other cells trimmed.
struct FeeEntry {
  std::string date;  // riqi; a text that is no date is stored empty
  std::string number, organisation, author, kind, amount, handler, note;
};
// Stores each entry (the row of its number and kind, or a new one) as income or expense `shouzhi`,
// and each handler name that t_jbr does not hold yet, in one write transaction on the open pair:
// all of them or none. False when anything failed; nothing is then stored.
[[nodiscard]] bool save_fee_entries(common::DatabasePair& db, const std::string& shouzhi,
                                    const std::vector<FeeEntry>& entries,
                                    const std::vector<std::string>& handlers);

// ---- query ---------------------------------------------------------------------------------------

// A fee record as the query grid shows it: date, then number, organisation, author, kind, amount,
// handler, note.
using FeeCells = std::vector<std::string>;

// The fee records of an issue: the manuscripts whose status ends with the issue, in the order found,
// and each one's fee records in stored order.
struct IssueFees {
  std::vector<std::string> numbers;
  // The records of numbers[i] at blocks[numbers.size() - 1 - i]: they are read from the last
  // manuscript to the first, each block going in at the top of the grid.
  std::vector<std::vector<FeeCells>> blocks;
};
// False when a read failed; `fees` then keeps what was read before it.
[[nodiscard]] bool read_issue_fees(platform::Recordset& rs, const std::string& issue, IssueFees& fees);

// Opens the query of the records of `shouzhi`, narrowed by year and author unless "不限"
// (fee_query_condition), counting them; their pages are read later with read_rows. False when the
// query cannot be made.
[[nodiscard]] bool open_fee_query(platform::PagedQuery& records, const std::string& shouzhi,
                                  const std::string& year, const std::string& author);
// A row read from that query as the grid shows it: the date as a date, "" when it is none. A row
// deleted meanwhile (empty) stays empty.
FeeCells fee_query_cells(const platform::PagedQuery::Row& row);

}  // namespace fees
