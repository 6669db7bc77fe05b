#pragma once
// Amounts of money in whole cents. Fee amounts are stored as decimal text (t_fyjl.sl) and are added
// here exactly: a sum of 0.10 and 0.20 is 0.30, never a binary fraction near it.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace fees {

class Money {
 public:
  constexpr Money() = default;
  static constexpr Money from_cents(std::int64_t cents) {
    Money m;
    m.cents_ = cents;
    return m;
  }
  // Reads a text as to_number reads it (blanks and tabs first, sign, digits, point, digits, an
  // exponent; anything after the number is ignored; a text that is no number gives 0), exactly,
  // rounded to the cent half away from zero. Amounts beyond about 9e16 are held at that bound.
  static Money parse(std::string_view text);

  constexpr std::int64_t cents() const { return cents_; }
  constexpr bool is_zero() const { return cents_ == 0; }

  Money& operator+=(Money other) {
    cents_ += other.cents_;
    return *this;
  }
  friend Money operator+(Money a, Money b) { return a += b; }
  friend constexpr auto operator<=>(Money, Money) = default;

  // Whole amounts without decimals ("300"), others with the decimals they need ("150.5", "0.05").
  std::string text() const;
  // Always two decimals, no digit grouping ("150.50", "0.00", "-3.10").
  std::string text_two_decimals() const;

 private:
  std::int64_t cents_ = 0;
};

// rate × count, both decimal texts read like Money::parse, rounded to whole units half away from
// zero and written without decimals ("50" × "12" = "600"). Exact: no binary fraction is involved.
std::string multiply_to_whole(std::string_view rate, std::string_view count);

}  // namespace fees
