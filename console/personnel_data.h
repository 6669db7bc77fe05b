#pragma once
// The personnel window's work on the database: the list of experts (t_zhuanjia) or of authors
// (the contact persons of t_gjxx), one record of either, and storing and deleting experts.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Recordset;
}

namespace console {

enum class PersonKind { experts, authors };

inline constexpr int person_rows = 14;
// Labels of the record grid; row r holds position r + 1 of t_zhuanjia.
extern const std::array<const char*, person_rows> person_labels;
inline constexpr int person_sex_row = 1;
using PersonCells = std::array<std::string, person_rows>;

struct ListedPerson {
  std::string name;
  long long id = 0;  // p_bianhao or a_id of the person's first row
};
// Each (name, unit) pair once, trimmed, in stored order, with the id of its first row; rows without
// a name are left out. Nothing when the table cannot be read.
[[nodiscard]] std::optional<std::vector<ListedPerson>> read_person_list(platform::Recordset& recordset, PersonKind kind);

// The record of row `id`: an expert's fourteen fields, or an author's fields of the manuscript row
// (the rows an author lacks stay empty). `found` is false when no such row exists; the result false
// when the table cannot be read.
[[nodiscard]] bool read_person(platform::Recordset& recordset, PersonKind kind, long long id, PersonCells& cells,
                               bool& found);

enum class StoreOutcome { stored, not_found, failed };
// A new expert (no id) or the expert of row `id`, positions 1 to 14 from the cells.
[[nodiscard]] StoreOutcome store_expert(platform::Recordset& recordset, std::optional<long long> id,
                                        const PersonCells& cells);
[[nodiscard]] StoreOutcome delete_expert(platform::Recordset& recordset, long long id);

}  // namespace console
