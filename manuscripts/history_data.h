#pragma once
// The history window's work on the database: the days of usage log the console keeps (t_sn of the
// journal parameters' row) and the log itself, read a page at a time. The window reads and writes
// its controls and calls these; a failed read is said, never given as an empty answer.
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace manuscripts {

// The retention days as stored ("" when the journal parameters have no row yet); nothing when they
// could not be read.
[[nodiscard]] std::optional<std::string> read_log_retention(platform::Recordset& recordset);

enum class RetentionStore {
  stored,
  no_journal_parameters,  // the row the days belong in is not there yet
  failed                  // the row could not be read or written; nothing changed
};
// Stores the days as a plain number, whatever digits they were typed in.
[[nodiscard]] RetentionStore store_log_retention(platform::Recordset& recordset, int days);

// Opens t_syjl by r_sj, counting its rows; rows of one second keep the order in which they were
// appended (the rowid after the time). Their pages are read later with read_rows. False when the log
// cannot be counted.
[[nodiscard]] bool open_usage_log(platform::PagedQuery& log);

// A log row as the history shows it: time, operator, rights, action. The stored form of a time is
// the one shown; anything else is read as a date ("" when it is none). A row deleted meanwhile
// (empty) stays empty.
std::vector<std::string> usage_log_cells(const platform::PagedQuery::Row& row);

}  // namespace manuscripts
