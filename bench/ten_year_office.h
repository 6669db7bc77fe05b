#pragma once
// The database of an office that has worked for some years, made the same way every time (the same
// rows for the same number of years and the same last year), for the benchmarks.
//
// Per year: 8,000 manuscripts, 20,000 fee records (registration and review fees of every
// manuscript, page fees of the published ones, expenses), 50,000 usage-log rows, 10,000 sent
// letters of about 800 bytes, one review record per manuscript, 12 issues and some chat messages;
// 2,000 experts and five operators in all. Every year is a whole year, the last one included, so
// that the rows depend on the number of years and the last year alone.
#include <string>

namespace bench {

struct OfficeSize {
  int years = 10;
  int manuscripts_per_year = 8000;
  int fees_per_year = 20000;
  int usage_rows_per_year = 50000;
  int letters_per_year = 10000;
  int experts = 2000;
};

// The operators' password in the made database (every operator has it).
inline constexpr char office_password[] = "mima1234";
// The administrator.
inline constexpr char office_administrator[] = "王主任";

// Fills `database_file`, a copy of the delivered database, with `size.years` years ending with
// `last_year`. Exits the process with a message on any failure.
void fill_office(const std::string& database_file, const OfficeSize& size, int last_year);

// A database of `years` years ending with this year, made once and kept beside the benchmarks
// (build/bench/office-<years>y-<last year>.mdb), and made again once the delivered database is
// newer: the path of that file. Made under a temporary name and renamed, so an interrupted run never
// leaves half a database to be taken for a whole one.
std::string office_database(int years);

}  // namespace bench
