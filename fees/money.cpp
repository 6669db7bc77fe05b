#include "fees/money.h"

#include <cstdlib>
#include <limits>

namespace fees {
namespace {

// A decimal number as its significant digits and the place of its point: value = 0.digits × 10^point
// with the sign in front.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros
  long point = 0;      // digits before the point
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

Decimal read_decimal(std::string_view s) {
  Decimal d;
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
  std::string whole, fraction;
  while (i < s.size() && is_digit(s[i])) whole += s[i++];
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) fraction += s[i++];
  }
  if (whole.empty() && fraction.empty()) return {};  // no number at all: 0
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    bool negative_exponent = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative_exponent = s[j++] == '-';
    if (j < s.size() && is_digit(s[j])) {
      while (j < s.size() && is_digit(s[j])) {
        if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
        ++j;
      }
      if (negative_exponent) exponent = -exponent;
    }
  }
  d.digits = whole + fraction;
  d.point = static_cast<long>(whole.size()) + exponent;
  std::size_t zeros = 0;
  while (zeros < d.digits.size() && d.digits[zeros] == '0') ++zeros;
  d.digits.erase(0, zeros);
  d.point -= static_cast<long>(zeros);
  if (d.digits.empty()) d.negative = false;
  return d;
}

constexpr std::int64_t kBound = std::numeric_limits<std::int64_t>::max() / 100;

// The number in units of 10^-decimals, rounded half away from zero, held within ±kBound.
std::int64_t scaled(const Decimal& d, int decimals) {
  const long keep = d.point + decimals;  // digits that stand before the rounding place
  if (keep > 17) return d.negative ? -kBound : kBound;
  std::int64_t v = 0;
  for (long k = 0; k < keep; ++k)
    v = v * 10 + (k < static_cast<long>(d.digits.size()) ? d.digits[static_cast<std::size_t>(k)] - '0' : 0);
  if (keep >= 0 && keep < static_cast<long>(d.digits.size()) &&
      d.digits[static_cast<std::size_t>(keep)] >= '5')
    ++v;
  if (v > kBound) v = kBound;
  return d.negative ? -v : v;
}

std::string whole_and_fraction(std::int64_t cents, bool always_two) {
  std::string out = cents < 0 ? "-" : "";
  const std::uint64_t a = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  out += std::to_string(a / 100);
  const unsigned f = static_cast<unsigned>(a % 100);
  if (always_two || f != 0) {
    out += '.';
    out += static_cast<char>('0' + f / 10);
    if (always_two || f % 10 != 0) out += static_cast<char>('0' + f % 10);
  }
  return out;
}

}  // namespace

Money Money::parse(std::string_view text) { return from_cents(scaled(read_decimal(text), 2)); }

std::string Money::text() const { return whole_and_fraction(cents_, false); }

std::string Money::text_two_decimals() const { return whole_and_fraction(cents_, true); }

std::string multiply_to_whole(std::string_view rate, std::string_view count) {
  // Both factors in millionths; the product in 10^-12, rounded to whole units.
  const __int128 a = scaled(read_decimal(rate), 6);
  const __int128 b = scaled(read_decimal(count), 6);
  const __int128 product = a * b;
  constexpr __int128 unit = static_cast<__int128>(1000000) * 1000000;
  const bool negative = product < 0;
  __int128 magnitude = negative ? -product : product;
  __int128 whole = magnitude / unit;
  if ((magnitude % unit) * 2 >= unit) ++whole;
  if (whole == 0) return "0";
  std::string digits;
  while (whole > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
    whole /= 10;
  }
  return negative ? "-" + digits : digits;
}

}  // namespace fees
