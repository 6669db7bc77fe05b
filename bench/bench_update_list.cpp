// An update list of 200,000 file names (all different, as short as they come, so that the list
// stays within the size the update accepts): the names taken from it once each in the order of
// their first appearance, and the hidden list box of the update window filled with them.
// Goal: both together well under a second.
#include <QApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/timing.h"
#include "platform/ui/controls.h"
#include "update/update_list.h"

namespace {

constexpr int kNames = 200000;
constexpr int kPerLine = 100;
constexpr int kRuns = 5;

// "aaaa", "aaab" ... in base 36: four characters each.
std::string name_of(int n) {
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name(4, 'a');
  for (int k = 3; k >= 0; --k, n /= 36) name[static_cast<std::size_t>(k)] = digits[n % 36];
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string list;
  for (int n = 0; n < kNames; ++n) {
    list += n % kPerLine == 0 ? (n == 0 ? "2" : "\r\n2") : "";
    list += ';';
    list += name_of(n);
  }
  list += "\r\n";
  if (static_cast<std::int64_t>(list.size()) > update::update_list_limit) {
    std::fprintf(stderr, "the list (%zu bytes) is over the limit\n", list.size());
    return 1;
  }

  double fetch = 1e9, fill = 1e9;
  std::size_t taken = 0;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<update::listed_file> files;
    fetch = std::min(fetch, bench::time_ms([&] { files = update::files_to_fetch(list, "1"); }));
    taken = files.size();
    platform::ListBox box;
    fill = std::min(fill, bench::time_ms([&] {
                      QStringList names;
                      names.reserve(static_cast<qsizetype>(files.size()));
                      for (const auto& f : files) names << QString::fromStdString(f.name);
                      box.list_add_items(names);
                    }));
  }
  std::printf("%d names in a list of %zu bytes, %zu taken\n", kNames, list.size(), taken);
  std::printf("names taken %.1f ms, list box filled %.1f ms, together %.1f ms (goal: well under 1000 ms)\n",
              fetch, fill, fetch + fill);
  return taken == static_cast<std::size_t>(kNames) ? 0 : 2;
}
