#pragma once

namespace update {

// Started by hand; reads no command line and uses no database.
int update_entry(int argc, char** argv);
int run_update_program();

}  // namespace update
