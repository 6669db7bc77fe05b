#include "common/pending_letters.h"

#include <algorithm>
#include <cctype>

#include "common/database.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/core/share.h"
#include "platform/core/text.h"

namespace common {

namespace {

constexpr std::string_view gentleman = "先生";

// Where line 1 ends: the text after it is "after line 1". npos when the text is one line.
std::size_t after_first_line(std::string_view text) {
  const std::size_t lf = text.find('\n');
  const std::size_t cr = text.find('\r');
  const std::size_t end = std::min(lf, cr);
  if (end == std::string_view::npos) return end;
  // CR LF counts as one line end.
  return (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2 : end + 1;
}

struct Marker {
  std::size_t open, close;  // positions of the two "$"
};

std::optional<Marker> find_marker(std::string_view text) {
  const std::size_t start = after_first_line(text);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t open = text.find('$', start);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = text.find('$', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return Marker{open, close};
}

// A relative path whose ".." never climbs above its start.
bool stays_inside(std::string_view path) {
  int depth = 0;
  for (std::size_t i = 0; i <= path.size();) {
    const std::size_t end = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    i = end + 1;
  }
  return true;
}

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The office's own files, which no letter may send out: the database and its backup copies with
// their folders, the settings and the registry stand-in.
bool office_own_file(const std::string& real, const std::string& real_base) {
  const std::string program = platform::program_folder();
  const std::string backup = platform::native_path(platform::setting(platform::settings::backup_file));
  for (const std::string& own : {database_path(), backup, program + "/" + platform::settings_file_name,
                                 platform::registry_file()})
    if (platform::same_file(real, own)) return true;
  // The temporary copies that a backup writes beside its copy.
  const std::string backup_name = backup.substr(backup.rfind('/') + 1);
  if (platform::same_file(folder_of(real), folder_of(backup)) &&
      real.substr(real.rfind('/') + 1).starts_with("." + backup_name + "."))
    return true;
  const std::string forbidden[] = {folder_of(database_path()), program + "/backup"};
  for (std::string folder = folder_of(real); folder.size() >= real_base.size(); folder = folder_of(folder)) {
    for (const std::string& f : forbidden)
      if (platform::same_file(folder, f)) return true;
    if (folder.size() <= 1) break;
  }
  return false;
}

}  // namespace

const LetterKind* kind_of_letter(std::string_view letter_number) {
  // The prefixes are ASCII, so comparing the first four UTF-8 bytes compares the first four GBK bytes.
  const std::string_view head = letter_number.substr(0, 4);
  for (const LetterKind& kind : letter_kinds)
    if (head == kind.prefix) return &kind;
  return nullptr;
}

std::string letter_path(std::string_view letter_number) {
  return platform::native_path("tmp\\" + std::string(letter_number) + ".txt");
}

std::vector<std::string> find_letters(const LetterKind& kind) {
  std::vector<std::string> numbers;
  for (const std::string& name : platform::find_files("tmp\\" + std::string(kind.prefix) + "*.txt"))
    if (name.size() >= 4) numbers.push_back(name.substr(0, name.size() - 4));
  return numbers;
}

std::string recipient_name(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::size_t p = line.find(gentleman);
    if (p != std::string::npos) return line.substr(0, p);
  }
  return {};
}

bool is_mailable(std::string_view first_line) { return first_line.find('@') != std::string_view::npos; }

std::optional<std::string> attachment_path(std::string_view text) {
  const auto m = find_marker(text);
  if (!m) return std::nullopt;
  return std::string(text.substr(m->open + 1, m->close - m->open - 1));
}

std::string without_attachment_marker(std::string_view text) {
  const auto m = find_marker(text);
  if (!m) return std::string(text);
  std::string out(text.substr(0, m->open));
  out.append(text.substr(m->close + 1));
  return out;
}

std::optional<std::string> attachment_file(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  std::string base;
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    // A drive path: ".." at the drive's root stays there, as on Windows.
    base = platform::native_path(p.substr(0, 2));
    if (base.starts_with(platform::no_drive_folder)) return std::nullopt;  // no folder for the drive
  } else {
    // Absolute, or a share of another machine ("//server/share").
    if (p.empty() || p[0] == '/' || !stays_inside(p)) return std::nullopt;
    base = platform::program_folder();
  }
  const auto real_base = platform::real_path(base);
  const auto real = platform::real_path(p);
  // A pipe or a device would hold the mail (and the window) until something writes to it.
  if (!real_base || !real || !platform::is_regular_file(*real)) return std::nullopt;
  const std::string inside = *real_base == "/" ? "/" : *real_base + "/";
  if (!real->starts_with(inside) || office_own_file(*real, *real_base)) return std::nullopt;
  return real;
}

bool write_letter(std::string_view letter_number, std::string_view text) {
  const auto gbk = platform::to_gbk(text);
  if (!gbk) return false;
  return platform::write_whole_file(letter_path(letter_number), *gbk);
}

bool remove_letter(std::string_view letter_number) {
  const std::string path = letter_path(letter_number);
  return platform::delete_file(path) || !platform::file_exists(path);
}

}  // namespace common
