#pragma once
// The check every started program makes before it shows anything: the launch word (done by the
// caller with the check_*_command_line routines) and, once operators are on file, the operator.
#include <optional>
#include <string>

#include "common/database.h"

namespace common {

// True when the program may go on: the operator exists (with `rights`, when given), or no operator
// is on file yet, or the database cannot be read at all (the windows then report that in their own
// words). False means: end silently, as for a wrong launch word.
bool launch_operator_allowed(Program program, const std::string& operator_name,
                             const std::optional<std::string>& rights = std::nullopt);

}  // namespace common
