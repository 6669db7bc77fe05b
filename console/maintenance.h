#pragma once
// The maintenance tasks of the 检查与优化 tab: the backup copy of the database, the deletion of old
// chat records and of old manuscript-related records. The window runs the ticked ones; tests call
// these directly.
#include <array>

#include "common/database.h"
#include "platform/core/dates.h"

namespace console {

inline constexpr int maintenance_item_count = 3;
// The check list's items, in the order the tasks run.
extern const std::array<const char*, maintenance_item_count> maintenance_items;
inline constexpr int backup_item = 0;
inline constexpr int old_chats_item = 1;
inline constexpr int old_manuscripts_item = 2;

// The last day whose rows a deletion takes ("on or before"): `now` moved back by one month or by
// five years (a day the earlier month lacks becomes that month's last day), as a date.
platform::DateTime last_chat_day(const platform::DateTime& now);
platform::DateTime last_manuscript_day(const platform::DateTime& now);

// Deletes the chat records (t_ltjl) dated on or before last_chat_day. False when they could not be
// deleted.
[[nodiscard]] bool delete_old_chats(common::DatabasePair& db, const platform::DateTime& now);
// Deletes, in one transaction, the sent letters, fees, manuscripts and review records dated on or
// before last_manuscript_day, and the issues of that day's year or earlier. False (nothing
// deleted) when any of them could not be deleted.
[[nodiscard]] bool delete_old_manuscript_records(common::DatabasePair& db, const platform::DateTime& now);

}  // namespace console
