#pragma once
// Letters claimed before they are mailed or confirmed, so that each is handled by one machine.
//
// Every machine of the office works on the one tmp\ folder. Before lettrin mails or confirms a
// letter it renames tmp\<number>.txt to tmp\.<number>.txt~<machine>~<process>.claimed: only one
// machine's rename can succeed, and no listing of pending letters finds the new name. A machine that
// finds the letter gone passes it over.
//
// Before a claimed letter is mailed, the sent_letter row it is to be logged with is written beside
// it (".sending"). Once the server has accepted the mail that file is renamed ".logdue": mailed, log
// still due. Every step after the acceptance is a rename or a removal, which a full disk does not
// stop. When the row is stored, the letter and then its row file are removed; when it cannot be,
// both stay, hidden from every listing, and settle_letter_claims stores the row later (once,
// whichever machine does it) and removes them. Such a letter is never mailed again.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/dates.h"

namespace common {
struct DatabasePair;
}

namespace correspondence {

enum class Claim {
  claimed,
  gone,     // no longer pending: another machine took it, or it was deleted
  refused,  // still pending, but it cannot be renamed (permissions)
};
[[nodiscard]] Claim claim_letter(std::string_view number);
// Where this process keeps a letter it claimed.
std::string claimed_letter_path(std::string_view number);
// Gives a claimed letter back to the pending letters. A letter written anew under its name in the
// meantime stays and the claimed copy goes, as a writer replacing the file would have had it.
[[nodiscard]] bool release_letter(std::string_view number);

// The sent_letter row of a letter that is mailed.
struct DueRow {
  platform::DateTime mrq;
  std::string recipient, kind_label, text, replier;
};
// Before the mail: the row beside the claimed letter. False when it cannot be written (the letter
// must then not be mailed).
[[nodiscard]] bool prepare_due_row(std::string_view number, const DueRow& row);
// The server accepted the mail: the row is due. The prepared row file is renamed; when it cannot
// be (a scanner holding the file just written), `row` is written afresh under the due name. False
// when neither worked: nothing in tmp\ then says that the letter went.
[[nodiscard]] bool mark_mailed(std::string_view number, const DueRow& row);
// The mail did not go: the prepared row is dropped.
void drop_due_row(std::string_view number);
// The letter's row is stored: the claimed letter goes, then its row file. False when the letter file
// could not be removed (both then stay for settle_letter_claims; the letter is hidden meanwhile).
// `handled` is the file as it was mailed or confirmed: when another machine gave the letter back
// meanwhile (taking the claim for one of a run that died), it is taken again and removed, unless it
// was written anew.
[[nodiscard]] bool finish_letter(std::string_view number, std::string_view handled);

// Whether a sent_letter row can be stored now: the database is not read only, its write lock can be
// had within the time-out and a row is stored (in a transaction that is rolled back).
[[nodiscard]] bool sent_log_writable(common::DatabasePair& pair);

// Settles what claims whose process has ended (or, of another machine, that are older than
// platform::foreign_file_stale_seconds) left in tmp\: a mailed letter gets its row, if the log does
// not hold it yet, and its files are removed; any other claimed letter goes back to the pending
// letters when `give_back` is true. Only a start, before it lists the letters, gives them back: an
// old-looking claim of another machine may still be at work (that machine's clock behind this one's),
// and a window that already lists its letter would mail it a second time.
struct SettledClaims {
  std::vector<std::string> completed;  // mailed: logged now (or found logged), files removed
  std::vector<std::string> kept;       // mailed and logged, but the letter file cannot be removed
  std::vector<std::string> due;        // mailed, but the row still cannot be stored
  std::vector<std::string> returned;   // back to the pending letters
};
[[nodiscard]] SettledClaims settle_letter_claims(common::DatabasePair& pair, bool give_back);

}  // namespace correspondence
