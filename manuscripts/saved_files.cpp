#include "manuscripts/saved_files.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "common/schema.h"
#include "platform/db/database.h"
#include "platform/core/files.h"
#include "platform/core/processes.h"
#include "platform/core/text.h"

namespace manuscripts {

namespace {

constexpr char saving_suffix[] = ".saving";

bool all_digits(std::string_view s) {
  if (s.empty() || s.size() > 18) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<long long> number_of_final_name(std::string_view name) {
  std::string_view digits;
  if (name.starts_with("sghz") && name.ends_with(".txt"))
    digits = name.substr(4, name.size() - 8);
  else if (name.ends_with(".etb"))
    digits = name.substr(0, name.size() - 4);
  if (!all_digits(digits)) return std::nullopt;
  return std::stoll(std::string(digits));
}

// A piece of a sheet file whose writing was cut off: the grid writes "<number>.etb" through a
// temporary "<number>.etb.XXXXXX" beside it where the file system cannot hide it.
bool piece_of_sheet_file(std::string_view name) {
  const std::size_t ending = name.find(".etb.");
  if (ending == std::string_view::npos || !all_digits(name.substr(0, ending))) return false;
  const std::string_view random = name.substr(ending + 5);
  return random.size() == 6 && std::all_of(random.begin(), random.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

bool stale(const std::string& path) {
  const auto age = platform::file_age_seconds(path);
  return age && *age > stale_after_seconds;
}

}  // namespace

std::string sheet_file_name(std::string_view number) { return std::string(number) + ".etb"; }
std::string receipt_file_name(std::string_view number) { return "sghz" + std::string(number) + ".txt"; }

std::string saved_file_path(std::string_view final_name) {
  return platform::native_path("tmp\\" + std::string(final_name));
}

std::string pending_file_path(std::string_view final_name) {
  return platform::native_path("tmp\\." + std::string(final_name) + platform::owner_tag() + saving_suffix);
}

bool place_pending_file(std::string_view final_name) {
  return platform::rename_file(pending_file_path(final_name), saved_file_path(final_name));
}

// One left is settled against the database by the next recovery, as the file of a save that died.
void discard_pending_file(std::string_view final_name) {
  platform::remove_leftover_file(pending_file_path(final_name));
}

void discard_pending_files_of(long long number) {
  const std::string n = std::to_string(number);
  for (const std::string& final_name : {sheet_file_name(n), receipt_file_name(n)})
    for (const std::string& name : platform::find_files("tmp\\." + final_name + "~*" + saving_suffix))
      // tmp\ is writable by every machine of the office, so what cannot be removed here this save
      // cannot write beside either, and it reports its own files as not written.
      if (parse_pending_name(name)) platform::remove_leftover_file("tmp\\" + name);
}

std::optional<PendingFile> parse_pending_name(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(saving_suffix)) return std::nullopt;
  const auto owned = platform::split_owner_tag(name.substr(1, name.size() - 1 - std::string_view(saving_suffix).size()));
  if (!owned) return std::nullopt;
  const auto number = number_of_final_name(owned->stem);
  if (!number) return std::nullopt;
  return PendingFile{owned->stem, *number, owned->owner.machine, owned->owner.pid};
}

Recovery recover_saved_files(platform::Recordset& rs) {
  Recovery result;
  std::map<long long, bool> stored;  // number -> a row has it
  for (const std::string& name : platform::find_files("tmp\\.*" + std::string(saving_suffix) + "*")) {
    const std::string path = "tmp\\" + name;
    const auto pending = parse_pending_name(name);
    if (!pending) {
      // A piece of a temporary file whose writing was cut off (".<temporary name>.<random>").
      if (name.find(std::string(saving_suffix) + ".") != std::string::npos && stale(path) &&
          platform::delete_file(path))
        ++result.removed;
      continue;
    }
    if (platform::owner_state({pending->machine, pending->pid}) != platform::OwnerState::ended && !stale(path)) {
      ++result.left;
      continue;
    }
    auto known = stored.find(pending->number);
    if (known == stored.end()) {
      if (!rs.open_recordset(common::schema::t_gjxx::table, "a_bianhao=?",
                             {platform::to_text(pending->number)})) {
        // A failed read is no answer: nothing is removed on it.
        result.read_failed = true;
        return result;
      }
      known = stored.emplace(pending->number, rs.record_count() > 0).first;
      rs.close_recordset();
    }
    if (known->second) {
      if (platform::rename_file(path, saved_file_path(pending->final_name))) ++result.placed;
    } else if (platform::delete_file(path)) {
      ++result.removed;
    }
  }
  for (const std::string& name : platform::find_files("tmp\\*.etb.*")) {
    const std::string path = "tmp\\" + name;
    if (piece_of_sheet_file(name) && stale(path) && platform::delete_file(path)) ++result.removed;
  }
  return result;
}

void recover_saved_files_if_possible(platform::Recordset& recordset) {
  (void)recover_saved_files(recordset);
}

}  // namespace manuscripts
