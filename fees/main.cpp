/*
 * Starts the fee program by passing the command line to fees::fee_entry and returning its result
 * as the exit status.
 */
#include "fees/tollux.h"

int main(int argc, char** argv) { return fees::fee_entry(argc, argv); }
