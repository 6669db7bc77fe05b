#pragma once
// Dates and times. The database stores dates as "YYYY-MM-DD" and date-times as
// "YYYY-MM-DD HH:MM:SS"; date_time_text gives exactly those forms and to_date_time reads them back.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool valid() const;  // a real calendar date and time
  auto operator<=>(const DateTime&) const = default;
};

// The local date and time, from the clock seam.
DateTime current_time();
// Tests replace the clock; an empty function restores the system clock.
void set_clock(std::function<DateTime()> clock);

int year_of(const DateTime& d);
int month_of(const DateTime& d);
int day_of(const DateTime& d);

enum class DateUnit { Days, Months, Years };
// Months and years keep the day where the target month has it, else its last day (31 Jan + 1 month
// = 28/29 Feb).
DateTime add_to_date(const DateTime& d, DateUnit unit, int amount);
// "YYYY-MM-DD HH:MM:SS", or "YYYY-MM-DD" with date_only.
std::string date_time_text(const DateTime& d, bool date_only = false);
// Reads "Y-M-D", "Y/M/D", "Y.M.D", "Y年M月D日", each optionally followed by " H:M" or " H:M:S",
// and "YYYYMMDD"; the year has four digits. Nothing for anything else or an impossible date.
std::optional<DateTime> to_date_time(std::string_view text);
// A date as people type it into a date editor: what to_date_time reads, typed with full-width
// digits and signs too (a Chinese input method's "２０２５－３－９"). Nothing when it is no date.
std::optional<DateTime> typed_date(std::string_view text);
// Days between two dates (b - a), ignoring the time.
long days_between(const DateTime& a, const DateTime& b);

}  // namespace platform
