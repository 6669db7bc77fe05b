#include "legacy_import/import_run.h"

#include <chrono>
#include <deque>
#include <optional>

#include "common/schema.h"
#include "legacy_import/old_records.h"
#include "platform/core/encrypted_file.h"
#include "platform/core/files.h"
#include "platform/core/passwords.h"
#include "platform/core/raw_files.h"
#include "platform/core/text.h"

namespace legacy_import {
namespace {

namespace regist = common::schema::t_regist;
namespace czz = common::schema::t_caozuozhe;
namespace gj = common::schema::t_gjxx;
namespace fy = common::schema::t_fyjl;
namespace kq = common::schema::t_kqlmlb;

// A write transaction is committed after this many rows or this long, whichever comes first: no
// flush to disk per row, and no lock held long enough to make another program give up waiting.
constexpr int kBatchRows = 5000;
constexpr auto kBatchTime = std::chrono::milliseconds(1000);

const char* pattern_of(DataKind kind) {
  switch (kind) {
    case DataKind::manuscripts: return "2???.rec";
    case DataKind::contents: return "*ml.rec";
    case DataKind::income: return "2???sr.rec";
    case DataKind::expenses: return "2???zc.rec";
  }
  return "";
}

const char* listing_caption(DataKind kind) {
  switch (kind) {
    case DataKind::manuscripts: return "导入稿件记录 ……";
    case DataKind::contents: return "导入目录记录 ……";
    case DataKind::income: return "导入收入记录 ……";
    case DataKind::expenses: return "导入支出记录 ……";
  }
  return "";
}

// Every path of the import lies under the old folder, which the operator chose on this machine: a
// "\" in it is part of a name, never a separator of the office's Windows machines.
platform::NativePath local(const std::string& path) { return {path}; }

std::optional<std::string> find_ignoring_case(const std::string& path) {
  auto found = platform::find_path_ignoring_case(local(path));
  if (!found) return std::nullopt;
  return std::move(found->path);
}

std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Importer {
 public:
  Importer(common::DatabasePair& pair, std::string old_folder, ImportDisplay& display)
      : pair_(pair), old_folder_(std::move(old_folder)), display_(display), transaction_(pair.connection) {}

  bool import_journal_parameters();
  bool import_mail_server();
  bool import_operators();
  bool import_name_list(const char* caption, const char* label, const char* file, const char* table,
                        const char* column);
  bool import_manuscript_files(const std::vector<std::string>& files);
  bool import_contents_files(const std::vector<std::string>& files);
  bool import_fee_files(const std::vector<std::string>& files, DataKind kind);

  void caption(const std::string& text, bool per_row = false) {
    caption_ = text;
    display_.set_caption(text, per_row);
  }
  bool finish() { return commit(); }

  ImportResult result;

 private:
  platform::Recordset& rs() { return pair_.recordset; }
  StepCounts& step(const char* label) {
    result.steps.push_back({label});
    return result.steps.back();
  }
  // The old file at `relative` ("sy/fy.sy"), found whatever the letter case of its components.
  std::optional<std::string> old_file(const std::string& relative) const {
    return find_ignoring_case(old_folder_ + relative);
  }
  // A file that is there but cannot be read contributes no line; the run goes on without it and
  // the closing message names it, so that a run that missed data never reads as complete.
  std::optional<std::vector<std::string>> read_lines(const std::string& path) {
    auto lines = platform::read_raw_lines(local(path));
    if (!lines) result.unreadable.push_back(path);
    return lines;
  }
  std::optional<std::vector<std::string>> old_lines(const std::string& relative) {
    const auto path = old_file(relative);
    return path ? read_lines(*path) : std::nullopt;
  }

  // ---- writing: every call returns false once a write has failed (the run then stops) ----------
  bool fail(const std::string& error) {
    transaction_.rollback();
    rs().close_recordset();
    result.outcome = ImportResult::Outcome::write_failed;
    result.failed_caption = caption_;
    result.error = error;
    return false;
  }
  bool begin() {
    if (transaction_.active()) return true;
    if (!transaction_.begin()) return fail(pair_.connection.last_error());
    batch_rows_ = 0;
    batch_start_ = std::chrono::steady_clock::now();
    return true;
  }
  bool commit() {
    if (!transaction_.active()) return true;
    if (!transaction_.commit()) return fail(pair_.connection.last_error());
    return true;
  }
  // Opens the rows of `table` that `condition` selects, inside the write transaction.
  bool open(const char* table, const char* condition, platform::Values values) {
    if (!begin()) return false;
    if (!rs().open_recordset(table, condition, std::move(values))) return fail(rs().last_error());
    return true;
  }
  // A keyed row: the first row of the open set, or a new one. True in `added` when it is new.
  bool keyed_row(bool& added) {
    added = rs().record_count() < 1;
    if (added && !rs().add_record()) return fail(rs().last_error());
    return true;
  }
  // The settings row `id` of t_regist, made when it is missing.
  bool settings_row(const char* id, bool& added) {
    if (!open(regist::table, "t_id=?", {id}) || !keyed_row(added)) return false;
    return !added || write(regist::t_id, id);
  }
  // A new row for a key that must stay unique: when the key is on file already, the row there is
  // left alone and the line counted as skipped (`is_new` false).
  bool new_row(const char* table, const char* condition, const std::string& key, StepCounts& counts,
               bool& is_new) {
    if (!open(table, condition, {key})) return false;
    is_new = rs().record_count() < 1;
    if (!is_new) {
      ++counts.skipped;
      return done_with_set();
    }
    if (!rs().add_record()) return fail(rs().last_error());
    return true;
  }
  bool write(const platform::Field& field, const std::string& text) {
    if (!rs().write_field(field, text)) return fail(rs().last_error());
    return true;
  }
  // Stores the current row, closes the set and commits when the batch is full.
  bool store() {
    if (!rs().update_record()) return fail(rs().last_error());
    return done_with_set();
  }
  bool done_with_set() {
    rs().close_recordset();
    if (++batch_rows_ >= kBatchRows || std::chrono::steady_clock::now() - batch_start_ >= kBatchTime)
      return commit();
    return true;
  }
  void count(StepCounts& counts, bool added) { ++(added ? counts.added : counts.updated); }

  common::DatabasePair& pair_;
  std::string old_folder_;
  ImportDisplay& display_;
  std::string caption_;
  // A run that stops anywhere (an exception included) leaves no batch open.
  platform::WriteTransaction transaction_;
  int batch_rows_ = 0;
  std::chrono::steady_clock::time_point batch_start_;
};

// ---- settings, operators and lists -------------------------------------------------------------------

bool Importer::import_journal_parameters() {
  caption("导入期刊参数……");
  StepCounts& counts = step("期刊参数");
  const auto lines = old_lines("sy/fy.sy");
  if (!lines) return true;
  if (lines->size() < 4) {
    ++counts.skipped;
    return true;
  }
  bool added;
  if (!settings_row(regist::journal_parameter_row, added)) return false;
  // Publication days, review days and the numbering stay as the office set them.
  const auto parameters = imported_journal_parameters(*lines, added ? "" : rs().read_field(regist::t_dh));
  if (!write(regist::t_dh, *parameters) || !store()) return false;
  count(counts, added);
  return commit();
}

bool Importer::import_mail_server() {
  caption("导入服务器参数……");
  StepCounts& counts = step("服务器参数");
  const auto path = old_file("sy/fwq.sy");
  if (!path) return true;
  // The file opens only with this machine's number; the key is built here and kept nowhere.
  const auto number = platform::machine_number();
  const auto plain = number ? platform::open_encrypted_file(local(*path), platform::to_text(
                                                                       static_cast<long long>(*number)))
                            : std::nullopt;
  const auto lines = plain ? platform::split_raw_lines(*plain) : std::vector<std::string>{};
  const auto parts = lines.empty() ? std::nullopt : mail_server_parts(lines.front());
  if (!parts) {
    ++counts.skipped;
    return true;
  }
  bool added;
  if (!settings_row(regist::mail_server_row, added)) return false;
  for (int k = 1; k <= 5; ++k)
    if (!write(k, (*parts)[std::size_t(k - 1)])) return false;
  if (!store()) return false;
  count(counts, added);
  return commit();
}

bool Importer::import_operators() {
  caption("导入操作者授权文件……");
  StepCounts& counts = step("操作者");
  const auto lines = old_lines("sy/user.sy");
  if (!lines) return true;
  for (const std::string& line : *lines) {
    if (platform::trim_text(line).empty()) continue;
    const auto op = parse_operator_line(line);
    if (!op) {
      ++counts.skipped;
      continue;
    }
    // A known name keeps its rights and password.
    bool is_new;
    if (!new_row(czz::table, "t_xingming=?", op->name, counts, is_new)) return false;
    if (!is_new) continue;
    const std::string hash = platform::hash_password(op->password);
    if (hash.empty()) return fail("the password could not be hashed");
    if (!write(czz::t_xingming, op->name) || !write(czz::t_quanxian, op->rights) ||
        !write(czz::t_kouling, hash) || !store())
      return false;
    ++counts.added;
  }
  return commit();
}

bool Importer::import_name_list(const char* caption_text, const char* label, const char* file,
                                const char* table, const char* column) {
  caption(caption_text);
  StepCounts& counts = step(label);
  const auto lines = old_lines(file);
  if (!lines) return true;
  const std::string condition = std::string(column) + "=?";
  for (const std::string& line : *lines) {
    const std::string name = name_of_line(line);
    if (name.empty()) continue;
    bool is_new;
    if (!new_row(table, condition.c_str(), name, counts, is_new)) return false;
    if (!is_new) continue;
    if (!write(1, name) || !store()) return false;
    ++counts.added;
  }
  return commit();
}

// ---- manuscripts -------------------------------------------------------------------------------------------

bool Importer::import_manuscript_files(const std::vector<std::string>& files) {
  StepCounts& counts = step("稿件记录");
  for (std::size_t i = 0; i < files.size(); ++i) {
    display_.select_file(int(i));
    // The whole file is laid out before its first row is written.
    std::deque<ManuscriptRow> rows;
    display_.set_bar_maximum(platform::file_size(local(files[i])).value_or(0));
    display_.set_bar_position(0);
    platform::RawLineReader reader(local(files[i]));
    if (!reader.is_open()) result.unreadable.push_back(files[i]);
    while (reader.is_open() && !reader.at_end()) {
      const std::string line = reader.read_line();
      if (!platform::trim_text(line).empty()) rows.push_back(lay_out_manuscript(line));
      display_.set_bar_position(reader.position());
    }
    display_.set_bar_maximum(std::int64_t(rows.size()));
    display_.set_bar_position(0);
    display_.show_bar(true);
    for (std::size_t m = 0; m < rows.size(); ++m) {
      const std::string& number = rows[m][0];
      caption("导入稿件记录 " + number, true);
      if (!is_manuscript_number(number)) {
        ++counts.skipped;
      } else {
        // A number on file, registered here or imported before, is never touched.
        bool is_new;
        if (!new_row(gj::table, "a_bianhao=?", number, counts, is_new)) return false;
        if (is_new) {
          for (const FieldValue& f : new_manuscript_fields(rows[m]))
            if (!write(f.position, f.text)) return false;
          if (!store()) return false;
          ++counts.added;
        }
      }
      display_.set_bar_position(std::int64_t(m + 1));
    }
    if (!commit()) return false;
  }
  return true;
}

// ---- issue contents --------------------------------------------------------------------------------------------

bool Importer::import_contents_files(const std::vector<std::string>& files) {
  StepCounts& articles = step("目录记录");
  StepCounts& issues = step("期刊目录");
  display_.set_bar_maximum(std::int64_t(files.size()));
  display_.set_bar_position(0);
  display_.show_bar(true);
  for (std::size_t i = 0; i < files.size(); ++i) {
    display_.select_file(int(i));
    const std::string name = file_name_of(files[i]);
    const auto issue_code = issue_code_of_contents_file(name);
    const std::vector<std::string> numbers =
        contents_numbers(read_lines(files[i]).value_or(std::vector<std::string>{}));
    const std::string folder = files[i].substr(0, files[i].size() - name.size());
    const auto companion = find_ignoring_case(folder + companion_name(name));
    const auto companion_lines = companion ? read_lines(*companion) : std::nullopt;
    if (!issue_code || !companion_lines) {
      ++issues.skipped;  // no issue to name, or nothing to place its numbers: nothing is written
    } else {
      const IssueContents contents = read_issue_contents(*companion_lines);
      for (const IssueArticle& article : contents.articles) {
        if (article.n > int(numbers.size())) {
          ++articles.skipped;  // more articles than numbers
          continue;
        }
        if (!open(gj::table, "a_bianhao=?", {numbers[std::size_t(article.n - 1)]})) return false;
        if (rs().record_count() < 1) {
          ++articles.skipped;
          if (!done_with_set()) return false;
          continue;
        }
        // An article above every heading keeps its category.
        if (article.heading && !write(gj::a_leibie, *article.heading)) return false;
        if (!write(gj::a_zhuangtai, common::schema::status_published + *issue_code) ||
            !write(gj::a_beizhu, order_text(article.n)) || !store())
          return false;
        ++articles.updated;
      }
      if (!open(kq::table, "kqbh=?", {*issue_code})) return false;
      bool added;
      if (!keyed_row(added)) return false;
      if (added && !write(kq::kqbh, *issue_code)) return false;
      if (!write(kq::kqlm, platform::join_text(contents.headings, ";")) || !store()) return false;
      count(issues, added);
    }
    display_.set_bar_position(std::int64_t(i + 1));
  }
  return commit();
}

// ---- fees -------------------------------------------------------------------------------------------------------

bool Importer::import_fee_files(const std::vector<std::string>& files, DataKind kind) {
  const bool expenses = kind == DataKind::expenses;
  const std::string direction = expenses ? "支出" : "收入";
  StepCounts& counts = step(expenses ? "支出记录" : "收入记录");
  display_.set_bar_maximum(std::int64_t(files.size()));
  display_.set_bar_position(0);
  display_.show_bar(true);
  caption("统计" + direction + "记录数量 ……");
  std::vector<std::string> gathered;
  for (std::size_t i = 0; i < files.size(); ++i) {
    display_.select_file(int(i));
    for (const std::string& line : read_lines(files[i]).value_or(std::vector<std::string>{})) {
      std::string trimmed = platform::trim_text(line);
      if (!trimmed.empty()) gathered.push_back(std::move(trimmed));
    }
    display_.set_bar_position(std::int64_t(i + 1));
  }
  caption("导入" + direction + "记录 ……");
  display_.set_bar_maximum(std::int64_t(gathered.size()));
  for (std::size_t k = 0; k < gathered.size(); ++k) {
    const OldFee fee = parse_fee_line(gathered[k]);
    if (!is_whole_fee_line(fee)) {
      ++counts.skipped;
    } else {
      // One row per manuscript, direction and fee kind: fees of other kinds, the fee program's
      // included, stay as they are.
      if (!open(fy::table, "gjbh=? and shouzhi=? and fylb=?", {fee.number, direction, fee.kind}))
        return false;
      bool added;
      if (!keyed_row(added)) return false;
      if (!write(fy::shouzhi, direction) || !write(fy::riqi, fee.date) || !write(fy::gjbh, fee.number) ||
          !write(fy::zz, fee.author) || !write(fy::fylb, fee.kind) || !write(fy::sl, fee.amount))
        return false;
      if (expenses && !write(fy::jbr, fee.handler)) return false;
      if (!store()) return false;
      count(counts, added);
    }
    display_.set_bar_position(std::int64_t(k + 1));
  }
  return commit();
}

}  // namespace

std::vector<std::string> list_data_files(const std::string& old_folder, DataKind kind) {
  std::vector<std::string> paths;
  const auto dat = find_ignoring_case(old_folder + "dat");
  if (!dat || !platform::is_directory(local(*dat))) return paths;
  for (const std::string& name : platform::find_files(local(*dat + "/" + pattern_of(kind))))
    paths.push_back(*dat + "/" + name);
  return paths;
}

ImportResult run_import(common::DatabasePair& pair, const std::string& old_folder, ImportDisplay& display) {
  Importer importer(pair, old_folder, display);
  ImportResult& result = importer.result;
  if (!common::open_database(pair, common::mode_read_write)) {
    result.outcome = ImportResult::Outcome::not_connected;
    result.error = pair.connection.last_error();
    common::close_database(pair);
    return result;
  }
  display.show_status(true);
  bool ok = importer.import_journal_parameters() && importer.import_mail_server() &&
            importer.import_operators() &&
            importer.import_name_list("导入行业类别索引……", "行业类别", "sy/hylb.sy", "t_hangye", "hymc") &&
            importer.import_name_list("导入期刊栏目索引……", "期刊栏目", "sy/gjlb.sy", "t_lanmu", "lmmc");
  if (ok) {
    display.set_bar_position(0);
    display.show_bar(true);
  }
  for (DataKind kind : {DataKind::manuscripts, DataKind::contents, DataKind::income, DataKind::expenses}) {
    if (!ok) break;
    display.list_files({});
    importer.caption(listing_caption(kind));
    const std::vector<std::string> files = list_data_files(old_folder, kind);
    display.list_files(files);
    switch (kind) {
      case DataKind::manuscripts: ok = importer.import_manuscript_files(files); break;
      case DataKind::contents: ok = importer.import_contents_files(files); break;
      default: ok = importer.import_fee_files(files, kind); break;
    }
    if (kind != DataKind::manuscripts) {
      display.show_bar(false);
      display.set_bar_position(0);
    }
  }
  if (ok) ok = importer.finish();
  common::close_database(pair);
  display.show_bar(false);
  display.set_bar_position(0);
  display.show_status(false);
  return result;
}

std::string completion_text(const ImportResult& result) {
  std::string text = "旧版记录处理完毕！";
  for (const StepCounts& s : result.steps)
    text += "\r\n" + s.label + "：新增 " + std::to_string(s.added) + " 条，更新 " +
            std::to_string(s.updated) + " 条，跳过 " + std::to_string(s.skipped) + " 条";
  // A whole folder copied without read permission would make a box taller than the screen.
  constexpr std::size_t kNamed = 10;
  for (std::size_t i = 0; i < result.unreadable.size() && i < kNamed; ++i)
    text += "\r\n无法读取：" + result.unreadable[i];
  if (result.unreadable.size() > kNamed)
    text += "\r\n无法读取的文件共 " + std::to_string(result.unreadable.size()) + " 个";
  return text;
}

}  // namespace legacy_import
