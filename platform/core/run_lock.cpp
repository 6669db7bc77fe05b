#include "platform/core/run_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/core/files.h"

namespace platform {
namespace {

// Locks of the open file itself (not of the process), so that two runs in one process, as in
// tests, exclude each other as two programs do; byte-range locks also reach a file server.
bool lock(int fd, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  while (::fcntl(fd, F_OFD_SETLK, &range) != 0)
    if (errno != EINTR) return false;
  return true;
}

// The file still stands at `path`: a run that let go last may have removed it meanwhile.
bool still_there(int fd, const std::string& path) {
  struct stat open_file, named;
  return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

RunLock::RunLock(const std::string& path, int wait_ms) : path_(native_path(path)) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_wait_ms(wait_ms));
  while (true) {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    const bool exclusive = lock(fd, F_WRLCK);
    const bool held = exclusive || lock(fd, F_RDLCK);
    if (held && still_there(fd, path_)) {
      fd_ = fd;
      alone_ = exclusive;
      return;
    }
    ::close(fd);
    if (std::chrono::steady_clock::now() >= deadline) return;
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

RunLock::~RunLock() { release(); }

void RunLock::share() {
  if (fd_ >= 0 && alone_) lock(fd_, F_RDLCK);  // turns the lock into a shared one at once
  alone_ = false;
}

void RunLock::release() {
  if (fd_ < 0) return;
  // Only the last holder gets the lock alone; while it holds it nobody else can remove the file or
  // take it, and a run that opened it before finds it gone and opens a new one.
  if (lock(fd_, F_WRLCK) && still_there(fd_, path_)) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  alone_ = false;
}

}  // namespace platform
