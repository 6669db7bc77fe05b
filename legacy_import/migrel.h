#pragma once

namespace legacy_import {

// Started by hand; reads no command line.
int import_entry(int argc, char** argv);
int run_import_program();

}  // namespace legacy_import
