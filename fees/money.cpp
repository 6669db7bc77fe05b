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

__int128 power_of_ten(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// The number in units of 10^-decimals, rounded half away from zero, held within ±bound.
__int128 scaled(const Decimal& d, int decimals, __int128 bound) {
  const long keep = d.point + decimals;  // digits that stand before the rounding place
  __int128 v = 0;
  for (long k = 0; k < keep; ++k) {
    v = v * 10 + (k < static_cast<long>(d.digits.size()) ? d.digits[static_cast<std::size_t>(k)] - '0' : 0);
    if (v > bound) return d.negative ? -bound : bound;
  }
  if (keep >= 0 && keep < static_cast<long>(d.digits.size()) &&
      d.digits[static_cast<std::size_t>(keep)] >= '5')
    ++v;
  if (v > bound) v = bound;
  return d.negative ? -v : v;
}

std::string digits_of(unsigned __int128 v) {
  std::string out;
  do {
    out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v > 0);
  return out;
}

// `v` in units of 10^-decimals as text: the whole part, then the decimals; with `fixed` exactly
// that many, otherwise only those up to the last one that is not 0.
std::string decimal_text(__int128 v, int decimals, bool fixed) {
  const bool negative = v < 0;
  const unsigned __int128 a = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  const auto unit = static_cast<unsigned __int128>(power_of_ten(decimals));
  std::string out = negative ? "-" : "";
  out += digits_of(a / unit);
  if (decimals == 0) return out;
  std::string fraction = digits_of(a % unit);
  fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
  if (!fixed)
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += '.' + fraction;
  return out;
}

}  // namespace

Money Money::parse(std::string_view text) {
  Money m;
  // The common amount ("150.5", "-3.10") read straight into units, without building its digits:
  // at most 20 whole digits and 12 decimals, no exponent. Anything else takes the general reading.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t whole_from = i;
  unsigned __int128 units = 0;  // wraps harmlessly on a text too long for this way
  auto take_digit = [&] { units = units * 10 + static_cast<unsigned>(text[i++] - '0'); };
  while (i < text.size() && is_digit(text[i])) take_digit();
  const std::size_t whole = i - whole_from;
  std::size_t fraction = 0;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && is_digit(text[i]); ++fraction) take_digit();
  const bool exponent = i < text.size() && (text[i] == 'e' || text[i] == 'E');
  if (whole <= 20 && fraction <= static_cast<std::size_t>(decimals) && !exponent) {
    const __int128 v = static_cast<__int128>(units) * power_of_ten(decimals - static_cast<int>(fraction));
    m.units_ = negative ? -v : v;
    return m;
  }
  m.units_ = scaled(read_decimal(text), decimals, power_of_ten(20 + decimals));
  return m;
}

std::string Money::text() const { return decimal_text(units_, decimals, false); }

__int128 Money::rounded_cents() const {
  const __int128 step = power_of_ten(decimals - 2);
  const __int128 half = step / 2;
  return units_ < 0 ? -((-units_ + half) / step) : (units_ + half) / step;
}

std::string Money::text_to_the_cent() const { return decimal_text(rounded_cents(), 2, false); }

std::string Money::text_two_decimals() const { return decimal_text(rounded_cents(), 2, true); }

std::string multiply_to_whole(std::string_view rate, std::string_view count) {
  // Both factors in millionths; the product in 10^-12, rounded to whole units.
  constexpr __int128 bound = std::numeric_limits<std::int64_t>::max() / 100;
  const __int128 a = scaled(read_decimal(rate), 6, bound);
  const __int128 b = scaled(read_decimal(count), 6, bound);
  const __int128 product = a * b;
  constexpr __int128 unit = static_cast<__int128>(1000000) * 1000000;
  const bool negative = product < 0;
  __int128 magnitude = negative ? -product : product;
  __int128 whole = magnitude / unit;
  if ((magnitude % unit) * 2 >= unit) ++whole;
  return decimal_text(negative ? -whole : whole, 0, false);
}

}  // namespace fees
