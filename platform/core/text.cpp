#include "platform/core/text.h"

#include <iconv.h>
#include <unicode/translit.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace platform {
namespace {

// ---- UTF-8 -------------------------------------------------------------------------------------

// Decodes the character at s[i]. A malformed byte (bad lead, bad continuation, overlong form,
// surrogate, beyond U+10FFFF) gives false with len 1, so callers step over it byte by byte.
bool decode_utf8(std::string_view s, std::size_t i, char32_t& cp, std::size_t& len) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  len = 1;
  if (b0 < 0x80) {
    cp = b0;
    return true;
  }
  std::size_t n;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (i + n > s.size()) return false;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  len = n;
  return true;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr const char* replacement_utf8 = "\xEF\xBF\xBD";  // U+FFFD

bool all_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// ---- iconv ---------------------------------------------------------------------------------------

// One pair of converters per thread: iconv descriptors carry state and must not be shared.
struct Converters {
  iconv_t from_gb = iconv_open("UTF-8", "GB18030");
  iconv_t to_gb = iconv_open("GB18030", "UTF-8");
  ~Converters() {
    if (from_gb != reinterpret_cast<iconv_t>(-1)) iconv_close(from_gb);
    if (to_gb != reinterpret_cast<iconv_t>(-1)) iconv_close(to_gb);
  }
};

Converters& converters() {
  thread_local Converters c;
  return c;
}

// Runs `cd` over `in`. On a byte sequence it cannot convert, `on_bad` decides: it returns the text to
// put in its place and the count of input bytes to skip, or a skip of 0 to give up.
struct BadBytes {
  std::string_view replacement;
  std::size_t skip;
};

template <typename OnBad>
bool run_iconv(iconv_t cd, std::string_view in, std::string& out, OnBad on_bad) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.assign(in.size() * 2 + 16, '\0');
  char* inp = const_cast<char*>(in.data());
  std::size_t inleft = in.size();
  std::size_t used = 0;
  while (true) {
    char* outp = out.data() + used;
    std::size_t outleft = out.size() - used;
    const std::size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
    const int err = errno;
    used = out.size() - outleft;
    if (r != static_cast<std::size_t>(-1)) break;
    if (err == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ (invalid) or EINVAL (incomplete at the end): let the caller decide.
    const BadBytes bad = on_bad();
    if (bad.skip == 0) return false;
    if (out.size() - used < bad.replacement.size() + 16) out.resize(out.size() * 2 + bad.replacement.size());
    std::memcpy(out.data() + used, bad.replacement.data(), bad.replacement.size());
    used += bad.replacement.size();
    const std::size_t skip = std::min(bad.skip, inleft);
    inp += skip;
    inleft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
  return true;
}

// ---- GBK codes: widths and order ------------------------------------------------------------------

// A character's GB18030 bytes packed from the top of a 32-bit key, zero-filled. No code is a proper
// prefix of another (ASCII < 0x80; a two-byte code's second byte is at least 0x40, a four-byte
// code's is 0x30-0x39), so comparing keys compares the bytes.
std::uint32_t key_by_iconv(char32_t cp) {
  std::string u8;
  append_utf8(u8, cp);
  std::string gb;
  if (!run_iconv(converters().to_gb, u8, gb, [] { return BadBytes{{}, 0}; }) || gb.empty() ||
      gb.size() > 4)
    return 0xFFFFFFFFu;  // no code (cannot happen for a real character): after every text
  std::uint32_t key = 0;
  for (std::size_t k = 0; k < 4; ++k)
    key = (key << 8) | (k < gb.size() ? static_cast<unsigned char>(gb[k]) : 0u);
  return key;
}

// Keys of the BMP, filled the first time a character is met (0 = not yet known). Letters use a few
// hundred distinct characters, so the table warms up fast.
std::array<std::atomic<std::uint32_t>, 0x10000> bmp_keys{};

std::uint32_t gbk_key(char32_t cp) {
  if (cp < 0x80) return static_cast<std::uint32_t>(cp) << 24;
  if (cp > 0xFFFF) {
    // Beyond the BMP nearly all take four bytes, but a few have two-byte codes (FE76 and the like).
    static std::mutex mutex;
    static std::unordered_map<char32_t, std::uint32_t> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(cp);
    if (it == cache.end()) it = cache.emplace(cp, key_by_iconv(cp)).first;
    return it->second;
  }
  std::uint32_t k = bmp_keys[cp].load(std::memory_order_relaxed);
  if (k == 0) {
    k = key_by_iconv(cp);
    bmp_keys[cp].store(k, std::memory_order_relaxed);
  }
  return k;
}

// Width in GB18030 bytes: every byte of a multi-byte code is non-zero.
int width_of(char32_t cp) {
  if (cp < 0x80) return 1;
  const std::uint32_t key = gbk_key(cp);
  int width = 0;
  for (int shift = 24; shift >= 0; shift -= 8) width += ((key >> shift) & 0xFF) != 0;
  return width;
}

// The key of the character at s[i] (a stray byte: that byte), and its UTF-8 length.
std::uint32_t key_at(std::string_view s, std::size_t i, std::size_t& len) {
  char32_t cp;
  if (decode_utf8(s, i, cp, len)) return gbk_key(cp);
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << 24;
}

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The UTF-8 range of the characters that lie wholly inside the GBK byte range [from, to)
// (0-based). `begin` is the first character that starts at or after `from`, even when none fits,
// so replace_bytes knows where to insert.
struct Range {
  std::size_t begin;
  std::size_t end;
};

Range chars_within(std::string_view s, long long from, long long to) {
  if (from < 0) from = 0;
  long long g = 0;
  std::size_t i = 0;
  while (i < s.size() && g < from) {
    std::size_t len;
    g += gbk_char_width(s, i, &len);
    i += len;
  }
  Range r{i, i};
  while (i < s.size()) {
    std::size_t len;
    const int w = gbk_char_width(s, i, &len);
    if (g + w > to) break;
    g += w;
    i += len;
  }
  r.end = i;
  return r;
}

// UTF-8 offset of the first character that starts at or after 0-based GBK byte `from`.
std::size_t offset_at(std::string_view s, long long from) { return chars_within(s, from, from).begin; }

// ---- numbers -----------------------------------------------------------------------------------------

// Length of the decimal number at the start of s (sign, digits, point, digits, exponent);
// 0 when s does not begin with one.
std::size_t scan_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t exp_start = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    if (j > exp_start) i = j;
  }
  return i;
}

double parse_number(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);  // from_chars takes no '+'
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc()) return 0;
  return v;
}

std::string_view skip_blanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// A decimal in digits and a power of ten: value = 0.d1d2d3... * 10^point.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros; empty for zero
  int point = 0;       // digits before the decimal point
};

// The shortest decimal that reads back as v (std::to_chars' round-trip form).
Decimal shortest_decimal(double v) {
  Decimal d;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view t(buf, r.ptr - buf);
  if (!t.empty() && t[0] == '-') d.negative = true, t.remove_prefix(1);
  const std::size_t e = t.find('e');
  std::string mant(t.substr(0, e));
  int exp = 0;
  std::from_chars(t.data() + e + 1 + (t[e + 1] == '+' ? 1 : 0), t.data() + t.size(), exp);
  for (char c : mant)
    if (c != '.') d.digits += c;
  d.point = exp + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  std::size_t lead = 0;
  while (lead < d.digits.size() && d.digits[lead] == '0') ++lead, --d.point;
  d.digits.erase(0, lead);
  return d;
}

// Rounds to `keep` digits after the decimal point, half away from zero.
void round_decimal(Decimal& d, int decimals) {
  const long long keep = static_cast<long long>(d.point) + decimals;  // digits that stay
  if (keep >= static_cast<long long>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  const bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    long long i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.point;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.point = 0;
}

// Plain decimal text (no exponent) with at least `min_decimals` decimals.
std::string plain_text(const Decimal& d, int min_decimals) {
  std::string out;
  if (d.negative && !d.digits.empty()) out += '-';
  if (d.point <= 0) {
    out += '0';
  } else {
    for (int k = 0; k < d.point; ++k) out += k < static_cast<int>(d.digits.size()) ? d.digits[k] : '0';
  }
  std::string frac;
  for (int k = d.point; k < static_cast<int>(d.digits.size()); ++k)
    frac += k < 0 ? '0' : d.digits[k];
  while (static_cast<int>(frac.size()) < min_decimals) frac += '0';
  if (!frac.empty()) out += '.' + frac;
  return out;
}

// ---- pinyin --------------------------------------------------------------------------------------------

// The transliterator takes most of a tenth of a second to make: it is made once, by the first
// reading or by prepare_pinyin() ahead of it. Never destroyed, so that a thread that makes it while
// the program ends cannot outlive it.
struct Pinyin {
  std::mutex mutex;
  std::unique_ptr<icu::Transliterator> translit;
  bool tried = false;
  std::unordered_map<char32_t, std::string> cache;
  static Pinyin& get() {
    static Pinyin* p = new Pinyin;
    return *p;
  }
  // Under the mutex.
  void make() {
    if (tried) return;
    tried = true;
    UErrorCode status = U_ZERO_ERROR;
    translit.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) translit.reset();
  }
};

std::string pinyin_of(char32_t cp, std::string_view original) {
  Pinyin& p = Pinyin::get();
  std::lock_guard lock(p.mutex);
  auto& cache = p.cache;
  if (auto it = cache.find(cp); it != cache.end()) return it->second;
  p.make();
  auto& translit = p.translit;
  std::string result(original);
  if (translit) {
    icu::UnicodeString u(static_cast<UChar32>(cp));
    translit->transliterate(u);
    std::string t;
    u.toUTF8String(t);
    bool ok = !t.empty();
    for (char& c : t) {
      const auto b = static_cast<unsigned char>(c);
      if (b >= 0x80 || !std::isalpha(b)) ok = false;  // a reading is letters only
      c = static_cast<char>(std::tolower(b));
    }
    if (ok) result = t;
  }
  cache.emplace(cp, result);
  return result;
}

}  // namespace

// ---- GBK at the edges ----------------------------------------------------------------------------------

std::string from_gbk(std::string_view gbk) {
  if (all_ascii(gbk)) return std::string(gbk);
  std::string out;
  // Only the bad byte is replaced: a following ASCII byte is kept.
  run_iconv(converters().from_gb, gbk, out, [] { return BadBytes{replacement_utf8, 1}; });
  return out;
}

bool is_gbk_text(std::string_view bytes) {
  if (all_ascii(bytes)) return true;
  bool utf8 = true;
  for (std::size_t i = 0; i < bytes.size() && utf8;) {
    char32_t cp;
    std::size_t len;
    utf8 = decode_utf8(bytes, i, cp, len);
    i += len;
  }
  if (utf8) return false;
  std::string out;
  return run_iconv(converters().from_gb, bytes, out, [] { return BadBytes{{}, 0}; });
}

std::optional<std::string> to_gbk(std::string_view utf8) {
  if (all_ascii(utf8)) return std::string(utf8);
  std::string out;
  if (!run_iconv(converters().to_gb, utf8, out, [] { return BadBytes{{}, 0}; }))
    return std::nullopt;
  return out;
}

int gbk_char_width(std::string_view utf8, std::size_t i, std::size_t* len) {
  const auto b = static_cast<unsigned char>(utf8[i]);
  if (b < 0x80) {
    if (len) *len = 1;
    return 1;
  }
  char32_t cp;
  std::size_t n;
  const bool ok = decode_utf8(utf8, i, cp, n);
  if (len) *len = n;
  return ok ? width_of(cp) : 1;  // a stray byte counts as one byte, as it would stand in a file
}

int byte_length(std::string_view utf8) {
  long long total = 0;
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++total, ++i;
      continue;
    }
    std::size_t len;
    total += gbk_char_width(utf8, i, &len);
    i += len;
  }
  return static_cast<int>(total);
}

// ---- order -------------------------------------------------------------------------------------------

int compare_text(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t p = 0;
  while (p < n && a[p] == b[p]) ++p;
  const int ca = p < a.size() ? static_cast<unsigned char>(a[p]) : -1;
  const int cb = p < b.size() ? static_cast<unsigned char>(b[p]) : -1;
  // Where both differ in ASCII (or end), the characters before are the same in both and the GBK
  // bytes differ exactly there.
  if (ca < 0x80 && cb < 0x80) return ca < cb ? -1 : (ca > cb ? 1 : 0);
  // Else go back to the start of the character that holds the first difference (every byte that is
  // not a continuation byte starts one) and compare character by character from there.
  auto continues = [](std::string_view s, std::size_t k) {
    return k < s.size() && continuation(static_cast<unsigned char>(s[k]));
  };
  if (p > 0 && (continues(a, p) || continues(b, p))) {
    do --p;
    while (p > 0 && continuation(static_cast<unsigned char>(a[p])));
  }
  std::size_t i = p, j = p;
  while (i < a.size() && j < b.size()) {
    std::size_t la, lb;
    const std::uint32_t ka = key_at(a, i, la), kb = key_at(b, j, lb);
    if (ka != kb) return ka < kb ? -1 : 1;
    const int raw = a.substr(i, la).compare(b.substr(j, lb));
    if (raw != 0) return raw < 0 ? -1 : 1;  // equal codes, different characters: never identical
    i += la;
    j += lb;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// ---- byte-counted pieces -----------------------------------------------------------------------------

std::string left_text(std::string_view utf8, int bytes) {
  if (bytes <= 0) return {};
  const Range r = chars_within(utf8, 0, bytes);
  return std::string(utf8.substr(r.begin, r.end - r.begin));
}

std::string right_text(std::string_view utf8, int bytes) {
  if (bytes <= 0) return {};
  const long long total = byte_length(utf8);
  const Range r = chars_within(utf8, total - bytes, total);
  return std::string(utf8.substr(r.begin, r.end - r.begin));
}

std::string mid_text(std::string_view utf8, int start, int count) {
  if (start < 1) start = 1;
  const long long from = start - 1;
  const long long to = count < 0 ? std::numeric_limits<long long>::max() : from + count;
  const Range r = chars_within(utf8, from, to);
  return std::string(utf8.substr(r.begin, r.end - r.begin));
}

int find_text(std::string_view utf8, std::string_view what, int start) {
  if (start < 1) start = 1;
  if (start - 1 > byte_length(utf8)) return 0;
  const std::size_t off = offset_at(utf8, start - 1);
  if (what.empty()) return byte_length(utf8.substr(0, off)) + 1;
  const std::size_t pos = utf8.find(what, off);
  if (pos == std::string_view::npos) return 0;
  return byte_length(utf8.substr(0, pos)) + 1;
}

std::string replace_bytes(std::string_view utf8, int start, int count, std::string_view with) {
  if (start < 1) start = 1;
  if (count < 0) count = 0;
  const Range r = chars_within(utf8, start - 1, static_cast<long long>(start) - 1 + count);
  std::string out(utf8.substr(0, r.begin));
  out += with;
  out += utf8.substr(r.end);
  return out;
}

std::string replace_text(std::string_view utf8, std::string_view what, std::string_view with, int start, int count) {
  if (start < 1) start = 1;
  if (what.empty() || count == 0) return std::string(utf8);
  const std::size_t off = offset_at(utf8, start - 1);
  std::string out(utf8.substr(0, off));
  std::size_t i = off;
  int done = 0;
  while (count < 0 || done < count) {
    const std::size_t pos = utf8.find(what, i);
    if (pos == std::string_view::npos) break;
    out += utf8.substr(i, pos - i);
    out += with;
    i = pos + what.size();
    ++done;
  }
  out += utf8.substr(i);
  return out;
}

std::string pad_right(std::string_view utf8, int bytes) {
  std::string out(utf8);
  const int have = byte_length(utf8);
  if (have < bytes) out.append(static_cast<std::size_t>(bytes - have), ' ');
  return out;
}

// ---- trimming, splitting, case -----------------------------------------------------------------------

std::string trim_left(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string trim_right(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string_view trimmed_view(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string trim_text(std::string_view s) { return std::string(trimmed_view(s)); }

std::vector<std::string> split_text(std::string_view s, std::string_view separator, int max_parts) {
  std::vector<std::string> parts;
  if (separator.empty()) {
    parts.emplace_back(s);
    return parts;
  }
  std::size_t i = 0;
  while (max_parts <= 0 || static_cast<int>(parts.size()) < max_parts - 1) {
    const std::size_t pos = s.find(separator, i);
    if (pos == std::string_view::npos) break;
    parts.emplace_back(s.substr(i, pos - i));
    i = pos + separator.size();
  }
  parts.emplace_back(s.substr(i));
  return parts;
}

std::string join_text(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += separator;
    out += parts[k];
  }
  return out;
}

std::string upper_case(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string percent_encode(std::string_view bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// ---- numbers -------------------------------------------------------------------------------------------

double to_number(std::string_view s) {
  s = skip_blanks(s);
  const std::size_t n = scan_number(s);
  return n == 0 ? 0.0 : parse_number(s.substr(0, n));
}

bool is_number(std::string_view s) {
  s = skip_blanks(s);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  const std::size_t n = scan_number(s);
  return n > 0 && n == s.size();
}

std::string halfwidth(std::string_view utf8) {
  std::string s;
  s.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    std::size_t len;
    const bool ok = decode_utf8(utf8, i, cp, len);
    if (ok && cp >= 0xFF01 && cp <= 0xFF5E) s += static_cast<char>(cp - 0xFF01 + 0x21);
    else if (ok && cp == 0x3000) s += ' ';
    else s.append(utf8.substr(i, len));
    i += len;
  }
  return s;
}

std::optional<std::string> typed_number(std::string_view text, std::string_view unit) {
  std::string s = trim_text(halfwidth(text));
  if (!unit.empty() && s.size() >= unit.size() && s.compare(s.size() - unit.size(), unit.size(), unit) == 0)
    s = trim_right(s.substr(0, s.size() - unit.size()));
  if (s.empty()) return s;
  if (s.find(',') != std::string::npos) {
    // Grouping commas only between groups of three digits of the whole part: "1,00" is refused
    // rather than read as 100.
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    const std::size_t whole_end = std::min(s.find('.'), s.size());
    if (s.find(',', whole_end) != std::string::npos) return std::nullopt;
    std::size_t group = 0;
    bool first = true;
    for (; i < whole_end; ++i) {
      if (s[i] == ',') {
        if (group == 0 || (first ? group > 3 : group != 3)) return std::nullopt;
        first = false;
        group = 0;
      } else if (s[i] >= '0' && s[i] <= '9') {
        ++group;
      } else {
        return std::nullopt;
      }
    }
    if (group != 3) return std::nullopt;
    s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  }
  // Digits with a sign and a point only: an exponent ("1e3", "1E999") is no amount anyone types, and
  // the query would show it as typed while the sums count another value.
  if (s.find_first_of("eE") != std::string::npos || !is_number(s)) return std::nullopt;
  return s;
}

std::string number_as_typed(std::string_view text, std::string_view unit) {
  auto number = typed_number(text, unit);
  return number ? std::move(*number) : std::string(text);
}

std::string to_text(long long v) { return std::to_string(v); }

std::string to_text(double v) {
  if (!std::isfinite(v)) return "0";
  if (v == 0) return "0";
  if (v == std::trunc(v) && std::fabs(v) < 1e18) return std::to_string(static_cast<long long>(v));
  // 15 significant digits, so that 0.1 + 0.2 reads "0.3", written out without an exponent.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);
  Decimal d = shortest_decimal(std::strtod(buf, nullptr));
  if (d.point > 40 || d.point < -40) {
    std::snprintf(buf, sizeof buf, "%.15g", v);  // far outside any amount: the exponent form
    return buf;
  }
  return plain_text(d, 0);
}

std::string format_number(double v, int decimals) {
  if (decimals < 0) decimals = 0;
  if (!std::isfinite(v)) v = 0;
  // Rounding works on the shortest decimal that stands for v (2.675 rounds to 2.68), not on its
  // binary expansion (2.67499999...), so the result is what the reader of the number expects.
  Decimal d = shortest_decimal(v);
  round_decimal(d, decimals);
  return plain_text(d, decimals);
}

// ---- pinyin ----------------------------------------------------------------------------------------------

void prepare_pinyin() {
  Pinyin& p = Pinyin::get();
  std::lock_guard lock(p.mutex);
  p.make();
}

void prepare_pinyin_in_background() {
  // Joined when the program ends, so that the program never ends under the thread's feet.
  struct Worker {
    std::thread thread;
    ~Worker() {
      if (thread.joinable()) thread.join();
    }
  };
  static Worker worker;
  if (!worker.thread.joinable()) worker.thread = std::thread(prepare_pinyin);
}

std::string pinyin_initial(std::string_view one_character) {
  std::string out;
  std::size_t i = 0;
  while (i < one_character.size()) {
    char32_t cp;
    std::size_t len;
    const bool ok = decode_utf8(one_character, i, cp, len);
    const std::string_view ch = one_character.substr(i, len);
    UErrorCode status = U_ZERO_ERROR;
    if (ok && cp >= 0x80 && uscript_getScript(static_cast<UChar32>(cp), &status) == USCRIPT_HAN && U_SUCCESS(status))
      out += pinyin_of(cp, ch);
    else
      out += ch;
    i += len;
  }
  return out;
}

}  // namespace platform
