#pragma once
// A previous installation's folder written by a test: GBK files with CR LF line ends, under the
// names and letter cases a test gives ("SY/FY.SY", "Dat/2012.rec").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/core/encrypted_file.h"
#include "platform/core/text.h"

namespace test_old_folder {

inline std::string gbk(const std::string& utf8) {
  const auto bytes = platform::to_gbk(utf8);
  EXPECT_TRUE(bytes) << utf8;
  return bytes.value_or("");
}

// Lines given in UTF-8, written as GBK with CR LF after each.
inline std::string gbk_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += gbk(l) + "\r\n";
  return out;
}

// The stored form of an old operator password: plain byte j (from 1) raised by j.
inline std::string shifted(const std::string& plain_bytes) {
  std::string out = plain_bytes;
  for (std::size_t j = 0; j < out.size(); ++j)
    out[j] = static_cast<char>(static_cast<unsigned char>(out[j]) + j + 1);
  return out;
}

// A manuscript line of 30 fields: field number (from 1) -> text, the others empty.
inline std::string manuscript_line(const std::map<int, std::string>& fields, int count = 30) {
  std::vector<std::string> parts(static_cast<std::size_t>(count));
  for (const auto& [l, text] : fields) parts[static_cast<std::size_t>(l - 1)] = text;
  return platform::join_text(parts, ";");
}

class OldFolder {
 public:
  explicit OldFolder(std::string root) : root_(std::move(root)) {
    std::filesystem::create_directories(root_);
  }
  // The folder as the program takes it: with a trailing "/".
  std::string folder() const { return root_ + "/"; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  void bytes(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
    std::ofstream(path(relative), std::ios::binary) << content;
  }
  void lines(const std::string& relative, const std::vector<std::string>& utf8_lines) const {
    bytes(relative, gbk_lines(utf8_lines));
  }
  void encrypted(const std::string& relative, const std::string& password,
                 const std::vector<std::string>& utf8_lines) const {
    std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
    ASSERT_TRUE(platform::write_encrypted_file(path(relative), password, gbk_lines(utf8_lines)));
  }

 private:
  std::string root_;
};

}  // namespace test_old_folder
