#pragma once
// The letter templates of the one row of t_xjys, one kind (column) at a time, for the window that
// edits them. A template that cannot be read is nothing, never an empty template a save would store.
#include <optional>
#include <string>

#include "platform/db/database.h"

namespace manuscripts {

// The template in column `kind` (the position in letter_kinds); nothing when t_xjys cannot be read
// or has no row.
[[nodiscard]] std::optional<std::string> read_letter_template(platform::Recordset& recordset, int kind);
// Stores `text` as the template in column `kind`; false (nothing stored) when it could not be.
[[nodiscard]] bool store_letter_template(platform::Recordset& recordset, int kind, const std::string& text);

}  // namespace manuscripts
