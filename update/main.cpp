/*
 * Program entry: passes the command line to update::update_entry and returns its result.
 */
#include "update/updrel.h"

int main(int argc, char** argv) { return update::update_entry(argc, argv); }
