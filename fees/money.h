#pragma once
// Amounts of money, exact. Fee amounts are stored as decimal text (t_fyjl.sl) and are added here
// without rounding: 0.10 and 0.20 make 0.30, never a binary fraction near it, and two amounts of
// 0.005 make 0.01. Only a total shown with two decimals is rounded, once, when it is written.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace fees {

class Money {
 public:
  // Units of 10^-12: every amount a person types is held exactly (a text with more decimals is
  // rounded at the twelfth), and sums of millions of amounts up to 10^20 cannot overflow.
  static constexpr int decimals = 12;

  constexpr Money() = default;
  static constexpr Money from_cents(std::int64_t cents) {
    Money m;
    m.units_ = static_cast<__int128>(cents) * 10'000'000'000;
    return m;
  }
  // Reads a text as to_number reads it (blanks and tabs first, sign, digits, point, digits, an
  // exponent; anything after the number is ignored; a text that is no number gives 0), exactly.
  // Amounts beyond 10^20 are held at that bound.
  static Money parse(std::string_view text);

  constexpr bool is_zero() const { return units_ == 0; }

  Money& operator+=(Money other) {
    units_ += other.units_;
    return *this;
  }
  friend Money operator+(Money a, Money b) { return a += b; }
  friend constexpr auto operator<=>(Money, Money) = default;

  // The exact amount, whole amounts without decimals ("300"), others with the decimals they need
  // ("150.5", "0.005").
  std::string text() const;
  // Rounded half away from zero to the cent, then written as text() writes it ("300", "150.5",
  // "1000.01" for 1000.005): an amount as a row of the statistics shows it.
  std::string text_to_the_cent() const;
  // Rounded half away from zero to the cent, always two decimals, no digit grouping ("150.50",
  // "0.00", "-3.10").
  std::string text_two_decimals() const;

 private:
  __int128 rounded_cents() const;
  __int128 units_ = 0;
};

// rate × count, both decimal texts read like Money::parse, rounded to whole units half away from
// zero and written without decimals ("50" × "12" = "600"). Exact: no binary fraction is involved.
std::string multiply_to_whole(std::string_view rate, std::string_view count);

}  // namespace fees
