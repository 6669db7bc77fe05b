/*
 * Calendar arithmetic, parsing and formatting for DateTime, plus the replaceable clock behind
 * current_time. Day steps and differences go through a running day count, while month and year
 * steps work on a month count and then clamp the day. Parsing trims blanks, then accepts either
 * eight bare digits or a four-digit year with separators and an optional time, and every result
 * must pass valid().
 */
#include "platform/core/dates.h"

#include "platform/core/text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace platform {

namespace {

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Indexed by m - 1, so m must already be 1 to 12; date_part_valid checks the month before it
  // gets here.
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long days_from_civil(int y, int m, int d) {
  // Counting years from March puts the leap day at the end of a year; e.g. 1970-01-01 gives y
  // 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civil_from_days(long long z, int& y, int& m, int& d) {
  z += 719468;
  // The inverse of days_from_civil; the era is rounded toward minus infinity, so days before year
  // 0 still give a doe in 0..146096.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool date_part_valid(const DateTime& d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= days_in_month(d.year, d.month);
}

std::mutex clock_mutex;
std::function<DateTime()>& clock_slot() {
  static std::function<DateTime()> clock;
  return clock;
}

DateTime system_now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Reads 1..max_digits ASCII digits at s[i].
bool read_number(std::string_view s, std::size_t& i, int max_digits, int& out) {
  int n = 0, v = 0;
  // Stops after max_digits, then fails if another digit follows, so a longer run is rejected
  // rather than split: "20251" with four digits fails.
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && n < max_digits) {
    v = v * 10 + (s[i] - '0');
    ++i;
    ++n;
  }
  if (n == 0 || (i < s.size() && s[i] >= '0' && s[i] <= '9')) return false;
  out = v;
  return true;
}

bool read_token(std::string_view s, std::size_t& i, std::string_view token) {
  if (s.substr(i, token.size()) != token) return false;
  i += token.size();
  return true;
}

}  // namespace

bool DateTime::valid() const {
  return date_part_valid(*this) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
         second >= 0 && second <= 59;
}

// The clock runs while the non-recursive mutex is held, so a replacement clock must not call
// current_time or set_clock.
DateTime current_time() {
  std::lock_guard lock(clock_mutex);
  auto& clock = clock_slot();
  return clock ? clock() : system_now();
}

void set_clock(std::function<DateTime()> clock) {
  std::lock_guard lock(clock_mutex);
  clock_slot() = std::move(clock);
}

int year_of(const DateTime& d) { return d.year; }
int month_of(const DateTime& d) { return d.month; }
int day_of(const DateTime& d) { return d.day; }

DateTime add_to_date(const DateTime& d, DateUnit unit, int amount) {
  // An impossible date comes back unchanged.
  if (!date_part_valid(d)) return d;
  DateTime r = d;
  if (unit == DateUnit::Days) {
    civil_from_days(days_from_civil(d.year, d.month, d.day) + amount, r.year, r.month, r.day);
    return r;
  }
  // Works on a total month count: 2024-01-31 plus 1 month gives 2024 * 12 + 0 + 1, i.e. year 2024,
  // month 2, and the day is then clamped to 29.
  const long long months = static_cast<long long>(d.year) * 12 + (d.month - 1) +
                           static_cast<long long>(amount) * (unit == DateUnit::Years ? 12 : 1);
  r.year = static_cast<int>(months / 12);
  r.month = static_cast<int>(months % 12) + 1;
  // Outside years 1 to 9999 the day is not clamped; the result fails valid() anyway.
  if (r.year >= 1 && r.year <= 9999) {
    const int last = days_in_month(r.year, r.month);
    if (r.day > last) r.day = last;
  }
  return r;
}

std::string date_time_text(const DateTime& d, bool date_only) {
  // An invalid DateTime, the all-zero default among them, gives an empty string.
  if (!d.valid()) return {};
  char buf[32];
  if (date_only)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                  d.minute, d.second);
  return buf;
}

std::optional<DateTime> to_date_time(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  const std::string_view s = text.substr(b, e - b);

  DateTime d;
  // Eight bare digits are tried first, because the separated forms read at most four digits for
  // the year and would reject them.
  if (s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    auto digits = [&](std::size_t from, std::size_t n) {
      int v = 0;
      for (std::size_t k = from; k < from + n; ++k) v = v * 10 + (s[k] - '0');
      return v;
    };
    d.year = digits(0, 4);
    d.month = digits(4, 2);
    d.day = digits(6, 2);
    if (!d.valid()) return std::nullopt;
    return d;
  }
  std::size_t i = 0;
  // i != 4 makes the year exactly four digits: "25-3-9" fails.
  if (!read_number(s, i, 4, d.year) || i != 4) return std::nullopt;
  if (read_token(s, i, "年")) {
    if (!read_number(s, i, 2, d.month) || !read_token(s, i, "月") || !read_number(s, i, 2, d.day) ||
        !read_token(s, i, "日"))
      return std::nullopt;
  } else {
    if (i >= s.size()) return std::nullopt;
    const char sep = s[i];
    if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
    ++i;
    // Both separators must be the same: "2025-3/9" fails.
    if (!read_number(s, i, 2, d.month) || i >= s.size() || s[i] != sep) return std::nullopt;
    ++i;
    if (!read_number(s, i, 2, d.day)) return std::nullopt;
  }
  if (i < s.size()) {
    // A time follows after blanks: H:M or H:M:S.
    const std::size_t before = i;
    while (i < s.size() && s[i] == ' ') ++i;
    // At least one blank must separate date and time; seconds are optional, and anything left
    // after them fails.
    if (i == before) return std::nullopt;
    if (!read_number(s, i, 2, d.hour) || !read_token(s, i, ":") || !read_number(s, i, 2, d.minute))
      return std::nullopt;
    if (i < s.size() && (!read_token(s, i, ":") || !read_number(s, i, 2, d.second)))
      return std::nullopt;
    if (i != s.size()) return std::nullopt;
  }
  if (!d.valid()) return std::nullopt;
  return d;
}

std::optional<DateTime> typed_date(std::string_view text) { return to_date_time(halfwidth(text)); }

// Hours and minutes are ignored, so 23:59 on one day to 00:00 on the next counts as 1.
long days_between(const DateTime& a, const DateTime& b) {
  return static_cast<long>(days_from_civil(b.year, b.month, b.day) -
                           days_from_civil(a.year, a.month, a.day));
}

}  // namespace platform
