#pragma once
// The registration of a manuscript without its window: the numbering parameters, the number a
// sheet proposes and the number its first save fixes, the author code, and the storing of a sheet's
// values as a row of t_gjxx.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/database.h"
#include "platform/core/dates.h"

namespace manuscripts {

// The registration sheet's mode: 新建 while it describes a manuscript not yet stored, 修改 after its
// first save (later saves rewrite the row of the number that save fixed).
enum class RegistrationMode { new_manuscript, revise };

inline constexpr char first_number_too_long_message[] = "年度初始编号过大，系统自动设为0001";

// first_number_of_year and number_step as the registration window holds them: texts, kept as read.
struct NumberingParameters {
  std::string first_number_of_year = "0001";
  std::string number_step = "1";
  // Element 6 was longer than 5 bytes: the window tells the clerk it took "0001".
  bool first_number_too_long = false;
};

// From the journal_parameters text of the "qkcs" row (empty when the row is missing). Exactly seven
// elements give elements 6 and 7; any other count gives "0001" and "1". A first serial or a step
// that is not a whole number of at least 1 is taken as "0001" or "1", so that numbers never repeat.
NumberingParameters numbering_parameters(std::string_view journal_parameters);

// The number that follows `highest` (a stored a_bianhao), or the year's first number when there is
// none: year x 10000 + first serial, or highest + step, truncated toward zero.
long long next_number(int year, const std::optional<std::string>& highest,
                      const NumberingParameters& parameters);

// The year's highest number on file (numbers that begin with the year), for the proposal.
[[nodiscard]] std::optional<std::string> highest_number_of_year(platform::Recordset& recordset, int year);
// The highest number above "<year>0000" as text, for fixing a number: numbers of later years count.
[[nodiscard]] std::optional<std::string> highest_number_from_year(platform::Recordset& recordset, int year);

// The number a new sheet proposes; none when the year's numbers could not be read (a proposal made
// from nothing would look like the year's first number).
[[nodiscard]] std::optional<long long> propose_number(platform::Recordset& recordset, int year,
                                                      const NumberingParameters& parameters);

// One upper-case pinyin group per two GBK bytes of the trimmed name (an odd last byte is dropped).
std::string author_code(std::string_view first_author);

// The value cells of a sheet (named as in sheet_cells.h), as the grid holds them (untrimmed).
struct SheetValues {
  std::string number;
  std::string date_received;
  std::string pages;
  std::string category;
  std::string title;
  std::string funding;
  std::string first_author;
  std::string industry;
  std::string organisation;
  std::string contact;
  std::string post_code;
  std::string address;
  std::string work_unit;
  std::string telephone;
  std::string qq;
  std::string email;
  std::string co_authors;
  std::string pictures;
};

// Date received, category, title and first author are all non-empty (compared untrimmed).
bool required_cells_filled(const SheetValues& values);

struct SaveContext {
  NumberingParameters parameters;
  int expert_count = 0;
  std::string current_operator;
  platform::DateTime now;
  // Names the sheet brings that the window's lists do not begin with: added to t_lanmu and
  // t_hangye in the same transaction as the row, unless the table holds them already.
  std::optional<std::string> new_category;
  std::optional<std::string> new_industry;
  // Runs once the row is written and its number fixed, inside the transaction and before the
  // commit: the files that go with the row are written here, under temporary names.
  std::function<void(long long number)> before_commit;
};

enum class SaveOutcome {
  saved,
  number_gone,  // a later save found no row with the number the sheet was given
  failed        // the database refused (locked, read only, closed): nothing was stored
};

struct SaveResult {
  SaveOutcome outcome = SaveOutcome::failed;
  long long number = 0;
  // A new name that could not be added (the row was stored all the same).
  bool category_failed = false;
  bool industry_failed = false;
  std::string error;  // why it failed, for the log of a test; never shown with the key in it
};

// Stores the sheet. Without `fixed_number` (mode 新建) the number is fixed by a fresh search and
// the row added, both in one write transaction, so that two machines never get the same number;
// with it (mode 修改) the row of that number is rewritten. New names and the caller's files go
// into the same transaction (see SaveContext).
[[nodiscard]] SaveResult store_registration(common::DatabasePair& database, const SheetValues& values,
                              std::optional<long long> fixed_number, const SaveContext& context);

// Adds a category (t_lanmu) or industry (t_hangye) name unless the table holds it already.
[[nodiscard]] bool add_category(platform::Recordset& recordset, const std::string& name);
[[nodiscard]] bool add_industry(platform::Recordset& recordset, const std::string& name);

}  // namespace manuscripts
