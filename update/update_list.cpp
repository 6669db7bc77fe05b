#include "update/update_list.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/text.h"

namespace update {
namespace {

// Byte by byte, each byte an unsigned value; a text that is a prefix of the other is the smaller.
bool greater_bytes(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

bool is_plain_file_name(std::string_view gbk_name) {
  if (gbk_name.empty()) return false;
  // Checked on the decoded name: a GBK character's second byte may be 0x5C, the byte of "\".
  const std::string name = platform::from_gbk(gbk_name);
  const auto back = platform::to_gbk(name);
  if (!back || *back != gbk_name) return false;  // a malformed byte would name another file
  if (name == "." || name.find("..") != std::string::npos) return false;
  if (name.find_first_not_of(' ') == std::string::npos) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

std::vector<listed_file> files_to_fetch(std::string_view list_bytes, std::string_view version_bytes) {
  std::vector<listed_file> files;
  // Every name met once, taken or not: each is looked at only the first time.
  std::unordered_set<std::string> seen;
  for (const std::string& line : platform::split_text(list_bytes, "\r\n")) {
    if (line.empty()) continue;
    const std::vector<std::string> fields = platform::split_text(line, ";");
    if (!greater_bytes(fields[0], version_bytes)) continue;
    for (std::size_t i = 1; i < fields.size(); ++i) {
      const std::string& gbk = fields[i];
      if (gbk.empty() || !seen.insert(gbk).second || !is_plain_file_name(gbk)) continue;
      files.push_back({platform::from_gbk(gbk), gbk});
    }
  }
  return files;
}

std::string file_url_path(const listed_file& file) {
  return update_files_path + platform::percent_encode(file.gbk_name);
}

std::vector<listed_file> replacement_order(std::vector<listed_file> files) {
  std::stable_partition(files.begin(), files.end(),
                        [](const listed_file& f) { return f.name != version_file; });
  return files;
}

}  // namespace update
