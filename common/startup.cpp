/*
 * Opens the program's database read-only just long enough to check the operator; a failed open, or
 * any result but refused, lets the launch go on.
 */
#include "common/startup.h"

#include "common/launch.h"

namespace common {

bool launch_operator_allowed(Program program, const std::string& operator_name,
                             const std::optional<std::string>& rights) {
  DatabasePair pair(program);
  if (!open_database(pair, mode_read_only)) return true;
  const OperatorCheck result = check_operator(pair.recordset, operator_name, rights);
  close_database(pair);
  return result != OperatorCheck::refused;
}

}  // namespace common
