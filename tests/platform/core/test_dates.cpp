// Calendar arithmetic and the stored text forms of dates.
#include <gtest/gtest.h>

#include "platform/core/dates.h"

using namespace platform;

// Month and year steps keep the day of the month unless the target month is shorter. In that case
// they land on its last day, and the time of day passes through unchanged. For example, 2008-05-31
// minus 13 months is April 2007, which has 30 days, so the result is 2007-04-30.
TEST(Dates, AddToDateKeepsTheDayOrTakesTheMonthsLast) {
  struct Case {
    DateTime from;
    DateUnit unit;
    int amount;
    DateTime to;
  };
  // Day steps roll over month and year ends. For 2008-03-07 minus 367 days, going back 366 days
  // crosses 2008-02-29 and reaches 2007-03-07, and one more day gives 2007-03-06.
  const Case cases[] = {
      {{2008, 1, 31, 10, 20, 30}, DateUnit::Months, 1, {2008, 2, 29, 10, 20, 30}},  // leap year
      {{2009, 1, 31}, DateUnit::Months, 1, {2009, 2, 28}},
      {{2008, 3, 31}, DateUnit::Months, -1, {2008, 2, 29}},
      {{2008, 5, 31}, DateUnit::Months, -13, {2007, 4, 30}},
      {{2008, 11, 15}, DateUnit::Months, 3, {2009, 2, 15}},
      {{2008, 2, 29}, DateUnit::Years, 1, {2009, 2, 28}},
      {{2008, 2, 29}, DateUnit::Years, -4, {2004, 2, 29}},
      {{2008, 2, 29}, DateUnit::Years, -5, {2003, 2, 28}},
      {{2008, 2, 28}, DateUnit::Days, 1, {2008, 2, 29}},
      {{1900, 2, 28}, DateUnit::Days, 1, {1900, 3, 1}},  // 1900 is no leap year
      {{2000, 2, 28}, DateUnit::Days, 1, {2000, 2, 29}},  // 2000 is one
      {{2008, 12, 31, 23, 59, 59}, DateUnit::Days, 1, {2009, 1, 1, 23, 59, 59}},
      {{2008, 3, 7}, DateUnit::Days, -367, {2007, 3, 6}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(add_to_date(c.from, c.unit, c.amount), c.to)
        << date_time_text(c.from) << " + " << c.amount << " unit " << static_cast<int>(c.unit);
}

TEST(Dates, TextsParseAndFormatBothWays) {
  struct Case {
    const char* text;
    DateTime value;
  };
  const Case cases[] = {
      {"2008-3-7", {2008, 3, 7}},
      {"2008-03-07 09:05:00", {2008, 3, 7, 9, 5, 0}},
      {" 2008/3/7 9:5 ", {2008, 3, 7, 9, 5, 0}},
      {"2008.12.31", {2008, 12, 31}},
      {"2008年3月7日", {2008, 3, 7}},
      {"2008年3月7日 23:59:59", {2008, 3, 7, 23, 59, 59}},
      {"2000-2-29", {2000, 2, 29}},
      {"20080307", {2008, 3, 7}},
  };
  for (const auto& c : cases) {
    const auto d = to_date_time(c.text);
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(*d, c.value) << c.text;
    // Formatting a parsed value and parsing that text again must give back the same value.
    EXPECT_EQ(to_date_time(date_time_text(*d)), d) << c.text;
    // The date-only text drops the time fields, so parsing it gives just the year, month and day.
    EXPECT_EQ(to_date_time(date_time_text(*d, true)), (DateTime{d->year, d->month, d->day}));
  }
  EXPECT_EQ(date_time_text({2008, 3, 7, 9, 5, 0}), "2008-03-07 09:05:00");
  EXPECT_EQ(date_time_text({2008, 3, 7, 9, 5, 0}, true), "2008-03-07");
  // An impossible date formats to empty text instead of rolling over into March.
  EXPECT_EQ(date_time_text({2008, 2, 30}), "");  // no text for an impossible date

  // These are all refused: missing parts, days the calendar lacks (1900 is no leap year),
  // two-digit years and mixed separators. Also refused are hour 24, minute 60, an hour without
  // minutes, trailing text, am/pm and fullwidth digits. A compact form needs exactly eight digits
  // that make a real date.
  for (const char* bad : {"", "2008", "2008-3", "2008-2-30", "1900-2-29", "2008-13-1", "2008-0-1",
                          "08-3-7", "2008-3/7", "2008-3-7 24:00", "2008-3-7 10:60", "2008-3-7 10",
                          "2008-3-7x", "2008-3-7 10:05:00 pm", "2008年3月7", "２００８-3-7",
                          "080307", "2008037", "200803070", "20080230", "2008 0307"})
    EXPECT_FALSE(to_date_time(bad)) << bad;
}

// What a date editor takes from the operator, the cell text it writes, and that text read back.
TEST(Dates, TypedDatesRoundTripThroughTheCellText) {
  struct Case {
    const char* typed;
    DateTime date;
  };
  const Case cases[] = {
      {"2025-03-09", {2025, 3, 9}},   {"2025-3-9", {2025, 3, 9}},   {"2025/3/9", {2025, 3, 9}},
      {"2025/03/09", {2025, 3, 9}},   {"20250309", {2025, 3, 9}},   {" 2025-12-3 ", {2025, 12, 3}},
      {"２０２５－３－９", {2025, 3, 9}}, {"２０２５０３０９", {2025, 3, 9}}, {"2024-2-29", {2024, 2, 29}},
  };
  // typed_date also accepts fullwidth digits and separators, which to_date_time refuses. Its
  // result, stored as date-only cell text, must parse back to the same date and format to the same
  // text.
  for (const auto& c : cases) {
    const auto d = typed_date(c.typed);
    ASSERT_TRUE(d) << c.typed;
    EXPECT_EQ(*d, c.date) << c.typed;
    const std::string cell = date_time_text(*d, true);
    EXPECT_EQ(to_date_time(cell), c.date) << cell;
    EXPECT_EQ(date_time_text(*to_date_time(cell), true), cell);
  }
  // Six-digit compact forms, a missing day, out-of-range fields, a dot form, Chinese month words
  // and trailing text are refused.
  for (const char* refused : {"250309", "2503-9", "2025-3-32", "2025/13/1", "20250230", "2025.3",
                              "三月九日", "2025-03-09x", ""})
    EXPECT_FALSE(typed_date(refused)) << refused;
}

TEST(Dates, DaysBetweenIgnoresTheTimeAndTheClockCanBeReplaced) {
  // days_between counts calendar days and ignores the time of day: from 23:00 on 2008-02-28 to
  // 01:00 on 2008-03-01 is only 26 hours, yet it counts as two days.
  EXPECT_EQ(days_between({2008, 2, 28, 23, 0, 0}, {2008, 3, 1, 1, 0, 0}), 2);
  // A later first argument gives a negative count. The span holds all of 2008, a leap year, so it
  // is 366 days.
  EXPECT_EQ(days_between({2009, 1, 1}, {2008, 1, 1}), -366);

  // set_clock replaces where current_time gets its value, so a test can fix "now" to a known
  // moment.
  set_clock([] { return DateTime{2008, 3, 7, 12, 0, 0}; });
  EXPECT_EQ(current_time(), (DateTime{2008, 3, 7, 12, 0, 0}));
  // An empty function puts back the real clock. The later checks only test that its result is a
  // valid, recent date.
  set_clock({});
  const DateTime now = current_time();
  EXPECT_TRUE(now.valid());
  EXPECT_GE(now.year, 2024);
}
