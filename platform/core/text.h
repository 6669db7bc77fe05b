#pragma once
// Texts inside the programs are UTF-8 std::string. GBK exists only at the edges (files); where the
// system counts bytes of a text (fixed widths, "the first 8 bytes", 1-based byte positions) it counts
// the bytes the text has in GBK (GB18030 for characters outside GBK). No helper here ever cuts a
// character in half: a piece holds exactly the characters that lie wholly inside its byte range, so a
// cut that would fall inside a character stops before it, and a start inside a character begins at
// the next one. Widths are those of GB18030: ASCII 1 byte, GBK characters 2, the rest 4 (except a few
// characters beyond the BMP that have two-byte codes); a stray byte of malformed UTF-8 counts 1.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- GBK at the edges ------------------------------------------------------------------------
// GBK (GB18030) bytes -> UTF-8. Each byte that does not start a valid character becomes U+FFFD and
// decoding goes on with the next byte, so the rest of the text is kept.
std::string from_gbk(std::string_view gbk);
// Bytes of a file are GBK text: every byte belongs to a GBK (GB18030) character, and the bytes are
// not UTF-8 with characters beyond ASCII (such a file, written by another tool, mostly decodes as
// GBK too, into other characters). ASCII alone is GBK.
bool is_gbk_text(std::string_view bytes);
// UTF-8 -> GBK bytes. Returns nothing when the text holds a character GB18030 cannot encode
// (only malformed UTF-8 can do that).
std::optional<std::string> to_gbk(std::string_view utf8);
// Width of a UTF-8 text in GBK bytes.
int byte_length(std::string_view utf8);
// Width in GBK bytes of the one character starting at utf8[i]; sets `len` to its UTF-8 length.
int gbk_char_width(std::string_view utf8, std::size_t i, std::size_t* len = nullptr);

// ---- order ------------------------------------------------------------------------------------
// The office's order of texts: byte by byte of their GBK form, as unsigned values, a text before
// every longer text that begins with it. Chinese names come in pinyin order (李四, 王五, 张三).
// Negative, 0 or positive; 0 only for identical texts. Texts that differ within ASCII are compared
// without conversion. A stray byte of malformed UTF-8 counts as that byte.
int compare_text(std::string_view a, std::string_view b);
// compare_text as a "less" for std::sort and ordered containers.
struct TextLess {
  bool operator()(std::string_view a, std::string_view b) const { return compare_text(a, b) < 0; }
};

// ---- byte-counted pieces (counts are GBK bytes, positions 1-based) ----------------------------
std::string left_text(std::string_view utf8, int bytes);
std::string right_text(std::string_view utf8, int bytes);
// `start` 1-based, `count` bytes (count < 0: to the end); a start inside a character begins at the
// next character.
std::string mid_text(std::string_view utf8, int start, int count);
// 1-based GBK byte position of the first `what` at or after byte `start`; 0 when not found. An
// empty `what` gives the start itself (0 past the end).
int find_text(std::string_view utf8, std::string_view what, int start = 1);
// Replaces the characters within `count` GBK bytes beginning at 1-based `start` by `with` (count 0
// inserts).
std::string replace_bytes(std::string_view utf8, int start, int count, std::string_view with);
// Replaces occurrences of `what` (case-sensitive) at or after 1-based `start`; count < 0 = all. The
// text before `start` is kept as it is.
std::string replace_text(std::string_view utf8, std::string_view what, std::string_view with,
                         int start = 1, int count = -1);
// Pads with ASCII blanks on the right to `bytes` GBK bytes (never cuts).
std::string pad_right(std::string_view utf8, int bytes);

// ---- trimming, splitting, case ----------------------------------------------------------------
// Removes ASCII blanks (0x20) only; the ideographic space U+3000 stays.
std::string trim_text(std::string_view s);
// The same as trim_text, as a view into `s` (nothing copied).
std::string_view trimmed_view(std::string_view s);
std::string trim_left(std::string_view s);
std::string trim_right(std::string_view s);
// Splits at every separator; an empty text gives one empty part. max_parts > 0 limits the parts
// (the last part keeps the rest).
std::vector<std::string> split_text(std::string_view s, std::string_view separator, int max_parts = -1);
std::string join_text(const std::vector<std::string>& parts, std::string_view separator);
std::string upper_case(std::string_view s);  // ASCII letters only
bool starts_with(std::string_view s, std::string_view prefix);
// Every byte outside letters, digits and "-._~" as "%XX" (upper-case hex), those as they are: the
// unreserved characters of a URL, which a mail header's encoded parameter (RFC 2231) takes as they
// are too. The bytes are not read as characters, so GBK and UTF-8 names keep their own bytes.
std::string percent_encode(std::string_view bytes);

// ---- numbers ------------------------------------------------------------------------------------
// The leading number of a text (after blanks and tabs): sign, digits, point, digits, exponent
// ("12abc" 12, "1.5e3x" 1500); a text that does not begin with a number gives 0.
double to_number(std::string_view s);
// True when the whole text (ASCII blanks around it allowed) is a decimal number.
bool is_number(std::string_view s);
// An integral value without decimals ("12"), others with up to 15 significant digits (0.1 + 0.2
// gives "0.3"), written out without an exponent unless the value is beyond 1e40 or below 1e-40.
// to_number reads the text back to the same 15 digits.
std::string to_text(double v);
std::string to_text(long long v);
inline std::string to_text(int v) { return to_text(static_cast<long long>(v)); }
// Fixed count of decimals, rounded half away from zero ("3.10"). The rounding is exact decimal
// rounding of the shortest decimal that stands for the double (2.675 -> "2.68", -0.125 -> "-0.13"),
// not of its binary expansion; a result of zero carries no sign. No digit grouping.
std::string format_number(double v, int decimals);

// The full-width forms of ASCII (U+FF01-FF5E: digits, signs and letters as a Chinese input method
// types them) as ASCII, and the ideographic space as a blank; everything else unchanged.
std::string halfwidth(std::string_view utf8);
// A number as people type it: full-width digits, signs, point and comma read as ASCII (halfwidth),
// blanks around it and a trailing `unit` ("元") dropped, and grouping
// commas between groups of three digits dropped ("1,000.5"). Gives the plain ASCII number text, the
// empty text for a text that is empty after that, and nothing for what is still no number
// ("1,00", "十二", "12abc", "1e3").
std::optional<std::string> typed_number(std::string_view text, std::string_view unit = {});
// typed_number for a text typed elsewhere and computed with here: the plain number, or the text
// unchanged when it is no number (to_number then reads it as it always did).
std::string number_as_typed(std::string_view text, std::string_view unit = {});

// ---- pinyin --------------------------------------------------------------------------------------
// The pinyin of one Chinese character (lower-case ASCII, e.g. "zhang"; ICU's first reading); the
// character itself when it is no Han character (ASCII letters, digits, punctuation) or has no
// reading. A text of several characters gives each one's result in turn ("A" + "b" -> "Ab").
std::string pinyin_initial(std::string_view one_character);
// Makes the converter behind pinyin_initial now (it takes most of a tenth of a second), so that the
// first reading does not wait for it; in the background, on a thread of its own.
void prepare_pinyin();
void prepare_pinyin_in_background();

}  // namespace platform
