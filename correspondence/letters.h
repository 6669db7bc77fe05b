#pragma once
// lettrin's work on pending-letter files and the sent-letter log that needs no control: the
// listing, what a letter e-mails as, the sent_letter rows (the printed layout is in
// letter_printing.h).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/dates.h"

namespace platform {
class Recordset;
}  // namespace platform

namespace correspondence {

// One row of the pending-letters grid.
struct ListedLetter {
  std::string number;      // letter_number
  std::string kind_label;  // "收稿回执" ...
  std::string recipient;   // the name before the first "先生"
};

// Every pending letter, kind by kind in lettrin's order, within a kind in the order the file search
// gives them. A file that cannot be read lists with an empty recipient.
std::vector<ListedLetter> list_pending_letters();

// The whole text of a letter (GBK file, given back as UTF-8 with its own line ends); nothing when
// the file is gone or cannot be read.
[[nodiscard]] std::optional<std::string> read_letter(std::string_view number);
// The editor gives every line the same line end. Lines the operator left as they were get their
// own line end back from `original` (a lone LF or CR in a CR LF file stays), so saving changes no
// byte of an unchanged line; new and changed lines keep the editor's.
std::string keep_line_ends(std::string_view original, std::string_view edited);

// Line 1 of a letter text, without its line end.
std::string first_line(std::string_view text);

// What a letter is e-mailed as.
struct MailLetter {
  std::string address;     // line 1, unchanged
  std::string subject;     // by the kind of the number; empty for a number of no kind
  std::string body;        // the text without line 1's bytes (so it begins with the line end),
                           // every copy of the attachment marker taken out
  std::string attachment;  // the path between the marker's "$"; empty when there is none
};
MailLetter mail_letter(std::string_view number, std::string_view text);

// A sent_letter row of t_fxjl through `recordset` (its open set is replaced and closed): mrq now
// (or `when`, for a row written later than its letter went), the recipient, kind label, text,
// replier and method. The row is added to the empty set "mid=0", so that storing it reads none of
// the log. False when the row was not stored.
enum class SentBy { email, post };
[[nodiscard]] bool record_sent_letter(platform::Recordset& recordset, SentBy method, const std::string& recipient,
                        const std::string& kind_label, const std::string& text,
                        const std::string& replier,
                        const std::optional<platform::DateTime>& when = std::nullopt);

// The letters that a run which died had logged in t_fxjl but not yet removed: a listed letter is
// one of them when the log holds a row with its recipient, its kind label and the text that was
// logged for it (the mail body for "电子邮件", the whole file for "邮递信件"), logged no earlier
// than the second its file was last written (a letter written again after it was logged is a new
// letter). Each is removed, as the run would have done. Nothing when the log cannot be read.
struct LoggedLetters {
  std::vector<std::string> removed;  // completed now
  std::vector<std::string> kept;     // logged, but the file could not be removed
};
[[nodiscard]] std::optional<LoggedLetters> complete_logged_letters(platform::Recordset& recordset,
                                                     const std::vector<ListedLetter>& letters);

// The mail server row "fwqsz" of t_regist: five empty texts when there is none; nothing when
// t_regist cannot be read.
struct MailSettings {
  std::string server, port_text, user, password, sender;
  int port() const;  // the integer part of the port text; 0 when it is empty or no number
};
[[nodiscard]] std::optional<MailSettings> read_mail_settings(platform::Recordset& recordset);

}  // namespace correspondence
