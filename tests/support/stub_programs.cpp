/*
 * Writes shell stubs that record their arguments and reads those records back. The stub and the
 * reader agree on folder/tmp/name.args, because the stub derives that path from its own location.
 * The stub writes to a .part file and renames it, so the reader never sees a record half written.
 */
#include "tests/support/stub_programs.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/files.h"

namespace test_support {

void write_recording_stub(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  // The redirect needs tmp/ to exist already; printf writes each argument on a line of its own.
  std::ofstream(path) << "#!/bin/sh\n"
                         "out=\"$(dirname \"$0\")/tmp/$(basename \"$0\").args\"\n"
                         "printf '%s\\n' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n";
  // owner_all replaces the permissions with read, write and execute for the owner, so the script
  // can be run.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::optional<std::vector<std::string>> recorded_arguments(const std::string& folder, const std::string& name,
                                                           int wait_ms) {
  const std::string path = folder + "/tmp/" + name + ".args";
  // Polls every 20 ms; with the default 5000 ms that is at most 250 sleeps.
  for (int waited = 0; !platform::file_exists(path) && waited < wait_ms; waited += 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto text = platform::read_whole_file(path);
  // Left in place it would pass for the next start's record.
  if (!text || !platform::delete_file(path)) return std::nullopt;
  std::vector<std::string> words;
  std::size_t start = 0;
  // Each newline ends one argument: arguments -a and "b c" are recorded as "-a\nb c\n" and read
  // back as {"-a", "b c"}.
  for (std::size_t nl; (nl = text->find('\n', start)) != std::string::npos; start = nl + 1)
    words.push_back(text->substr(start, nl - start));
  // printf with no arguments still prints one empty line.
  if (words == std::vector<std::string>{""}) words.clear();
  return words;
}

}  // namespace test_support
