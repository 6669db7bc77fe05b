#include "fees/fee_statistics.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "common/schema.h"
#include "fees/fee_rules.h"
#include "platform/db/database.h"
#include "platform/core/text.h"

namespace fees {
namespace {

void add_record(StatisticsRow& row, const FeeAmount& r) {
  (r.shouzhi == income ? row.income : row.expense).add(Money::parse(r.sl));
}

void close_rows(Statistics& s) {
  s.has_totals = true;
  for (const auto& row : s.rows) {
    s.income_total += row.income.amount;
    s.expense_total += row.expense.amount;
  }
}

namespace fy = common::schema::t_fyjl;
namespace gj = common::schema::t_gjxx;

// The amounts of the fee record set that is open.
std::vector<FeeAmount> read_amounts(platform::Recordset& rs) {
  std::vector<FeeAmount> out;
  const int n = rs.record_count();
  out.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    out.push_back({rs.read_field(fy::gjbh), rs.read_field(fy::shouzhi), rs.read_field(fy::sl)});
    rs.next_record();
  }
  return out;
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The fee records of the published manuscripts added up, by number as stored; the issues take
// these sums. The records of other numbers are passed over without a sum of their own.
class SumsByNumber {
 public:
  explicit SumsByNumber(const std::vector<PublishedManuscript>& manuscripts) {
    sums_.reserve(manuscripts.size());
    for (const auto& m : manuscripts) sums_.try_emplace(m.number);
  }
  void add(std::string_view number, std::string_view shouzhi, std::string_view sl) {
    // The records of a number mostly come one after another (the index is ordered by it).
    if (!started_ || number != last_number_) {
      started_ = true;
      last_number_.assign(number);
      auto it = sums_.find(number);
      last_ = it == sums_.end() ? nullptr : &it->second;
    }
    if (last_) (shouzhi == income ? last_->income : last_->expense).add(Money::parse(sl));
  }
  // The sums of `number`; nothing when it has no record.
  const StatisticsRow* find(std::string_view number) const {
    auto it = sums_.find(number);
    if (it == sums_.end() || !(it->second.income.any || it->second.expense.any)) return nullptr;
    return &it->second;
  }

 private:
  std::unordered_map<std::string, StatisticsRow, TextHash, std::equal_to<>> sums_;
  bool started_ = false;
  std::string last_number_;
  StatisticsRow* last_ = nullptr;  // elements stay where they are
};

// By submission, all years: the records added up by the first four characters of their number (the
// row they count in), and each year's highest number, which places the year among the rows.
class SumsByYear {
 public:
  void add(std::string_view number, std::string_view shouzhi, std::string_view sl) {
    if (!current_ || number != current_number_) start(number);
    (shouzhi == income ? current_->income : current_->expense).add(Money::parse(sl));
  }
  bool empty() const { return !current_; }
  const auto& by_beginning() const { return by_beginning_; }
  const auto& highest_of_year() const { return highest_of_year_; }

 private:
  // A number seen before may come again: it then counts again in the same sum.
  void start(std::string_view number) {
    current_number_.assign(number);
    current_ = &by_beginning_[left_characters(number, 4)];
    const std::string trimmed = platform::trim_text(number);
    if (trimmed.empty()) return;
    auto [it, added] = highest_of_year_.try_emplace(platform::left_text(trimmed, 4), number);
    if (!added && platform::compare_text(number, it->second) > 0) it->second.assign(number);
  }
  std::string current_number_;
  StatisticsRow* current_ = nullptr;  // elements stay where they are when the tables grow
  std::unordered_map<std::string, StatisticsRow> by_beginning_;
  std::unordered_map<std::string, std::string> highest_of_year_;
};

template <class Sums>
void add_up(const std::vector<FeeAmount>& records, Sums& sums) {
  for (const auto& r : records) sums.add(r.gjbh, r.shouzhi, r.sl);
}

// The fee record set that is open, added up as it is read: its texts are not copied.
template <class Sums>
void add_up(platform::Recordset& rs, Sums& sums) {
  const int gjbh = rs.field_position("gjbh"), shouzhi = rs.field_position("shouzhi"),
            sl = rs.field_position("sl");
  for (int i = rs.record_count(); i > 0; --i) {
    sums.add(rs.field_view(gjbh), rs.field_view(shouzhi), rs.field_view(sl));
    rs.next_record();
  }
}

void add_sums(StatisticsRow& row, const StatisticsRow& sums) {
  if (sums.income.any) row.income.add(sums.income.amount);
  if (sums.expense.any) row.expense.add(sums.expense.amount);
}

Statistics all_years_by_submission(const SumsByYear& sums) {
  Statistics s;
  if (sums.empty()) return s;
  s.found = true;
  // The years in the order of the numbers, descending (the office's text order, as the database
  // orders texts), each year tried when its first number comes. A year that is not added then is
  // never added later (rows are only added), so only each year's highest number decides, and only
  // those few are sorted.
  std::vector<std::pair<std::string_view, std::string_view>> firsts;  // highest number, year
  firsts.reserve(sums.highest_of_year().size());
  for (const auto& [year, number] : sums.highest_of_year()) firsts.emplace_back(number, year);
  std::sort(firsts.begin(), firsts.end(),
            [](const auto& a, const auto& b) { return platform::compare_text(a.first, b.first) > 0; });
  WorkItems years;
  for (const auto& [number, year] : firsts) years.add_unless_any_begins_with(std::string(year));
  std::unordered_map<std::string, std::size_t> row_of_year;
  for (const auto& year : years.items()) {
    row_of_year.emplace(year, s.rows.size());
    s.rows.push_back({year, {}, {}});
  }
  for (const auto& [beginning, sums_of_beginning] : sums.by_beginning()) {
    auto it = row_of_year.find(beginning);
    if (it != row_of_year.end()) add_sums(s.rows[it->second], sums_of_beginning);
  }
  close_rows(s);
  return s;
}

Statistics by_publication(const std::vector<PublishedManuscript>& manuscripts, const SumsByNumber& sums,
                          bool all_years) {
  Statistics s;
  if (manuscripts.empty()) return s;
  s.found = true;

  const int prefix_bytes = platform::byte_length(published_prefix);
  WorkItems issues;
  std::unordered_map<std::string, std::vector<const std::string*>> numbers_of_status;
  for (const auto& m : manuscripts) {
    issues.add_unless_first_match_is(
        platform::right_text(m.status, std::max(0, platform::byte_length(m.status) - prefix_bytes)));
    numbers_of_status[m.status].push_back(&m.number);
  }

  // Each manuscript's records added up once; an issue then takes its manuscripts' sums.
  for (const auto& issue : issues.items()) {
    StatisticsRow row{issue, {}, {}};
    bool any_record = false;
    if (auto numbers = numbers_of_status.find(published_prefix + issue);
        numbers != numbers_of_status.end()) {
      for (const std::string* number : numbers->second) {
        const StatisticsRow* of_number = sums.find(*number);
        if (!of_number) continue;
        any_record = true;
        add_sums(row, *of_number);
      }
    }
    if (all_years && !any_record) {
      row.income.add({});
      row.expense.add({});
    }
    s.rows.push_back(std::move(row));
  }
  close_rows(s);
  return s;
}

}  // namespace

std::vector<std::array<std::string, 3>> Statistics::grid_rows() const {
  std::vector<std::array<std::string, 3>> out;
  out.reserve(rows.size() + 1);
  for (const auto& row : rows) out.push_back({row.label, row.income.cell(), row.expense.cell()});
  if (has_totals)
    out.push_back({totals_label, income_total.text_two_decimals(), expense_total.text_two_decimals()});
  return out;
}

Statistics statistics_all_years_by_submission(const std::vector<FeeAmount>& records) {
  SumsByYear sums;
  add_up(records, sums);
  return all_years_by_submission(sums);
}

Statistics statistics_one_year_by_submission(const std::string& year,
                                             const std::vector<FeeAmount>& records_of_year) {
  Statistics s;
  s.rows.push_back({year, {}, {}});
  s.found = !records_of_year.empty();
  for (const auto& r : records_of_year) add_record(s.rows[0], r);
  return s;
}

Statistics statistics_by_publication(const std::vector<PublishedManuscript>& manuscripts,
                                     const std::vector<FeeAmount>& records, bool all_years) {
  SumsByNumber sums(manuscripts);
  add_up(records, sums);
  return by_publication(manuscripts, sums, all_years);
}

std::optional<Statistics> count_fee_statistics(platform::Recordset& rs, const std::string& selection,
                                               bool by_submission) {
  const bool all_years = selection == any_choice;
  std::optional<Statistics> result;
  // Orderings are made here rather than by the database: an ordered set of this size is read through
  // an index in random page order, each page decrypted again, which costs several times the plain
  // scan. Texts follow the office's order in both places. Sums do not depend on the order of their
  // records, so fee records come in whatever order the database finds them fastest, and only with
  // the columns that are counted.
  const platform::ReadOptions amounts{.order = platform::RowOrder::any, .columns = {"gjbh", "shouzhi", "sl"}};
  if (by_submission && all_years) {
    if (rs.open_table(fy::table, amounts)) {
      SumsByYear sums;
      add_up(rs, sums);
      result = all_years_by_submission(sums);
    }
  } else if (by_submission) {
    // The year's records through the number index.
    const Condition numbered = left_equals("gjbh", 4, selection);
    if (rs.open_recordset(fy::table, numbered.text, numbered.values, amounts))
      result = statistics_one_year_by_submission(selection, read_amounts(rs));
  } else {
    // The published manuscripts, through the status index: all of them, by status descending, or
    // those of the year's issues in the order the query gives them (stored order).
    const Condition published = all_years ? left_equals("a_zhuangtai", 3, "已刊登")
                                          : left_equals("a_zhuangtai", 8, published_prefix + selection);
    if (!rs.open_recordset(gj::table, published.text, published.values,
                           {.order = all_years ? platform::RowOrder::any : platform::RowOrder::stored,
                            .columns = {"a_bianhao", "a_zhuangtai"}}))
      return std::nullopt;
    std::vector<PublishedManuscript> manuscripts;
    manuscripts.reserve(static_cast<std::size_t>(std::max(rs.record_count(), 0)));
    for (int i = rs.record_count(); i > 0; --i) {
      manuscripts.push_back({rs.read_field(gj::a_bianhao), rs.read_field(gj::a_zhuangtai)});
      rs.next_record();
    }
    if (all_years)  // by status, descending
      std::stable_sort(manuscripts.begin(), manuscripts.end(),
                       [](const PublishedManuscript& a, const PublishedManuscript& b) {
                         return platform::compare_text(a.status, b.status) > 0;
                       });
    SumsByNumber sums(manuscripts);
    if (!manuscripts.empty()) {
      // The fee records of these manuscripts lie between the lowest and the highest of their
      // numbers (in the column's byte order): for one year's issues that range is read through the
      // number index, not every record of every year. Records of other manuscripts in it are not
      // counted.
      auto [lowest, highest] = std::minmax_element(
          manuscripts.begin(), manuscripts.end(),
          [](const PublishedManuscript& a, const PublishedManuscript& b) { return a.number < b.number; });
      const bool read = all_years ? rs.open_table(fy::table, amounts)
                                  : rs.open_recordset(fy::table, "gjbh>=? and gjbh<=?",
                                                      {lowest->number, highest->number}, amounts);
      if (!read) return std::nullopt;
      add_up(rs, sums);
    }
    result = by_publication(manuscripts, sums, all_years);
  }
  rs.close_recordset();
  return result;
}

}  // namespace fees
