#include "manuscripts/registration.h"

#include <cmath>

#include "common/schema.h"
#include "platform/core/program.h"
#include "platform/core/text.h"

namespace manuscripts {

namespace gjxx = common::schema::t_gjxx;

namespace {

// The first serial of a year and the step where they are missing, refused or too long. Assigned as
// strings of their own: GCC 12 misreads the assignment of a text to a string here at -O2
// (-Wstringop-overflow).
constexpr std::string_view default_first_number = "0001";
constexpr std::string_view default_number_step = "1";

// A numbering text that can stand as it is: a whole number of at least 1 (blanks around allowed).
bool usable_count(std::string_view text) {
  if (!platform::is_number(text)) return false;
  const double v = platform::to_number(text);
  return v >= 1 && v == std::trunc(v);
}

// Text followed by one blank: an empty cell is stored as a single blank.
std::string with_blank(const std::string& text) { return text + " "; }

std::optional<std::string> highest_where(platform::Recordset& recordset, const std::string& condition,
                                         platform::Values values) {
  // The highest number in text order, read through the unique index instead of materialising
  // every number of the range in descending order just to take the first.
  if (!recordset.open_recordset(gjxx::table,
                                "a_bianhao=(select max(a_bianhao) from t_gjxx where " + condition + ")",
                                std::move(values)) ||
      recordset.record_count() < 1)
    return std::nullopt;
  return recordset.read_field(gjxx::a_bianhao);
}

}  // namespace

NumberingParameters numbering_parameters(std::string_view journal_parameters) {
  NumberingParameters p;
  const auto elements = platform::split_text(journal_parameters, ";");
  // Typed in the settings with a Chinese input method ("０１００", "２"): read as the number it says,
  // not as too long or no number. A usable element stays as read, blanks and all.
  auto as_typed = [](const std::string& element) {
    return usable_count(element) ? element : platform::number_as_typed(element);
  };
  if (elements.size() == 7) {
    p.first_number_of_year = as_typed(elements[5]);
    p.number_step = as_typed(elements[6]);
    if (platform::byte_length(platform::trim_text(p.first_number_of_year)) > 5) {
      p.first_number_too_long = true;
      p.first_number_of_year = std::string(default_first_number);
    }
  }
  if (!usable_count(p.first_number_of_year)) p.first_number_of_year = std::string(default_first_number);
  if (!usable_count(p.number_step)) p.number_step = std::string(default_number_step);
  return p;
}

long long next_number(int year, const std::optional<std::string>& highest,
                      const NumberingParameters& parameters) {
  double n = highest ? platform::to_number(*highest) + platform::to_number(parameters.number_step)
                     : static_cast<double>(year) * 10000 + platform::to_number(parameters.first_number_of_year);
  return static_cast<long long>(std::trunc(n));
}

std::optional<std::string> highest_number_of_year(platform::Recordset& recordset, int year) {
  // Left(a_bianhao,4)=year, as a range the index can serve: the texts from "<year>" up to the
  // next year's four digits are exactly those that begin with the year.
  return highest_where(recordset, "a_bianhao>=? and a_bianhao<?",
                       {platform::to_text(year), platform::to_text(year + 1)});
}

std::optional<std::string> highest_number_from_year(platform::Recordset& recordset, int year) {
  return highest_where(recordset, "a_bianhao>?", {platform::to_text(year) + "0000"});
}

std::optional<long long> propose_number(platform::Recordset& recordset, int year,
                                        const NumberingParameters& parameters) {
  const auto highest = highest_number_of_year(recordset, year);
  if (!recordset.is_open()) return std::nullopt;  // the read failed: no highest number is known
  return next_number(year, highest, parameters);
}

std::string author_code(std::string_view first_author) {
  const std::string name = platform::trim_text(first_author);
  const int n = platform::byte_length(name) / 2;
  std::string code;
  for (int i = 1; i <= n; ++i)
    code += platform::upper_case(platform::pinyin_initial(platform::mid_text(name, 2 * i - 1, 2)));
  return code;
}

bool required_cells_filled(const SheetValues& v) {
  return !v.date_received.empty() && !v.category.empty() && !v.title.empty() &&
         !v.first_author.empty();
}

SaveResult store_registration(common::DatabasePair& database, const SheetValues& v,
                              std::optional<long long> fixed_number, const SaveContext& context) {
  SaveResult result;
  auto& rs = database.recordset;
  auto& connection = database.connection;
  // The search for the highest number and the new row must not interleave with another machine's.
  // Every return before the commit rolls back.
  platform::WriteTransaction transaction(connection);
  auto fail = [&](SaveOutcome outcome) {
    result.outcome = outcome;
    if (result.error.empty()) result.error = rs.last_error().empty() ? connection.last_error() : rs.last_error();
    rs.close_recordset();
    transaction.rollback();
    return result;
  };

  if (!transaction.begin()) return fail(SaveOutcome::failed);

  if (fixed_number) {
    result.number = *fixed_number;
    if (!rs.open_recordset(gjxx::table, "a_bianhao=?", {platform::to_text(*fixed_number)}))
      return fail(SaveOutcome::failed);
    if (rs.record_count() < 1) return fail(SaveOutcome::number_gone);
  } else {
    const int year = platform::year_of(context.now);
    result.number = next_number(year, highest_number_from_year(rs, year), context.parameters);
    if (!rs.is_open()) return fail(SaveOutcome::failed);
    if (!rs.add_record()) return fail(SaveOutcome::failed);
  }

  const auto received = platform::to_date_time(v.date_received);
  // The count as typed ("３" from a Chinese input method is 3, not 0 and the column left alone).
  const double pictures = platform::to_number(platform::number_as_typed(v.pictures));
  const std::string author = platform::trim_text(v.first_author);
  bool ok = rs.write_field(gjxx::a_bianhao, platform::to_text(result.number));
  // A date cell that does not read as a date leaves the column empty rather than refusing the save.
  if (received) ok = ok && rs.write_date_field(gjxx::a_riqi, *received, true);
  ok = ok && rs.write_field(gjxx::a_yeshu, with_blank(v.pages)) &&
       rs.write_field(gjxx::a_leibie, v.category) && rs.write_field(gjxx::a_biaoti, v.title) &&
       rs.write_field(gjxx::a_jijin, with_blank(v.funding)) &&
       rs.write_field(gjxx::a_diyizuozhe, author) &&
       rs.write_field(gjxx::a_hangye, with_blank(v.industry)) &&
       rs.write_field(gjxx::a_danwei, with_blank(v.organisation)) &&
       rs.write_field(gjxx::a_lianxiren, with_blank(v.contact)) &&
       rs.write_field(gjxx::a_youbian, with_blank(v.post_code)) &&
       rs.write_field(gjxx::a_dizhi, with_blank(v.address)) &&
       rs.write_field(gjxx::a_danwei2, with_blank(v.work_unit)) &&
       rs.write_field(gjxx::a_dianhua, with_blank(v.telephone)) &&
       rs.write_field(gjxx::a_qq, with_blank(v.qq)) &&
       rs.write_field(gjxx::a_youxiang, with_blank(v.email)) &&
       rs.write_field(gjxx::a_hezuozhe, with_blank(v.co_authors));
  if (ok && pictures > 0.0000001)
    ok = rs.write_integer_field(gjxx::a_tushu, static_cast<long long>(std::trunc(pictures)));
  ok = ok &&
       rs.write_field(gjxx::a_zhuangtai, context.expert_count > 0
                                             ? common::schema::status_pending
                                             : common::schema::status_in_review) &&
       rs.write_field(gjxx::a_jiluren, context.current_operator) &&
       rs.write_field(gjxx::a_xiudingren, context.current_operator) &&
       rs.write_field(gjxx::a_zzdm, author_code(author)) &&
       rs.write_date_field(gjxx::a_xiudingriqi, context.now, true) && rs.update_record();
  if (!ok) return fail(SaveOutcome::failed);
  rs.close_recordset();
  // A name that cannot be added does not cost the clerk the manuscript: it is reported instead.
  if (context.new_category) result.category_failed = !add_category(rs, *context.new_category);
  if (context.new_industry) result.industry_failed = !add_industry(rs, *context.new_industry);
  if (context.before_commit) context.before_commit(result.number);
  platform::crash_point("before_commit");
  if (!transaction.commit()) return fail(SaveOutcome::failed);
  platform::crash_point("after_commit");
  result.outcome = SaveOutcome::saved;
  return result;
}

namespace {

bool add_name(platform::Recordset& rs, const char* table, const char* id, const char* column,
              const std::string& name) {
  // Another machine may have added it since the window read its list.
  if (!rs.open_recordset(table, std::string(column) + "=?", {name})) return false;
  bool ok = true;
  if (rs.record_count() < 1) {
    ok = rs.open_recordset(table, std::string(id) + "=0") && rs.add_record() &&
         rs.write_field(column, name) && rs.update_record();
  }
  rs.close_recordset();
  return ok;
}

}  // namespace

bool add_category(platform::Recordset& rs, const std::string& name) {
  return add_name(rs, common::schema::t_lanmu::table, "lmid", "lmmc", name);
}

bool add_industry(platform::Recordset& rs, const std::string& name) {
  return add_name(rs, common::schema::t_hangye::table, "hyid", "hymc", name);
}

}  // namespace manuscripts
