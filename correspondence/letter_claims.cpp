#include "correspondence/letter_claims.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <map>

#include "common/database.h"
#include "common/pending_letters.h"
#include "common/schema.h"
#include "correspondence/letters.h"
#include "platform/db/database.h"
#include "platform/core/files.h"
#include "platform/core/processes.h"

namespace correspondence {
namespace {

constexpr std::string_view claimed_ending = ".claimed";
constexpr std::string_view sending_ending = ".sending";
constexpr std::string_view due_ending = ".logdue";

// tmp\.<number>.txt~<machine>~<process><ending>
std::string owned_path(std::string_view number, std::string_view owner_tag, std::string_view ending) {
  return "tmp\\." + std::string(number) + ".txt" + std::string(owner_tag) + std::string(ending);
}

std::string own_path(std::string_view number, std::string_view ending) {
  return owned_path(number, platform::owner_tag(), ending);
}

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QJsonValue& v) { return v.toString().toStdString(); }

std::optional<DueRow> read_due_row(const std::string& path) {
  const auto bytes = platform::read_whole_file(path);
  if (!bytes) return std::nullopt;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*bytes)).object();
  const auto mrq = platform::to_date_time(s(o["mrq"]));
  if (!mrq || !o["text"].isString()) return std::nullopt;
  return DueRow{*mrq, s(o["recipient"]), s(o["kind"]), s(o["text"]), s(o["replier"])};
}

// Stores the row unless the log holds it already: whoever settles a letter, and however often, it
// is logged once. The log is read and written in one transaction, so two machines settling the same
// letter at once cannot both add it.
bool store_due_row(common::DatabasePair& pair, const DueRow& row) {
  namespace f = common::schema::t_fxjl;
  auto& rs = pair.recordset;
  return common::in_write_transaction(pair, [&] {
    if (!rs.open_recordset(f::table, "mrq>=? and recipient=? and letter_kind_text=? and reply_method=?",
                           {platform::Value::date(row.mrq, false), row.recipient, row.kind_label,
                            common::schema::method_email}))
      return false;
    bool logged = false;
    for (int i = rs.record_count(); i > 0 && !logged; --i) {
      logged = rs.read_field(f::letter_text) == row.text && rs.read_field(f::replier) == row.replier;
      rs.next_record();
    }
    rs.close_recordset();
    return logged || record_sent_letter(rs, SentBy::email, row.recipient, row.kind_label, row.text,
                                        row.replier, row.mrq);
  });
}

// The files one claim left: tmp\ names by their ending.
struct ClaimFiles {
  std::string number;
  platform::FileOwner owner;
  std::map<std::string_view, std::string> files;  // ending -> path
};

bool stale(const ClaimFiles& c) {
  for (const auto& [ending, path] : c.files) {
    const auto age = platform::file_age_seconds(path);
    if (!age || *age <= platform::foreign_file_stale_seconds) return false;
  }
  return true;
}

}  // namespace

std::string claimed_letter_path(std::string_view number) {
  return platform::native_path(own_path(number, claimed_ending));
}

Claim claim_letter(std::string_view number) {
  const std::string pending = common::letter_path(number);
  // Written now: how old the claim is tells other machines whether it may still be at work. A claim
  // that kept the letter's old time would look abandoned to them at once, and they would give the
  // letter back while this machine mails it: a letter that cannot be touched is not claimed.
  if (platform::touch_file(pending) && platform::rename_file(pending, claimed_letter_path(number)))
    return Claim::claimed;
  return platform::file_exists(pending) ? Claim::refused : Claim::gone;
}

namespace {

bool release(const std::string& claimed, std::string_view number) {
  const std::string pending = common::letter_path(number);
  if (platform::file_exists(pending)) return platform::delete_file(claimed);
  return platform::rename_file(claimed, pending);
}

}  // namespace

bool release_letter(std::string_view number) { return release(claimed_letter_path(number), number); }

namespace {

bool write_due_row(std::string_view number, std::string_view ending, const DueRow& row) {
  QJsonObject o;
  o["mrq"] = q(platform::date_time_text(row.mrq));
  o["recipient"] = q(row.recipient);
  o["kind"] = q(row.kind_label);
  o["text"] = q(row.text);
  o["replier"] = q(row.replier);
  return platform::write_whole_file(own_path(number, ending),
                                    QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
}

}  // namespace

bool prepare_due_row(std::string_view number, const DueRow& row) {
  return write_due_row(number, sending_ending, row);
}

bool mark_mailed(std::string_view number, const DueRow& row) {
  if (platform::rename_file(own_path(number, sending_ending), own_path(number, due_ending))) return true;
  if (!write_due_row(number, due_ending, row)) return false;
  // The due row decides from now on; a prepared one left beside it goes with the claim's files.
  platform::remove_leftover_file(own_path(number, sending_ending));
  return true;
}

// One left behind is dropped by the next start's settling, as the row of a letter not mailed.
void drop_due_row(std::string_view number) {
  platform::remove_leftover_file(own_path(number, sending_ending));
}

bool finish_letter(std::string_view number, std::string_view handled) {
  const std::string claimed = claimed_letter_path(number);
  if (!platform::file_exists(claimed) && claim_letter(number) == Claim::claimed &&
      platform::read_whole_file(claimed) != handled) {
    // Written anew: a letter of its own. One that cannot be given back stays hidden until this
    // program ends; the next start gives it back.
    (void)release_letter(number);
    return true;
  }
  if (!platform::delete_file(claimed) && platform::file_exists(claimed)) return false;
  // A row file left alone is settled later: its row is found logged and the file goes then.
  platform::remove_leftover_file(own_path(number, due_ending));
  platform::remove_leftover_file(own_path(number, sending_ending));
  return true;
}

bool sent_log_writable(common::DatabasePair& pair) {
  if (!pair.connection.is_connected() || pair.connection.read_only()) return false;
  // A probe: the transaction is never committed, so the row it stores goes again.
  platform::WriteTransaction probe(pair.connection);
  return probe.begin() && record_sent_letter(pair.recordset, SentBy::email, "", "", "", "");
}

SettledClaims settle_letter_claims(common::DatabasePair& pair, bool give_back) {
  static constexpr std::string_view endings[] = {claimed_ending, sending_ending, due_ending};
  std::map<std::string, ClaimFiles> claims;  // by "<number>.txt~<machine>~<process>"
  for (const std::string& name : platform::find_files("tmp\\.*")) {
    const std::string path = "tmp\\" + name;
    // A row file whose writing was cut off: "..<name>.sending.<…>.part".
    if (name.starts_with("..") && name.ends_with(".part") &&
        name.find(std::string(sending_ending) + ".") != std::string::npos) {
      const auto age = platform::file_age_seconds(path);
      if (age && *age > platform::foreign_file_stale_seconds) platform::remove_leftover_file(path);
      continue;
    }
    const auto ending = std::find_if(std::begin(endings), std::end(endings),
                                     [&](std::string_view e) { return name.ends_with(e); });
    if (ending == std::end(endings)) continue;
    const std::string key = name.substr(1, name.size() - 1 - ending->size());
    const auto owned = platform::split_owner_tag(key);
    if (!owned || owned->stem.size() <= 4 || !owned->stem.ends_with(".txt")) continue;
    ClaimFiles& c = claims[key];
    c.number = owned->stem.substr(0, owned->stem.size() - 4);
    c.owner = owned->owner;
    c.files[*ending] = path;
  }

  SettledClaims out;
  for (auto& [key, c] : claims) {
    const platform::OwnerState owner = platform::owner_state(c.owner);
    if (owner == platform::OwnerState::running || (owner == platform::OwnerState::unknown && !stale(c)))
      continue;
    const auto file = [&](std::string_view ending) {
      const auto it = c.files.find(ending);
      return it == c.files.end() ? std::optional<std::string>() : it->second;
    };
    if (const auto due = file(due_ending)) {
      // Mailed: never back to the pending letters, whatever happens to its row.
      const auto row = read_due_row(*due);
      if (!row || !store_due_row(pair, *row)) {
        out.due.push_back(c.number);
        continue;
      }
      if (const auto claimed = file(claimed_ending);
          claimed && !platform::delete_file(*claimed) && platform::file_exists(*claimed)) {
        out.kept.push_back(c.number);
        continue;
      }
      platform::remove_leftover_file(*due);  // logged: a row file left is found logged again
      out.completed.push_back(c.number);
      continue;
    }
    // Not known to be mailed (a run that died before the server answered, or that confirmed a
    // posted letter): pending again. A letter that was logged is then completed as any other.
    if (!give_back) continue;
    if (const auto sending = file(sending_ending)) platform::remove_leftover_file(*sending);
    if (const auto claimed = file(claimed_ending); claimed && release(*claimed, c.number))
      out.returned.push_back(c.number);
  }
  return out;
}

}  // namespace correspondence
