#pragma once
// Knowing whether other runs of a program work on the same folder, on this machine or on another
// that uses the folder through the network share: each run holds a lock on one file of the folder
// while it works.
//
// A run that finds no other holder gets the lock alone, may clear up what earlier runs were cut off
// from finishing, then shares the lock. A run that finds others shares it at once and leaves their
// files alone. The last run to let go removes the file, so nothing stays behind after a run.
#include <string>

namespace platform {

class RunLock {
 public:
  // Takes the lock on `path` (a path of the system), waiting up to `wait_ms` while another run holds
  // it alone (clearing up, or letting go). Without the file (no folder, no right to write) the run
  // goes on unlocked: never alone.
  explicit RunLock(const std::string& path, int wait_ms = 5000);
  ~RunLock();  // release()
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // No other run held the lock when it was taken, and none can take it until share().
  bool alone() const { return alone_; }
  // Lets other runs take the lock beside this one.
  void share();
  // Lets go; removes the file when no other run holds it. Also before a program ends by exit().
  void release();

 private:
  std::string path_;
  int fd_ = -1;
  bool alone_ = false;
};

}  // namespace platform
