#pragma once
// Files and folders that cannot be written while a test needs them so, whoever runs the test: the
// immutable attribute where the test may set it (root, which no permission stops), else the
// permission bits.
#include <string>

namespace test_support {

// Sets or clears the immutable attribute. False where that cannot be done (not root).
bool set_immutable(const std::string& path, bool on);

// While the object lives the file cannot be written (or removed or renamed), or no file can be
// made, removed or renamed in the folder. ok() is false where neither way works.
class Unwritable {
 public:
  explicit Unwritable(std::string path);
  ~Unwritable() { release(); }
  Unwritable(const Unwritable&) = delete;
  Unwritable& operator=(const Unwritable&) = delete;
  bool ok() const { return immutable_ || mode_ != 0; }
  void release();

 private:
  std::string path_;
  bool immutable_ = false;
  unsigned mode_ = 0;  // the permission bits to put back, when those were changed
};

}  // namespace test_support
