#pragma once
// The update list and what the update makes of it; no window, no network.
//
// The list ("gxlb.txt") is GBK text, lines separated by CR LF. Each line is a version followed by
// file names, all separated by ";". A line is newer when its version is greater than the whole
// content of ver.txt (line end included), compared byte by byte as unsigned values, so "10" comes
// before "9" and an equal version is not newer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace update {

inline constexpr const char* update_list_file = "tmp\\gxlb.txt";
inline constexpr const char* version_file = "ver.txt";
inline constexpr const char* update_list_path = "/zodo/quenmar/gxlb.txt";
inline constexpr const char* update_files_path = "/zodo/quenmar/";
// No real list comes near this size; a longer one (a server that never stops) is refused.
inline constexpr std::int64_t update_list_limit = 1 << 20;

struct listed_file {
  std::string name;      // UTF-8: the file in the program folder and in tmp\, the captions
  std::string gbk_name;  // the name's bytes in the list, for the URL
};

// The names taken from the newer lines, each once, in the order of their first appearance. Empty
// lines and empty fields are skipped, and so is every name that is not a plain file name.
std::vector<listed_file> files_to_fetch(std::string_view list_bytes, std::string_view version_bytes);

// A name the list may give: one file of the program folder. Not empty, blanks only or ".", no "/",
// "\" or ":" (a drive), no "..", no control character, and readable GBK.
bool is_plain_file_name(std::string_view gbk_name);

// "/zodo/quenmar/" followed by the name's GBK bytes, percent-encoded.
std::string file_url_path(const listed_file& file);

// The order in which the files are put in place: as listed, but ver.txt last, so a run that stops
// halfway is offered again.
std::vector<listed_file> replacement_order(std::vector<listed_file> files);

}  // namespace update
