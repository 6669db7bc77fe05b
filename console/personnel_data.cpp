#include "console/personnel_data.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "common/schema.h"
#include "platform/db/database.h"
#include "platform/core/text.h"

namespace console {

namespace experts = common::schema::t_zhuanjia;
namespace manuscripts = common::schema::t_gjxx;

const std::array<const char*, person_rows> person_labels = {
    "姓名", "性别", "生日", "行业", "专业", "邮编", "地址", "单位", "职务", "职称", "电话", "QQ", "邮箱", "备注"};

namespace {

// Where an author's record comes from: the manuscript column for each grid row, or none.
constexpr std::array<int, person_rows> author_columns = {
    manuscripts::a_lianxiren, -1, -1, manuscripts::a_hangye, -1, manuscripts::a_youbian,
    manuscripts::a_dizhi, manuscripts::a_danwei2, -1, -1, manuscripts::a_dianhua, manuscripts::a_qq,
    manuscripts::a_youxiang, manuscripts::a_beizhu};

struct ListColumns {
  const char* table;
  const char* const* names;  // the table's column names
  int name, unit, id;
};
ListColumns list_columns(PersonKind kind) {
  if (kind == PersonKind::experts)
    return {experts::table, experts::columns, experts::p_xingming, experts::p_danwei, experts::p_bianhao};
  return {manuscripts::table, manuscripts::columns, manuscripts::a_lianxiren, manuscripts::a_danwei2,
          manuscripts::a_id};
}

bool open_expert(platform::Recordset& rs, long long id) {
  return rs.open_recordset(experts::table, "p_bianhao=?", {platform::Value(id)});
}

}  // namespace

std::optional<std::vector<ListedPerson>> read_person_list(platform::Recordset& rs, PersonKind kind) {
  const ListColumns c = list_columns(kind);
  // Each stored (name, unit) pair once with its lowest id, grouped in the order of an index that
  // holds the pair where there is one: far fewer rows than the table's, and nothing sorted. Pairs
  // that differ only in the spaces around the name or unit are one person: they are merged here,
  // keeping the lowest id, and listed by it (that of the person's first row in stored order).
  if (!rs.open_table(c.table, {.columns = {c.names[c.name], c.names[c.unit], c.names[c.id]},
                               .distinct = true,
                               .lowest = c.names[c.id]}))
    return std::nullopt;
  struct First {
    long long id;
    std::size_t name_size;  // the name is the key's first part
  };
  std::unordered_map<std::string, First> firsts;
  firsts.reserve(static_cast<std::size_t>(rs.record_count()));
  std::string key;
  for (int n = rs.record_count(); n > 0; --n) {
    const std::string_view trimmed_name = platform::trimmed_view(rs.field_view(c.name));
    if (!trimmed_name.empty()) {
      const auto read_id = rs.read_integer_field(c.id);
      if (!read_id) return std::nullopt;  // a row without its number is a failed read, not a person
      const long long id = *read_id;
      // A NUL cannot occur in a stored text, so it keeps "a;b"+"c" apart from "a"+"b;c".
      key.assign(trimmed_name);
      key += '\0';
      key += platform::trimmed_view(rs.field_view(c.unit));
      auto [it, added] = firsts.try_emplace(key, First{id, trimmed_name.size()});
      if (!added && id < it->second.id) it->second.id = id;
    }
    rs.next_record();
  }
  rs.close_recordset();
  std::vector<ListedPerson> list;
  list.reserve(firsts.size());
  for (const auto& [k, first] : firsts) list.push_back({k.substr(0, first.name_size), first.id});
  std::sort(list.begin(), list.end(), [](const ListedPerson& a, const ListedPerson& b) { return a.id < b.id; });
  return list;
}

bool read_person(platform::Recordset& rs, PersonKind kind, long long id, PersonCells& cells, bool& found) {
  cells = {};
  found = false;
  const bool opened = kind == PersonKind::experts
                          ? open_expert(rs, id)
                          : rs.open_recordset(manuscripts::table, "a_id=?", {platform::Value(id)});
  if (!opened) return false;
  found = rs.record_count() > 0;
  for (int r = 0; found && r < person_rows; ++r) {
    const int field = kind == PersonKind::experts ? r + 1 : author_columns[r];
    if (field >= 0) cells[r] = rs.read_field(field);
  }
  rs.close_recordset();
  return true;
}

StoreOutcome store_expert(platform::Recordset& rs, std::optional<long long> id, const PersonCells& cells) {
  if (!open_expert(rs, id.value_or(0))) return StoreOutcome::failed;
  if (id && rs.record_count() < 1) {
    rs.close_recordset();
    return StoreOutcome::not_found;
  }
  bool ok = id || rs.add_record();
  for (int r = 0; ok && r < person_rows; ++r) ok = rs.write_field(r + 1, cells[r]);
  ok = ok && rs.update_record();
  rs.close_recordset();
  return ok ? StoreOutcome::stored : StoreOutcome::failed;
}

StoreOutcome delete_expert(platform::Recordset& rs, long long id) {
  if (!open_expert(rs, id)) return StoreOutcome::failed;
  StoreOutcome outcome = StoreOutcome::not_found;
  if (rs.record_count() > 0) outcome = rs.delete_records(1) ? StoreOutcome::stored : StoreOutcome::failed;
  rs.close_recordset();
  return outcome;
}

}  // namespace console
