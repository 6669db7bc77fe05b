#pragma once
// Pending letters: text files in the program folder's tmp\ folder, one letter each, waiting to be
// e-mailed or printed and posted. GBK, CR LF line ends; line 1 is the recipient's e-mail address;
// the recipient's name stands before the first "先生"; "$path$" after line 1 names an attachment.
// mavrel writes receipts (sghz); outside tool programs write the other five kinds; lettrin lists,
// edits, sends, prints, confirms and deletes them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

struct LetterKind {
  const char* prefix;   // four lower-case letters, the start of the file name
  const char* label;    // t_fxjl.letter_kind_text and the listing's 类别 column
  const char* subject;  // e-mail subject
};

// In lettrin's order (listing and subject test).
inline constexpr LetterKind letter_kinds[] = {
    {"sghz", "收稿回执", "您的投稿已收到"},
    {"qstz", "请审通知", "请您审理稿件"},
    {"xgtz", "修改通知", "稿件修改建议"},
    {"lytz", "录用通知", "您的稿件被我刊采用"},
    {"tgtz", "退稿通知", "退稿函"},
    {"fbtz", "发表通知", "您的稿件即将发表"},
};

// The kind of a letter number by its first four bytes; nullptr when none matches.
const LetterKind* kind_of_letter(std::string_view letter_number);

// "<program folder>/tmp/<letter_number>.txt".
std::string letter_path(std::string_view letter_number);
// The letter numbers of one kind found in tmp\ (file name less ".txt"), in the order the search
// gives them.
std::vector<std::string> find_letters(const LetterKind& kind);

// The name before the first "先生" on the first line that holds it; empty when no line does.
std::string recipient_name(const std::vector<std::string>& lines);
// Line 1 holds "@".
bool is_mailable(std::string_view first_line);
// The path between the first "$" after line 1 and the next "$"; nothing when there is no such
// pair. `text` is the whole letter.
std::optional<std::string> attachment_path(std::string_view text);
// The text with that marker (both "$" and the path) taken out, as the mail body carries it.
std::string without_attachment_marker(std::string_view text);
// The file that an attachment path of a letter names, where lettrin may take it from: a path relative
// to the program folder whose ".." stays inside it, or a drive path ("d:\稿件\意见.doc") in the folder
// of a configured drive. The file is checked for what it really is (links followed, the same file
// under another name or case): it must lie inside that folder and be none of the office's own files
// (data\, backup\, the backup copy, settings.ini, the registry stand-in's file). Absolute paths and
// shares of other machines are refused. Gives the real path of the file; nothing when the path is
// refused or names no file.
std::optional<std::string> attachment_file(std::string_view path);

// Writes a letter file anew, GBK, under a temporary name renamed into place, so a reader on another
// machine never sees half a letter. `text` is written as given (its own CR LF line ends).
[[nodiscard]] bool write_letter(std::string_view letter_number, std::string_view text);
// Removes a letter file. True when it is gone afterwards, also when another machine removed it
// first; false when it is still there.
[[nodiscard]] bool remove_letter(std::string_view letter_number);

}  // namespace common
