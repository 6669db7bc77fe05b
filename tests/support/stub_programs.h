#pragma once
// Stub programs in a test's program folder that record how they were started: each writes its
// arguments, one a line, to tmp/<its name>.args, which the test then reads.
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// Writes an executable shell script `name` into the program folder `folder` that records its
// arguments.
void write_recording_stub(const std::string& folder, const std::string& name);
// The arguments the stub `name` recorded (the record is removed); nothing when it did not run
// within `wait_ms`.
std::optional<std::vector<std::string>> recorded_arguments(const std::string& folder, const std::string& name,
                                                           int wait_ms = 5000);

}  // namespace test_support
