#pragma once
// The sent-letter log as lettrin's log window reads it: the list a page at a time, newest first,
// and the text of one letter on request.
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace correspondence {

// Opens the log, newest first (letters logged within the same second in the order they were
// logged), counting it; its pages are read later with read_rows, the letters' texts never. Each
// row holds mid, mrq, recipient, letter_kind_text, replier and reply_method. False when the log
// cannot be read.
[[nodiscard]] bool open_sent_log(platform::PagedQuery& log);

// A row read from that query as the grid shows it: the date by day ("" when it is none), the
// recipient, the kind, the replier and the method. A row deleted meanwhile (empty) stays empty.
std::vector<std::string> sent_log_cells(const platform::PagedQuery::Row& row);

// The mid of row `index` (from 0) of the opened log into `mid`: nothing for an index outside the
// list or a row deleted meanwhile. False when the row cannot be read.
[[nodiscard]] bool sent_letter_at(platform::PagedQuery& log, long long index,
                                  std::optional<long long>& mid);

// The text of the letter logged as `mid` into `text`: "" for a row deleted meanwhile. False when
// the log cannot be read.
[[nodiscard]] bool read_sent_letter_text(platform::Recordset& recordset, long long mid, std::string& text);

}  // namespace correspondence
