// Writes the benchmarks' database of an office that has worked for some years, for measuring by
// hand (the programs started on it, memory watched from outside).
//
//   make_office_database [years]    prints the path of the database (made once, then kept)
#include <cstdio>
#include <cstdlib>

#include "bench/ten_year_office.h"

int main(int argc, char** argv) {
  const int years = argc > 1 ? std::atoi(argv[1]) : 10;
  if (years < 1 || years > 100) {
    std::fprintf(stderr, "usage: make_office_database [years, 1 to 100]\n");
    return 1;
  }
  std::printf("%s\n", bench::office_database(years).c_str());
  return 0;
}
