/*
 * Turns each line of the old program's data files, given as raw GBK bytes, into UTF-8 values for
 * the import: settings, operators, names, manuscripts, issue contents and fees. Helpers in the
 * anonymous namespace step over whole GBK characters, so a cut at a byte count never splits one,
 * and count or slice UTF-8 results. Several readers split a line with old_fields, which converts
 * each field on its own. A manuscript line is first laid out into a ManuscriptRow, which
 * new_manuscript_fields then turns into positioned values. The functions share no state and may be
 * called in any order.
 */
#include "legacy_import/old_records.h"

#include <algorithm>

#include "platform/core/dates.h"
#include "platform/core/text.h"

namespace legacy_import {
namespace {

using platform::from_gbk;
using platform::trim_text;

// Work-table columns of a laid-out manuscript line (see ManuscriptRow).
enum : int {
  // The values run from 0 to 20 in order, so each is its column's index in ManuscriptRow. The
  // loops in new_manuscript_fields rely on this; for example, c_pages to c_organisation are 2 to
  // 8.
  c_number, c_received, c_pages, c_category, c_title, c_funding, c_first_author, c_industry,
  c_organisation, c_postcode, c_address, c_work_unit, c_telephone, c_email, c_co_authors,
  c_pictures, c_status, c_issue, c_registrar, c_reviser, c_revised
};

// Takes an optional sign and then 1 to 18 ASCII digits. So "", "+" and "-" alone are refused,
// while "007" and "-3" pass.
bool is_whole_number(std::string_view s) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  return !s.empty() && s.size() <= 18 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Lower-cases ASCII only, and bytes of GBK or UTF-8 characters pass unchanged. Only Latin letters
// compare without regard to case.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An end longer than s is refused before the compare, so s.end() minus end.size() never goes
// before s.begin().
bool ends_with_ignoring_case(std::string_view s, std::string_view end) {
  return s.size() >= end.size() &&
         std::equal(end.begin(), end.end(), s.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) { return fold(a) == fold(b); });
}

// Length of the GBK (GB18030) character that starts at raw[i]; a byte that starts none counts 1, as
// it stands in the file.
std::size_t gbk_length(std::string_view raw, std::size_t i) {
  // Bytes past the end read as 0, which none of the ranges below accept. A lead byte cut off at
  // the end of the line therefore counts as one byte.
  auto at = [&](std::size_t k) { return k < raw.size() ? static_cast<unsigned char>(raw[k]) : 0u; };
  const unsigned lead = at(i);
  // ASCII bytes and 0x80 or 0xFF start no multi-byte character.
  if (lead < 0x81 || lead > 0xFE) return 1;
  const unsigned second = at(i + 1);
  // A ";" (0x3B) or blank after a lead byte falls outside this range, so it is never swallowed
  // into a character.
  if (second >= 0x40 && second <= 0xFE && second != 0x7F) return 2;
  // For example, 0x81 0x30 0x81 0x30 counts 4, while 0x81 0x30 0x20 counts 1.
  const bool four = second >= 0x30 && second <= 0x39 && at(i + 2) >= 0x81 && at(i + 2) <= 0xFE &&
                    at(i + 3) >= 0x30 && at(i + 3) <= 0x39;
  return four ? 4 : 1;
}

// The raw line without its first `n` bytes; a character cut by that border goes with them.
std::string_view without_first_bytes(std::string_view raw, std::size_t n) {
  std::size_t i = 0;
  while (i < n && i < raw.size()) i += gbk_length(raw, i);
  return raw.substr(std::min(i, raw.size()));
}

// The first `n` bytes of a raw line; a character cut by that border is left out.
std::string_view first_bytes(std::string_view raw, std::size_t n) {
  std::size_t i = 0;
  while (i < raw.size() && i + gbk_length(raw, i) <= n) i += gbk_length(raw, i);
  return raw.substr(0, i);
}

// Number of UTF-8 characters.
std::size_t characters(std::string_view s) {
  // Counts the bytes that are not continuation bytes (10xxxxxx), one per character: "年第" gives 2
  // from its 6 bytes.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<std::string> old_fields(std::string_view raw_line, std::size_t wanted) {
  std::vector<std::string> fields;
  for (const std::string& part : platform::split_text(raw_line, ";")) fields.push_back(from_gbk(part));
  // Padding only grows the list, so a line with more fields than wanted keeps them all.
  if (fields.size() < wanted) fields.resize(wanted);
  return fields;
}

// ---- fee parameters ----------------------------------------------------------------------------------

std::optional<std::string> imported_journal_parameters(const std::vector<std::string>& raw_lines,
                                                       const std::string& stored) {
  if (raw_lines.size() < 4) return std::nullopt;
  auto element = [&](int line) {
    // line counts from 1, so element(1) reads raw_lines[0].
    const std::string text = from_gbk(raw_lines[std::size_t(line - 1)]);
    // A ";" inside would shift every later element of the list.
    return text.find(';') == std::string::npos ? text : std::string();
  };
  const std::vector<std::string> old = platform::split_text(stored, ";");
  // For example, stored "0;a;b;c;d;0002;3" with lines L1 to L4 gives "0;L1;L3;L2;L4;0002;3". A
  // stored list of six elements gives "0001" and "1" instead.
  const bool seven = old.size() == 7;
  return platform::join_text({"0", element(1), element(3), element(2), element(4),
                              seven ? old[5] : "0001", seven ? old[6] : "1"},
                             ";");
}

// ---- mail server ---------------------------------------------------------------------------------------

std::optional<std::array<std::string, 5>> mail_server_parts(std::string_view raw_line) {
  const std::vector<std::string> parts = old_fields(raw_line);
  // No padding is asked for, so a line of four or six parts gives nothing.
  if (parts.size() != 5) return std::nullopt;
  return std::array<std::string, 5>{parts[0], parts[1], parts[2], parts[3], parts[4]};
}

// ---- operators -------------------------------------------------------------------------------------------

std::string plain_password_bytes(std::string_view stored) {
  std::string plain(stored);
  // Byte j, counting from 0, is lowered by j + 1 with unsigned wrap. Stored "bd" gives "ab", and a
  // 0x00 at j = 0 gives 0xFF.
  for (std::size_t j = 0; j < plain.size(); ++j)
    plain[j] = static_cast<char>(static_cast<unsigned char>(plain[j]) - static_cast<unsigned char>(j + 1));
  return plain;
}

std::optional<OldOperator> parse_operator_line(std::string_view raw_line) {
  // Only the first two ";" split the line, so everything after the second one, ";" included, is
  // the stored password.
  const std::size_t first = raw_line.find(';');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = raw_line.find(';', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // The name and rights are kept untrimmed. Trimming serves only the blank-name test below.
  OldOperator op{from_gbk(raw_line.substr(0, first)),
                 from_gbk(raw_line.substr(first + 1, second - first - 1)),
                 from_gbk(plain_password_bytes(raw_line.substr(second + 1)))};
  // A line without a name names no one who could log in.
  if (trim_text(op.name).empty()) return std::nullopt;
  return op;
}

// ---- name lists ------------------------------------------------------------------------------------------

std::string name_of_line(std::string_view raw_line) { return from_gbk(trim_text(raw_line)); }

// ---- manuscripts -------------------------------------------------------------------------------------------

std::string issue_code_of(const std::string& issue_field) {
  // A result of 0 or less leaves the field as it came.
  const int at = platform::find_text(issue_field, "年第");
  if (at <= 0) return issue_field;
  const std::string without = platform::replace_bytes(issue_field, at, platform::byte_length("年第"), "");
  return trim_text(platform::left_text(without, platform::byte_length(without) - 2));
}

ManuscriptRow lay_out_manuscript(std::string_view raw_line) {
  // Padded to 30 fields so that field(l) is in range for every l up to 30.
  const std::vector<std::string> f = old_fields(raw_line, 30);
  // l is the 1-based field number.
  auto field = [&](int l) { return trim_text(f[std::size_t(l - 1)]); };
  ManuscriptRow row;
  // Fields 1 to 6 and 11, 13 to 19 go to their columns; 7 to 10, 12 and 26 are not taken.
  const int kept[] = {1, 2, 3, 4, 5, 6, 11, 13, 14, 15, 16, 17, 18, 19};
  // kept[c] feeds column c. Columns 0 to 5 take fields 1 to 6, column 6 (the first author) takes
  // field 11, and columns 7 to 13 take fields 13 to 19.
  for (int c = 0; c < 14; ++c) row[std::size_t(c)] = field(kept[c]);
  // Trimming touches only the ends. Fields "A", "", "C", "" give "A  C", with two blanks kept
  // inside.
  row[c_co_authors] = trim_text(platform::join_text({field(20), field(21), field(22), field(23)}, " "));
  row[c_pictures] = field(24);
  row[c_status] = field(25);
  // The issue comes from field 27; field 26 is never read.
  row[c_issue] = issue_code_of(field(27));
  row[c_registrar] = field(28);
  row[c_reviser] = field(29);
  row[c_revised] = field(30);
  return row;
}

bool is_manuscript_number(std::string_view number) {
  return number.size() == 8 &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string old_date(const std::string& text) {
  const auto d = platform::to_date_time(trim_text(text));
  return d ? platform::date_time_text(*d, true) : std::string();
}

std::vector<FieldValue> new_manuscript_fields(const ManuscriptRow& row) {
  // Positions 1 and 2 always go in; an unreadable received date goes in as "".
  std::vector<FieldValue> out{{1, row[c_number]}, {2, old_date(row[c_received])}};
  auto when_filled = [&](int position, int column) {
    if (!row[std::size_t(column)].empty()) out.push_back({position, row[std::size_t(column)]});
  };
  // Column c goes to position c + 1: pages (2) to 3, title (4) to 5, organisation (8) to 9.
  for (int c = c_pages; c <= c_organisation; ++c) when_filled(c + 1, c);  // positions 3 to 9
  // The first author's column fills position 10 as well as position 7.
  when_filled(10, c_first_author);                                          // also the contact
  // Post code (9) to telephone (12) go to positions 11 to 14 even when empty. No step fills
  // position 15.
  for (int c = c_postcode; c <= c_telephone; ++c) out.push_back({c + 2, row[std::size_t(c)]});  // 11 to 14
  when_filled(16, c_email);
  when_filled(17, c_co_authors);
  // An empty or non-numeric picture count fails is_whole_number and is left out.
  if (is_whole_number(row[c_pictures])) out.push_back({18, row[c_pictures]});
  // Status (16) goes to 19, issue (17) to 20, registrar (18) to 21 and reviser (19) to 22.
  for (int c = c_status; c <= c_reviser; ++c) when_filled(c + 3, c);  // positions 19 to 22
  // Always added; the value is "" when the date cannot be read.
  out.push_back({23, old_date(row[c_revised])});
  return out;
}

// ---- issue contents ------------------------------------------------------------------------------------------

std::optional<std::string> issue_code_of_contents_file(const std::string& file_name) {
  // Case folding is ASCII only, so "ML.REC" also passes.
  if (!ends_with_ignoring_case(file_name, "ml.rec")) return std::nullopt;
  // The six bytes cut off match the ASCII suffix that was just checked.
  const std::string stem = file_name.substr(0, file_name.size() - 6);
  // The stem is counted in UTF-8 characters, which guarantees the loop below finds six lead bytes
  // before the stem's start.
  if (characters(stem) < 6) return std::nullopt;
  // The last six characters of the stem.
  std::size_t start = stem.size();
  // start moves one byte left per step, and k counts lead bytes; after the sixth lead, the
  // decrement lands on it. For stem "abc201203", start stops at 3 and "201203" is returned.
  for (int k = 0; k < 6; --start)
    if ((static_cast<unsigned char>(stem[start - 1]) & 0xC0) != 0x80) ++k;
  return stem.substr(start);
}

std::string companion_name(const std::string& contents_file_name) {
  // The last six bytes are replaced without a check, and the stem keeps its letter case:
  // "x201203ML.rec" gives "x201203db.doc".
  return contents_file_name.substr(0, contents_file_name.size() - 6) + "db.doc";
}

std::vector<std::string> contents_numbers(const std::vector<std::string>& raw_lines) {
  std::vector<std::string> numbers;
  for (const std::string& line : raw_lines) {
    // Lines that trim to nothing add no number.
    const std::string trimmed = trim_text(line);
    // The cut at 8 bytes never falls inside a GBK character. A line whose eighth byte starts a
    // two-byte character yields seven bytes.
    if (!trimmed.empty()) numbers.push_back(from_gbk(first_bytes(trimmed, 8)));
  }
  return numbers;
}

std::string order_text(int n) {
  const std::string digits = std::to_string(n);
  // For example, 7 gives "7", 12 gives "012" and 100 gives "00100".
  return std::string(digits.size() - 1, '0') + digits;
}

IssueContents read_issue_contents(const std::vector<std::string>& raw_lines) {
  IssueContents contents;
  std::optional<std::string> heading;
  int n = 0;
  // Starts at index 3. A file of four lines or fewer gives empty contents.
  for (std::size_t i = 3; i < raw_lines.size(); ++i) {
    // Counted on the file's own bytes: a malformed byte in the first four must not move the border.
    const std::string_view rest = without_first_bytes(raw_lines[i], 4);
    // A rest shorter than two bytes matches neither marker and becomes a heading.
    const std::string_view start = rest.substr(0, 2);
    // "--" ends the reading; any lines after it are ignored.
    if (start == "--") break;
    if (start == "  ") {
      // n counts article lines from 1. Each article records the latest heading, or nothing before
      // the first one.
      contents.articles.push_back({++n, heading});
    } else {
      // The heading is trimmed on the raw bytes and then converted. An empty heading still
      // replaces the previous one.
      heading = from_gbk(trim_text(rest));
      contents.headings.push_back(*heading);
    }
  }
  return contents;
}

// ---- fees ------------------------------------------------------------------------------------------------------

OldFee parse_fee_line(std::string_view raw_line) {
  std::vector<std::string> f = old_fields(raw_line);
  // The count is taken before padding, so is_whole_fee_line sees the line's real field count.
  const std::size_t count = f.size();
  if (f.size() < 6) f.resize(6);
  // Fields stay untrimmed, so a number with blanks around it fails is_manuscript_number.
  return {old_date(f[0]), f[1], f[2], f[3], f[4], f[5], count};
}

bool is_whole_fee_line(const OldFee& fee) {
  // Date, number, author, fee kind and amount; an expense line's handler may be missing.
  return fee.fields >= 5 && is_manuscript_number(fee.number);
}

}  // namespace legacy_import
