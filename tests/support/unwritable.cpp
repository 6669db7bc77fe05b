/*
 * Locks a path against writing with the Linux immutable flag and falls back to permission bits;
 * release undoes whichever of the two was applied.
 */
#include "tests/support/unwritable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

bool set_immutable(const std::string& path, bool on) {
  // A read-only open works for folders too, so the flag ioctl covers both.
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

Unwritable::Unwritable(std::string path) : path_(std::move(path)) {
  immutable_ = set_immutable(path_, true);
  struct stat st;
  if (immutable_ || ::geteuid() == 0 || ::stat(path_.c_str(), &st) != 0) return;
  // Drops the write bits and keeps read and execute: a 0755 folder becomes 0555 and a 0644 file
  // becomes 0444.
  if (::chmod(path_.c_str(), st.st_mode & (S_ISDIR(st.st_mode) ? 0555 : 0444)) == 0) mode_ = st.st_mode & 07777;
}

void Unwritable::release() {
  if (immutable_) set_immutable(path_, false);
  if (mode_ != 0) ::chmod(path_.c_str(), mode_);
  immutable_ = false;
  // Zeroing both means a second release, such as the destructor's after an explicit call, does
  // nothing.
  mode_ = 0;
}

}  // namespace test_support
