/*
 * Lists the pending letters, builds the mail from a letter's text, and writes and checks rows of
 * the sent-letter log. keep_line_ends matches an edited letter against its original line by line,
 * so that unchanged lines keep their own line ends. complete_logged_letters reads each letter and
 * its file time, finds matching log rows by recipient and kind, and then removes the letters whose
 * rows it found. read_mail_settings and MailSettings::port read the single mail-server row for the
 * mailer.
 */
#include "correspondence/letters.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/pending_letters.h"
#include "common/schema.h"
#include "platform/db/database.h"
#include "platform/core/dates.h"
#include "platform/core/files.h"
#include "platform/core/text.h"

namespace correspondence {

// Kinds come in the order of common::letter_kinds. A letter whose lines cannot be read is still
// listed, with an empty recipient.
std::vector<ListedLetter> list_pending_letters() {
  std::vector<ListedLetter> out;
  for (const common::LetterKind& kind : common::letter_kinds) {
    for (const std::string& number : common::find_letters(kind)) {
      const auto lines = platform::read_gbk_lines(common::letter_path(number));
      out.push_back({number, kind.label, lines ? common::recipient_name(*lines) : std::string()});
    }
  }
  return out;
}

std::optional<std::string> read_letter(std::string_view number) {
  return platform::read_gbk_text(common::letter_path(number));
}

namespace {

// A line's text and its end ("\r\n", "\r", "\n" or empty), both viewing the string that was split.
struct Line {
  std::string_view text, end;
};

// A trailing line end adds no empty last line, and an empty string gives no lines.
std::vector<Line> split_with_ends(std::string_view s) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < s.size()) {
    const std::size_t e = s.find_first_of("\r\n", start);
    if (e == std::string_view::npos) {
      lines.push_back({s.substr(start), {}});
      break;
    }
    // "\r\n" counts as one end, while "\n\r" gives two lines.
    const std::size_t len = (s[e] == '\r' && e + 1 < s.size() && s[e + 1] == '\n') ? 2 : 1;
    lines.push_back({s.substr(start, e - start), s.substr(e, len)});
    start = e + len;
  }
  return lines;
}

}  // namespace

// For example, original "a\r\nb\r\n" and edited "a\nb\nc" give "a\r\nb\r\nc": a and b are common
// lines and keep "\r\n", and c, a new line, keeps its own empty end.
std::string keep_line_ends(std::string_view original, std::string_view edited) {
  const auto a = split_with_ends(original), b = split_with_ends(edited);
  const std::size_t n = a.size(), m = b.size();
  // Longest common run of lines; letters are short, an outsized text just keeps the editor's ends.
  if (n * m > 4'000'000) return std::string(edited);
  // lcs[i][j] is the length of the longest common run of a[i..] and b[j..], filled from the ends
  // backwards.
  std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      lcs[i][j] = a[i].text == b[j].text ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  std::string out;
  out.reserve(edited.size() + 16);
  std::size_t i = 0;
  // Before each edited line, original lines that are not in a longest common run are skipped.
  for (std::size_t j = 0; j < m; ++j) {
    while (i < n && a[i].text != b[j].text && lcs[i + 1][j] >= lcs[i][j + 1]) ++i;
    out.append(b[j].text);
    // A line counts as kept only when matching it here still leaves a longest common run.
    if (i < n && a[i].text == b[j].text && lcs[i][j] == lcs[i + 1][j + 1] + 1) {
      // The same line: its own end, unless the editor ends the text here.
      out.append(b[j].end.empty() ? std::string_view() : (a[i].end.empty() ? b[j].end : a[i].end));
      ++i;
    } else {
      out.append(b[j].end);
    }
  }
  return out;
}

std::string first_line(std::string_view text) {
  const std::size_t end = text.find_first_of("\r\n");
  return std::string(text.substr(0, end));
}

MailLetter mail_letter(std::string_view number, std::string_view text) {
  MailLetter m;
  m.address = first_line(text);
  if (const common::LetterKind* kind = common::kind_of_letter(number)) m.subject = kind->subject;
  m.body = std::string(text.substr(m.address.size()));
  // The marker is looked for in the body: the text after line 1.
  if (const auto path = common::attachment_path(text)) {
    m.attachment = *path;
    const std::string marker = "$" + *path + "$";
    // When the body holds no "$", p1 is npos and the body stays whole. "\nHi $x$ bye" with path x
    // becomes "\nHi  bye".
    const std::size_t p1 = m.body.find('$');
    // Every copy of the marker from the first one on goes; a lone "$" further on stays.
    std::string out = m.body.substr(0, p1);
    std::size_t pos = p1;
    while (pos < m.body.size()) {
      const std::size_t hit = m.body.find(marker, pos);
      if (hit == std::string::npos) {
        out.append(m.body, pos, std::string::npos);
        break;
      }
      out.append(m.body, pos, hit - pos);
      pos = hit + marker.size();
    }
    m.body = std::move(out);
  }
  return m;
}

// The steps stop at the first one that fails, and the recordset is closed either way. With no
// `when`, the current time is stored.
bool record_sent_letter(platform::Recordset& rs, SentBy method, const std::string& recipient,
                        const std::string& kind_label, const std::string& text,
                        const std::string& replier, const std::optional<platform::DateTime>& when) {
  namespace f = common::schema::t_fxjl;
  bool ok = rs.open_recordset(f::table, "mid=0") && rs.add_record() &&
            rs.write_date_field(f::mrq, when.value_or(platform::current_time()), false) &&
            rs.write_field(f::recipient, recipient) && rs.write_field(f::letter_kind_text, kind_label) &&
            rs.write_field(f::letter_text, text) && rs.write_field(f::replier, replier) &&
            rs.write_field(f::reply_method, method == SentBy::email ? common::schema::method_email
                                                                      : common::schema::method_post) &&
            rs.update_record();
  rs.close_recordset();
  return ok;
}

// Removal comes only after every group was looked up, so a failed query (nullopt) removes no
// letter.
std::optional<LoggedLetters> complete_logged_letters(platform::Recordset& rs,
                                                     const std::vector<ListedLetter>& letters) {
  namespace f = common::schema::t_fxjl;
  struct Pending {
    const ListedLetter* letter;
    std::string text;
    platform::DateTime written;
  };
  // The letters by recipient and kind, each group with the time its oldest letter was written.
  std::map<std::pair<std::string, std::string>, std::pair<platform::DateTime, std::vector<Pending>>> groups;
  for (const ListedLetter& letter : letters) {
    auto text = read_letter(letter.number);
    auto written = platform::file_time(common::letter_path(letter.number));
    if (!text || !written) continue;  // gone meanwhile: nothing to complete
    auto [group, added] = groups.try_emplace({letter.recipient, letter.kind_label}, *written,
                                             std::vector<Pending>{});
    if (*written < group->second.first) group->second.first = *written;
    group->second.second.push_back({&letter, std::move(*text), *written});
  }

  std::set<const ListedLetter*> logged;
  // Only the rows of a group's recipient and kind logged since its oldest letter was written can
  // belong to one of its letters: the log's date index finds them without reading the rest.
  for (const auto& [key, group] : groups) {
    struct Logged {
      platform::DateTime when;
      std::string text, method;
    };
    std::vector<Logged> rows;
    // Here a failed query returns at once, dropping every group already found logged.
    if (!rs.open_recordset(f::table, "mrq>=? and recipient=? and letter_kind_text=?",
                           {platform::Value::date(group.first, false), key.first, key.second},
                           {.order = platform::RowOrder::any}))
      return std::nullopt;
    for (int i = rs.record_count(); i > 0; --i) {
      if (auto when = rs.read_date_field(f::mrq))
        rows.push_back({*when, rs.read_field(f::letter_text), rs.read_field(f::reply_method)});
      rs.next_record();
    }
    rs.close_recordset();
    for (const Pending& p : group.second) {
      const MailLetter mail = mail_letter(p.letter->number, p.text);
      // A row logged before the letter file was written cannot be this letter. A posted letter is
      // logged with its whole text, a mailed one with its body.
      if (std::any_of(rows.begin(), rows.end(), [&](const Logged& row) {
            if (row.when < p.written) return false;
            if (row.method == common::schema::method_post) return row.text == p.text;
            return row.method == common::schema::method_email && common::is_mailable(mail.address) &&
                   row.text == mail.body;
          }))
        logged.insert(p.letter);
    }
  }

  LoggedLetters out;
  // The letters are walked in their given order, so removed and kept keep the list's order.
  for (const ListedLetter& letter : letters)
    if (logged.contains(&letter))
      (common::remove_letter(letter.number) ? out.removed : out.kept).push_back(letter.number);
  return out;
}

int MailSettings::port() const {
  return static_cast<int>(platform::to_number(platform::number_as_typed(port_text)));  // "５８７" too
}

std::optional<MailSettings> read_mail_settings(platform::Recordset& rs) {
  namespace r = common::schema::t_regist;
  MailSettings s;
  // A missing row gives empty settings, and only an open that fails gives nothing.
  if (!rs.open_recordset(r::table, "t_id=?", {r::mail_server_row})) return std::nullopt;
  if (rs.record_count() > 0) {
    s.server = rs.read_field(r::t_dw);
    s.port_text = rs.read_field(r::t_yb);
    s.user = rs.read_field(r::t_txdz);
    s.password = rs.read_field(r::t_dh);
    s.sender = rs.read_field(r::t_dzyj);
  }
  rs.close_recordset();
  return s;
}

}  // namespace correspondence
