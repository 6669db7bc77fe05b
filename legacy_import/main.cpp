/*
 * Passes the command line to import_entry and returns its result as the exit status.
 */
#include "legacy_import/migrel.h"

int main(int argc, char** argv) { return legacy_import::import_entry(argc, argv); }
