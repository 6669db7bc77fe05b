#pragma once
// Income and expense sums of the fee records, by the year a manuscript was numbered in or by the
// issue that published it, added exactly. The fee window reads the rows and shows the
// result; everything between is here.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "fees/money.h"

namespace platform {
class Recordset;
}

namespace fees {

// The columns of a t_fyjl row that the statistics read.
struct FeeAmount {
  std::string gjbh;     // manuscript number, as stored
  std::string shouzhi;  // "收入" is income, any other text expense
  std::string sl;       // amount, decimal text; a text that is no number adds 0
};

// A manuscript whose status begins with "已刊登".
struct PublishedManuscript {
  std::string number;  // a_bianhao
  std::string status;  // a_zhuangtai
};

// A row sum: empty until a record has been added to it.
struct Sum {
  Money amount;
  bool any = false;
  void add(Money m) {
    amount += m;
    any = true;
  }
  // Shown to the cent at most, like the totals; the sum itself stays exact for them.
  std::string cell() const { return any ? amount.text_to_the_cent() : std::string(); }
};

struct StatisticsRow {
  std::string label;  // year or issue
  Sum income, expense;
};

struct Statistics {
  bool found = false;  // false: "没有费用记录！"
  std::vector<StatisticsRow> rows;
  bool has_totals = false;
  Money income_total, expense_total;
  // The grid rows below the header: one per result row, then the totals row "累计" with two
  // decimals where there is one.
  std::vector<std::array<std::string, 3>> grid_rows() const;
};

// All years by submission: `records` is every fee record, in any order. One row per year (the
// first four bytes of the trimmed number, taken in descending order of the numbers, a year being
// added only when no row label begins with it yet), newest first; a record counts in the row whose
// label equals the first four characters of its number. Empty or blank numbers fall into no row.
Statistics statistics_all_years_by_submission(const std::vector<FeeAmount>& records);

// One year by submission: `records_of_year` are the records whose number begins with the year.
// One row, no totals row; not found when there is no record.
Statistics statistics_one_year_by_submission(const std::string& year,
                                             const std::vector<FeeAmount>& records_of_year);

// By publication: `manuscripts` as the query returned them (all years: every status beginning
// with "已刊登", ordered by status descending; one year: the statuses "已刊登于<year>…"). One row per
// issue, in the order the issues first appear; every fee record of each of the manuscripts
// counts. For all years an issue without any fee record shows 0 and 0; for one year its cells stay
// empty. `records` are the fee records (any order; those of other manuscripts are not counted).
Statistics statistics_by_publication(const std::vector<PublishedManuscript>& manuscripts,
                                     const std::vector<FeeAmount>& records, bool all_years);

// The whole count of the statistics page: reads the rows through `rs` (bound to an open connection)
// and counts them. `selection` is "不限" or a year; `by_submission` the choice of 单选框3. Nothing
// when a query fails.
[[nodiscard]] std::optional<Statistics> count_fee_statistics(platform::Recordset& rs, const std::string& selection,
                                               bool by_submission);

}  // namespace fees
