#pragma once
// The previous version's data files, line by line, without a database or a window: what each line
// of the settings, operator, name-list, manuscript, contents and fee files stands for. Lines come in
// as the raw GBK bytes of the file; what comes out is UTF-8. Fields are split at ";" on the bytes
// (";" and the blank are never part of a two-byte GBK character) and converted one by one, so a
// malformed byte spoils one field at most.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace legacy_import {

// The fields of a line split at every ";", each converted from GBK; `wanted` > 0 pads a short line
// with empty fields up to that many.
std::vector<std::string> old_fields(std::string_view raw_line, std::size_t wanted = 0);

// ---- sy\fy.sy: fee parameters --------------------------------------------------------------------

// The journal_parameters to store: "0", lines 1, 3, 2 and 4 of fy.sy as read (a line holding ";"
// becomes an empty element, so the list keeps seven), then elements 6 and 7 of `stored` when it is
// a list of exactly seven, else "0001" and "1". Nothing when fewer than four lines are given.
std::optional<std::string> imported_journal_parameters(const std::vector<std::string>& raw_lines,
                                                       const std::string& stored);

// ---- sy\fwq.sy: mail server ----------------------------------------------------------------------

// Server, port, user, password and sender of the first line; nothing unless it has exactly five parts.
std::optional<std::array<std::string, 5>> mail_server_parts(std::string_view raw_line);

// ---- sy\user.sy: operators -----------------------------------------------------------------------

struct OldOperator {
  std::string name;      // part 1, untrimmed
  std::string rights;    // part 2, untrimmed
  std::string password;  // the plain password
};
// The stored password un-shifted: byte j (from 1) lowered by j, modulo 256.
std::string plain_password_bytes(std::string_view stored);
// Nothing for a line of fewer than three parts or with a blank name. The stored password is every
// byte after the second ";", so a password may hold ";" itself.
std::optional<OldOperator> parse_operator_line(std::string_view raw_line);

// ---- sy\hylb.sy, sy\gjlb.sy: names -----------------------------------------------------------------

// The line trimmed; empty for a line of blanks.
std::string name_of_line(std::string_view raw_line);

// ---- dat\2???.rec: manuscripts ---------------------------------------------------------------------

// The 21 columns a manuscript line is laid out into, each trimmed: 0 number, 1 date received,
// 2 pages, 3 category, 4 title, 5 funding, 6 first author, 7 industry, 8 organisation, 9 post code,
// 10 address, 11 work unit, 12 telephone, 13 e-mail, 14 co-authors, 15 pictures, 16 status,
// 17 issue code, 18 registrar, 19 reviser, 20 date of the last revision.
inline constexpr int manuscript_columns = 21;
using ManuscriptRow = std::array<std::string, manuscript_columns>;
// A line of 30 fields; missing fields read as empty, fields past the 30th are ignored.
ManuscriptRow lay_out_manuscript(std::string_view raw_line);
// "2012年第03期" -> "201203": the first "年第" removed and the closing character dropped, then
// trimmed ("2012年第03 期" -> "201203"); a text without "年第" as it is.
std::string issue_code_of(const std::string& issue_field);
// Eight ASCII digits.
bool is_manuscript_number(std::string_view number);

// A field of a new t_gjxx row: its position and its text ("" for a date that cannot be read).
struct FieldValue {
  int position;
  std::string text;
};
// The fields a new row takes from a laid-out line: position 1 the number, 2 and 23 the dates and
// 11 to 14 always; 3 to 10 and 16 to 22 only when not empty (18, the picture count, only when it
// is a whole number).
std::vector<FieldValue> new_manuscript_fields(const ManuscriptRow& row);

// A date of an old file in the database's form, or "" when it cannot be read.
std::string old_date(const std::string& text);

// ---- dat\*ml.rec and their ...db.doc: issue contents ----------------------------------------------

// The issue code of a contents file's name: the six characters before the final "ml.rec" (letter
// case ignored); nothing for a name of fewer than six characters before it.
std::optional<std::string> issue_code_of_contents_file(const std::string& file_name);
// The companion's name: the contents file's name with its final "ml.rec" made "db.doc".
std::string companion_name(const std::string& contents_file_name);
// The manuscript numbers of a contents file: the first 8 bytes of every non-empty trimmed line.
std::vector<std::string> contents_numbers(const std::vector<std::string>& raw_lines);
// "1" ... "9", "010" ... "099", "00100": as many "0" before the number as it has digits less one.
std::string order_text(int n);

// The companion text read: its headings in order, and its articles with the heading above each.
struct IssueArticle {
  int n;                               // 1 for the first article line
  std::optional<std::string> heading;  // nothing before the first heading
};
struct IssueContents {
  std::vector<std::string> headings;
  std::vector<IssueArticle> articles;
};
// Three header lines skipped; from each further line the first 4 bytes are dropped, and what is
// left is an article ("  "), the end ("--") or a heading (trimmed; an empty one included).
IssueContents read_issue_contents(const std::vector<std::string>& raw_lines);

// ---- dat\2???sr.rec, dat\2???zc.rec: fees -----------------------------------------------------------

struct OldFee {
  std::string date;     // as stored: "" when it cannot be read
  std::string number;   // gjbh
  std::string author;   // zz
  std::string kind;     // fylb
  std::string amount;   // sl
  std::string handler;  // jbr, expense files only
  std::size_t fields = 0;  // how many the line has
};
// Fields untrimmed (the line itself is trimmed when gathered); missing fields read as empty.
OldFee parse_fee_line(std::string_view raw_line);
// A fee line to take: its number is a manuscript number and it reaches the amount. Others are cut
// lines or no fee line at all (a damaged file).
bool is_whole_fee_line(const OldFee& fee);

}  // namespace legacy_import
