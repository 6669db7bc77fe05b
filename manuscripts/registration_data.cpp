#include "manuscripts/registration_data.h"

#include "common/schema.h"
#include "platform/core/text.h"

namespace manuscripts {

namespace gjxx = common::schema::t_gjxx;

namespace {

// The author's details on the sheet, in the order the aids copy them: each aid copies the tail of
// this list that begins at the first column it takes.
struct Detail {
  const char* column;
  Cell at;
};
constexpr Detail author_details[] = {
    {"a_hangye", cells::industry},   {"a_danwei", cells::organisation}, {"a_lianxiren", cells::contact},
    {"a_youbian", cells::post_code}, {"a_dizhi", cells::address},       {"a_danwei2", cells::work_unit},
    {"a_dianhua", cells::telephone}, {"a_qq", cells::qq},               {"a_youxiang", cells::email},
};

// The author's rows of an industry, and of an industry and an organisation, oldest first.
constexpr char of_industry[] = "a_diyizuozhe=? and Trim(a_hangye)=? order by a_date";
constexpr char of_organisation[] = "a_diyizuozhe=? and Trim(a_hangye)=? and Trim(a_danwei)=? order by a_date";

// The details of the recordset's current row from `first_column` on, trimmed. Only a row that was
// found has details: an empty set must not wipe what the clerk typed.
AuthorDetails details_from(const platform::Recordset& rs, std::string_view first_column) {
  AuthorDetails details;
  if (!rs.has_current()) return details;
  bool copying = false;
  for (const Detail& d : author_details) {
    copying = copying || std::string_view(d.column) == first_column;
    // Stored values carry a trailing blank; copied back untrimmed they would grow with each save.
    if (copying) details.push_back({d.at, platform::trim_text(rs.read_field(d.column))});
  }
  return details;
}

// The names of a list table in ascending order; nothing when unreadable.
std::optional<std::vector<std::string>> read_list_names(platform::Recordset& rs, const char* table,
                                                        const char* column) {
  if (!rs.open_table_ordered(table, std::string(column) + " asc")) return std::nullopt;
  std::vector<std::string> names;
  for (int i = rs.record_count(); i > 0; --i) {
    names.push_back(rs.read_field(column));
    rs.next_record();
  }
  rs.close_recordset();
  return names;
}

}  // namespace

std::optional<std::vector<std::string>> read_category_names(platform::Recordset& rs) {
  return read_list_names(rs, common::schema::t_lanmu::table, "lmmc");
}

std::optional<std::vector<std::string>> read_industry_names(platform::Recordset& rs) {
  return read_list_names(rs, common::schema::t_hangye::table, "hymc");
}

std::optional<int> read_expert_count(platform::Recordset& rs) {
  std::optional<int> count;
  if (rs.open_table_ordered(common::schema::t_zhuanjia::table, "p_bianhao asc")) count = rs.record_count();
  rs.close_recordset();
  return count;
}

std::optional<NumberingParameters> read_numbering_parameters(platform::Recordset& rs) {
  namespace regist = common::schema::t_regist;
  const bool read = rs.open_recordset(regist::table, "t_id=?", {regist::journal_parameter_row});
  // journal_parameters, by position; a missing row gives the defaults.
  const std::string parameters = read ? rs.read_field(4) : std::string();
  rs.close_recordset();
  if (!read) return std::nullopt;
  return numbering_parameters(parameters);
}

std::optional<bool> number_on_file(platform::Recordset& rs, const std::string& number) {
  if (!rs.open_recordset(gjxx::table, "a_bianhao=?", {number})) return std::nullopt;
  const bool found = rs.record_count() > 0;
  rs.close_recordset();
  return found;
}

AuthorLookup look_up_author(platform::Recordset& rs, const std::string& author, const std::string& title) {
  AuthorLookup lookup;
  if (!rs.open_recordset(gjxx::table, "a_diyizuozhe=? and a_biaoti=?", {author, platform::trim_text(title)})) {
    lookup.outcome = AuthorLookup::Outcome::check_failed;
  } else if (rs.record_count() > 0) {
    lookup.outcome = AuthorLookup::Outcome::registered;
  } else if (!rs.open_recordset(gjxx::table, "a_diyizuozhe=? order by a_date", {author})) {
    lookup.outcome = AuthorLookup::Outcome::history_failed;
  } else {
    lookup.outcome = AuthorLookup::Outcome::looked_up;
    if (rs.record_count() == 1) lookup.details = details_from(rs, "a_hangye");
  }
  rs.close_recordset();
  return lookup;
}

std::optional<IndustryLookup> look_up_industry(platform::Recordset& rs, const std::string& author,
                                               const std::string& industry) {
  if (!rs.open_recordset(gjxx::table, of_industry, {author, platform::trim_text(industry)})) return std::nullopt;
  IndustryLookup lookup;
  lookup.rows = rs.record_count();
  if (lookup.rows == 1) {
    lookup.details = details_from(rs, "a_danwei");
  } else {
    for (int i = lookup.rows; i > 0; --i) {
      lookup.organisations.push_back(platform::trim_text(rs.read_field("a_danwei")));
      rs.next_record();
    }
  }
  rs.close_recordset();
  return lookup;
}

std::optional<OrganisationLookup> look_up_organisation(platform::Recordset& rs, const std::string& author,
                                                       const std::string& industry,
                                                       const std::string& organisation,
                                                       std::string_view first_column) {
  const bool read = rs.open_recordset(gjxx::table, of_organisation,
                                      {author, platform::trim_text(industry), platform::trim_text(organisation)});
  std::optional<OrganisationLookup> lookup;
  if (read) lookup = OrganisationLookup{rs.record_count(), details_from(rs, first_column)};
  rs.close_recordset();
  return lookup;
}

}  // namespace manuscripts
