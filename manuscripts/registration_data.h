#pragma once
// The registration window's reads, without the window: the name lists, the numbering parameters,
// whether a number is on file after a restore, and the entry aids that look up an author's earlier
// manuscripts. Each says when the read failed (nothing, or an outcome that says so): an empty answer
// would pass for "no such row". Stored text columns carry a trailing blank (the save adds it) and,
// in imported data, blanks in front as well: names are matched with surrounding blanks ignored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manuscripts/registration.h"
#include "manuscripts/sheet_cells.h"
#include "platform/db/database.h"

namespace manuscripts {

// The names the sheet offers in its category (t_lanmu) and industry (t_hangye) cells, in ascending
// order; nothing when unreadable.
[[nodiscard]] std::optional<std::vector<std::string>> read_category_names(platform::Recordset& recordset);
[[nodiscard]] std::optional<std::vector<std::string>> read_industry_names(platform::Recordset& recordset);

// The experts on file (t_zhuanjia); nothing when they could not be counted.
[[nodiscard]] std::optional<int> read_expert_count(platform::Recordset& recordset);

// first_number_of_year and number_step from the journal parameters; nothing when unreadable.
[[nodiscard]] std::optional<NumberingParameters> read_numbering_parameters(platform::Recordset& recordset);

// Whether a manuscript row has the number; nothing when that could not be read.
[[nodiscard]] std::optional<bool> number_on_file(platform::Recordset& recordset, const std::string& number);

// A value for one of the sheet's cells, read from an earlier manuscript (trimmed).
struct CellValue {
  Cell at;
  std::string value;
};
using AuthorDetails = std::vector<CellValue>;

// The first author typed: is the manuscript (author and title) on file, and if the author has
// exactly one earlier manuscript, its details from the industry on.
struct AuthorLookup {
  enum class Outcome {
    check_failed,     // whether it is registered could not be read
    registered,       // the same author and title are on file
    history_failed,   // the author's earlier manuscripts could not be read
    looked_up         // read; `details` holds what to copy (none unless exactly one row)
  };
  Outcome outcome = Outcome::check_failed;
  AuthorDetails details;
};
[[nodiscard]] AuthorLookup look_up_author(platform::Recordset& recordset, const std::string& author,
                                          const std::string& title);

// The industry typed: the author's manuscripts of that industry, oldest first. One row gives its
// details from the organisation on; more give the organisation of each row (trimmed, in order).
struct IndustryLookup {
  int rows = 0;
  AuthorDetails details;
  std::vector<std::string> organisations;
};
[[nodiscard]] std::optional<IndustryLookup> look_up_industry(platform::Recordset& recordset,
                                                             const std::string& author,
                                                             const std::string& industry);

// The author's manuscripts of an industry and organisation, oldest first: how many, and the first
// one's details from `first_column` (an a_* column of the author's details) on.
struct OrganisationLookup {
  int rows = 0;
  AuthorDetails details;
};
[[nodiscard]] std::optional<OrganisationLookup> look_up_organisation(platform::Recordset& recordset,
                                                                     const std::string& author,
                                                                     const std::string& industry,
                                                                     const std::string& organisation,
                                                                     std::string_view first_column);

}  // namespace manuscripts
