/*
 * The fee window's rules. They map each entry mode to its caption, shouzhi value and fee kinds,
 * parse the default amounts from the journal parameter text, and list the years that have
 * manuscripts. They also keep the work lists that hold no repeated entries and build the SQL
 * conditions. Only read_manuscript_names touches the database. WorkItems keeps items_ in insertion
 * order and first_index_ as a sorted index from text to position, so prefix lookups walk a sorted
 * range instead of the whole list. Each Condition carries its text and bound values together for
 * the queries in fee_data.
 */
#include "fees/fee_rules.h"

#include <algorithm>
#include <unordered_set>

#include "common/schema.h"
#include "fees/money.h"
#include "platform/core/text.h"

namespace fees {

const char* caption_of(EntryMode mode) {
  return mode == EntryMode::expense ? expense_caption : income_caption;
}

std::string shouzhi_of(EntryMode mode) { return mode == EntryMode::expense ? expense : income; }

std::vector<std::string> fee_kinds_of(EntryMode mode) {
  if (mode == EntryMode::expense) return {reviewer_fee, royalty};
  return {registration_fee, review_fee, page_fee};
}

FeeDefaults fee_defaults_from(std::string_view journal_parameters) {
  FeeDefaults d;
  if (journal_parameters.empty()) return d;
  // Fields are ';'-separated and the third is not used: "50;100;x;8" gives registration 50, review
  // 100 and page rate 8. Fewer fields leave the rest as FeeDefaults holds them.
  const auto parts = platform::split_text(journal_parameters, ";");
  if (parts.size() >= 1) d.registration_fee = parts[0];
  if (parts.size() >= 2) d.review_fee = parts[1];
  if (parts.size() >= 4) d.page_fee_rate = parts[3];
  return d;
}

std::optional<std::string> proposed_amount(std::string_view kind, const FeeDefaults& defaults,
                                           std::string_view page_count) {
  // Typed in the settings or on the registration sheet ("１００", "1,000元", "12页"): the amount
  // proposed is the plain number, so that the statistics count what it says.
  using platform::number_as_typed;
  if (kind == registration_fee) return number_as_typed(defaults.registration_fee, "元");
  if (kind == review_fee) return number_as_typed(defaults.review_fee, "元");
  // The page fee is the rate times the page count, each stripped to a plain number first ("30元" to
  // 30, "12页" to 12); any other kind proposes nothing.
  if (kind == page_fee)
    return multiply_to_whole(number_as_typed(defaults.page_fee_rate, "元"), number_as_typed(page_count, "页"));
  return std::nullopt;
}

// The current year is asked and passed over when empty, and so is the year before. From then on
// the walk stops at the first year without manuscripts, or at year 1. Example: with this_year 2024
// and counts 2024:0, 2023:3, 2022:1, 2021:0, the result is {2023, 2022}.
std::vector<int> year_list(int this_year, const std::function<int(int)>& count_in_year) {
  std::vector<int> years;
  int y = this_year;
  int n = 0;
  do {
    n = count_in_year(y);
    if (n >= 1) years.push_back(y);
    else if (y < this_year) break;
    --y;
  } while ((n >= 1 || y == this_year - 1) && y > 0);
  return years;
}

// ---- work lists ----------------------------------------------------------------------------------

int WorkItems::find_first_beginning_with(const std::string& text) const {
  if (items_.empty()) return -1;
  // Empty text is a prefix of every item, so it matches the earliest one, index 0.
  if (text.empty()) return 0;
  int first = -1;
  // All keys that begin with text lie together from lower_bound on. The smallest position among
  // them is the earliest item, which need not be the first key in sort order.
  for (auto it = first_index_.lower_bound(text);
       it != first_index_.end() && platform::starts_with(it->first, text); ++it)
    if (first < 0 || it->second < first) first = it->second;
  return first;
}

void WorkItems::append(const std::string& text) {
  first_index_.emplace(text, static_cast<int>(items_.size()));
  items_.push_back(text);
}

void WorkItems::add_unless_first_match_is(const std::string& text) {
  const int i = find_first_beginning_with(text);
  // Only the earliest item with this prefix is compared. With items "Li Ming" then "Li", adding
  // "Li" finds "Li Ming" first and appends "Li" again.
  if (i < 0 || items_[static_cast<std::size_t>(i)] != text) append(text);
}

void WorkItems::add_unless_any_begins_with(const std::string& text) {
  if (find_first_beginning_with(text) < 0) append(text);
}

AuthorsAndIssues authors_and_issues(const std::vector<ManuscriptNames>& manuscripts,
                                    const std::string& year) {
  WorkItems authors, issues;
  const std::string published_in_year = std::string(published_prefix) + year;
  const int prefix_bytes = platform::byte_length(published_prefix);
  const int wanted_bytes = platform::byte_length(published_in_year);
  for (const auto& m : manuscripts) {
    authors.add_unless_first_match_is(m.first_author);
    // A status counts only when its first wanted_bytes bytes equal the prefix plus the year. The
    // issue added is what mid_text takes from the status past the prefix's bytes.
    if (platform::left_text(m.status, wanted_bytes) == published_in_year)
      issues.add_unless_first_match_is(platform::mid_text(m.status, prefix_bytes + 1, -1));
  }
  return {authors.items(), issues.items()};
}

std::optional<std::vector<ManuscriptNames>> read_manuscript_names(platform::Recordset& rs,
                                                                  const std::string& year) {
  namespace gj = common::schema::t_gjxx;
  std::vector<ManuscriptNames> names;
  // With no year chosen, only distinct first authors are read. Their status stays empty, so
  // authors_and_issues yields no issues for them.
  if (year == any_choice) {
    // Each author once, in the order of the author index alone, then put in the office's order here:
    // the database would sort them through its collation, a call for every comparison.
    if (!rs.open_table(gj::table, {.columns = {gj::columns[gj::a_diyizuozhe]}, .distinct = true}))
      return std::nullopt;
    // The vector is sized from record_count and filled one row at a time.
    names.resize(static_cast<std::size_t>(rs.record_count()));
    for (ManuscriptNames& n : names) {
      n.first_author = rs.field_view(gj::a_diyizuozhe);
      rs.next_record();
    }
    rs.close_recordset();
    std::sort(names.begin(), names.end(), [](const ManuscriptNames& a, const ManuscriptNames& b) {
      return platform::compare_text(a.first_author, b.first_author) < 0;
    });
    return names;
  }
  // The year's numbers and the year's issues each from an index that holds the three columns (one
  // query with "or" would read the rows themselves), joined and ordered here.
  struct Read {
    long long id;
    ManuscriptNames names;
  };
  std::vector<Read> rows;
  std::unordered_set<long long> seen;
  const Condition numbered = left_equals("a_bianhao", 4, year);
  const Condition published = left_equals("a_zhuangtai", 8, published_prefix + year);
  // The two queries can return the same manuscript; the seen set of a_id keeps each one once.
  for (const Condition* c : {&numbered, &published}) {
    if (!rs.open_recordset(gj::table, c->text, c->values,
                           {.order = platform::RowOrder::any,
                            .columns = {gj::columns[gj::a_id], gj::columns[gj::a_diyizuozhe],
                                        gj::columns[gj::a_zhuangtai]}}))
      return std::nullopt;
    for (int i = rs.record_count(); i > 0; --i) {
      const auto read_id = rs.read_integer_field(gj::a_id);
      if (!read_id) return std::nullopt;  // a row without its number is a failed read
      const long long id = *read_id;
      if (seen.insert(id).second) rows.push_back({id, {rs.read_field(gj::a_diyizuozhe), rs.read_field(gj::a_zhuangtai)}});
      rs.next_record();
    }
    rs.close_recordset();
  }
  // Ordering by author, then a_id, gives the same order whichever query found a row first.
  std::sort(rows.begin(), rows.end(), [](const Read& a, const Read& b) {
    const int order = platform::compare_text(a.names.first_author, b.names.first_author);
    return order != 0 ? order < 0 : a.id < b.id;
  });
  names.reserve(rows.size());
  for (Read& r : rows) names.push_back(std::move(r.names));
  return names;
}

Condition left_equals(const std::string& column, int count, const std::string& text) {
  const auto characters = std::count_if(text.begin(), text.end(), [](char c) {
    // Characters are counted as the bytes that start a UTF-8 sequence.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // every byte but a continuation byte
  });
  // When text has exactly count characters, the Left() test becomes a range on the column itself:
  // "2024" with count 4 gives column>='2024' and column<'2025'. Empty text, or a different length,
  // keeps the Left() form.
  if (text.empty() || characters != count) return {"Left(" + column + "," + std::to_string(count) + ")=?", {text}};
  std::string past = text;
  // No UTF-8 text holds the byte 0xFF, so the last byte can always be raised.
  past.back() = static_cast<char>(static_cast<unsigned char>(past.back()) + 1);
  return {"(" + column + ">=? and " + column + "<?)", {text, past}};
}

Condition date_in_year(const std::string& column, const std::string& year) {
  const bool four_digits =
      year.size() == 4 && std::all_of(year.begin(), year.end(), [](char c) { return c >= '0' && c <= '9'; });
  // A year that is not four ASCII digits is compared on the column's first four characters. A real
  // year becomes a half-open date range: 2023 gives from 2023-01-01 up to, but not including,
  // 2024-01-01.
  if (!four_digits) return {"Left(" + column + ",4)=?", {year}};
  const int y = std::stoi(year);
  return {"(" + column + ">=? and " + column + "<?)",
          {platform::Value::date({y, 1, 1, 0, 0, 0}), platform::Value::date({y + 1, 1, 1, 0, 0, 0})}};
}

Condition fee_query_condition(const std::string& shouzhi, const std::string& year,
                              const std::string& author) {
  // Each chosen filter appends its text and then its values in the same order, so placeholders and
  // values stay aligned.
  Condition c{"shouzhi=?", {shouzhi}};
  if (year != any_choice) {
    const Condition in_year = date_in_year("riqi", year);
    c.text += " and " + in_year.text;
    c.values.insert(c.values.end(), in_year.values.begin(), in_year.values.end());
  }
  if (author != any_choice) {
    c.text += " and zz=?";
    c.values.emplace_back(author);
  }
  return c;
}

std::string left_characters(std::string_view utf8, int count) {
  std::size_t i = 0;
  for (int n = 0; n < count && i < utf8.size(); ++n) {
    std::size_t len = 1;
    platform::gbk_char_width(utf8, i, &len);
    // Each step moves by the width gbk_char_width reports, but by at least one byte, so a zero
    // width cannot stall the loop; the cut never passes the text's end.
    i += std::max<std::size_t>(len, 1);
  }
  return std::string(utf8.substr(0, std::min(i, utf8.size())));
}

}  // namespace fees
