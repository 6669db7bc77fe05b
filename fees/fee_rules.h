#pragma once
// The rules of the fee program that need no window: the fee defaults of the journal parameters,
// the entry modes and fee kinds, the proposed amounts, the year lists and the work lists of the
// query page.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"

namespace fees {

// ---- texts -------------------------------------------------------------------------------------
inline constexpr char income_caption[] = " 收  入 ";   // the entry frame's caption in each mode
inline constexpr char expense_caption[] = " 支  出 ";
inline constexpr char income[] = "收入";               // t_fyjl.shouzhi
inline constexpr char expense[] = "支出";
inline constexpr char registration_fee[] = "注册费";
inline constexpr char review_fee[] = "审理费";
inline constexpr char page_fee[] = "版面费";
inline constexpr char reviewer_fee[] = "审稿费";
inline constexpr char royalty[] = "稿费";
inline constexpr char any_choice[] = "不限";           // first item of the filter combo boxes
inline constexpr char published_prefix[] = "已刊登于";  // a published manuscript's status
inline constexpr char totals_label[] = "累计";

// What the entry page records: income or expenses.
enum class EntryMode { income, expense };
// The caption of the entry frame in a mode.
const char* caption_of(EntryMode mode);
// The shouzhi value saved in a mode: "收入" or "支出".
std::string shouzhi_of(EntryMode mode);
// The fee kinds offered in the entry grid's 类别 column, in order.
std::vector<std::string> fee_kinds_of(EntryMode mode);

// ---- fee defaults ------------------------------------------------------------------------------
struct FeeDefaults {
  std::string registration_fee = "0";  // default_registration_fee (element 1)
  std::string review_fee = "0";        // default_review_fee (element 2)
  std::string page_fee_rate = "0";     // page_fee_rate (element 4)
};
// Elements 1, 2 and 4 of journal_parameters; an element that is not there (no "qkcs" row, an
// empty text, fewer than four elements) is "0". An element that is there keeps its text unchanged.
FeeDefaults fee_defaults_from(std::string_view journal_parameters);

// ---- entry -------------------------------------------------------------------------------------
// The amount put into 数量 when `kind` (the cell's text, untrimmed) is chosen: the registration or
// review default, the page charge as rate × page count without decimals. Nothing for any other
// kind: 数量 keeps its text. Defaults and page counts are read as people type them (platform::
// typed_number: "１００", "1,000元", "12页"), so that 数量 gets the plain number; one that is no
// number is taken unchanged.
std::optional<std::string> proposed_amount(std::string_view kind, const FeeDefaults& defaults,
                                           std::string_view page_count);

// ---- year lists ----------------------------------------------------------------------------------
// The years offered after "不限", newest first: this year when a manuscript is numbered in it, then
// each earlier year in turn up to the first earlier year without manuscripts. A year without
// manuscripts is passed over only when it is this year. `count_in_year(y)` counts the manuscripts
// numbered in year y.
std::vector<int> year_list(int this_year, const std::function<int(int)>& count_in_year);

// ---- work lists ----------------------------------------------------------------------------------
// A list of texts that grows the way the hidden list boxes of the fee window grow: an item is
// looked up by the first item that begins with it. The look-up stays fast on long lists.
class WorkItems {
 public:
  // Appends `text` unless the first item that begins with it is `text` itself.
  void add_unless_first_match_is(const std::string& text);
  // Appends `text` when no item begins with it.
  void add_unless_any_begins_with(const std::string& text);
  // Index of the first item that begins with `text`; -1 if none.
  int find_first_beginning_with(const std::string& text) const;
  const std::vector<std::string>& items() const { return items_; }

 private:
  void append(const std::string& text);
  std::vector<std::string> items_;
  std::map<std::string, int> first_index_;  // each distinct text and where it first stands
};

// The authors and issues offered for a chosen year (组合框2 and 组合框3 after "不限"), from the
// manuscripts (first author, status) that the year's query returned, in its order.
struct AuthorsAndIssues {
  std::vector<std::string> authors;
  std::vector<std::string> issues;
};
struct ManuscriptNames {
  std::string first_author;  // a_diyizuozhe
  std::string status;        // a_zhuangtai
};
AuthorsAndIssues authors_and_issues(const std::vector<ManuscriptNames>& manuscripts,
                                    const std::string& year);
// The manuscripts a year's choice reads (through `rs`, on an open connection), by first author in the
// office's order, the rows of one author in stored order: those numbered in the year or published
// in one of its issues; for "不限" each different first author once (the issues are then empty, as no
// status begins with "已刊登于不限"), which gives authors_and_issues the same lists as every
// manuscript would. Nothing when a read fails.
[[nodiscard]] std::optional<std::vector<ManuscriptNames>> read_manuscript_names(platform::Recordset& rs,
                                                                  const std::string& year);

// A condition with its bound values.
struct Condition {
  std::string text;
  platform::Values values;
};

// What Left(column,count)=text selects of a text column. When the text has `count` characters that
// is the texts that begin with it, written as the range from the text to the text with its last byte
// raised by one ("column>=? and column<?"): the same set of texts, which the column's index finds
// without reading the others. Otherwise the Left form itself. Text columns only (a date column would
// compare a number-like bound as a number).
Condition left_equals(const std::string& column, int count, const std::string& text);
// The rows whose date `column` lies in the year given as four digits, as a range of dates that the
// column's index serves; Left(column,4)=year for any other text.
Condition date_in_year(const std::string& column, const std::string& year);

// The condition of a fee query that is no issue query: the income or expense records, narrowed by
// the year of the fee date and by the author unless those are "不限". Values are bound.
Condition fee_query_condition(const std::string& shouzhi, const std::string& year,
                              const std::string& author);

// The first `count` characters of a text (the database's Left counts characters, not bytes).
std::string left_characters(std::string_view utf8, int count);

}  // namespace fees
