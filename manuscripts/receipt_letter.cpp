#include "manuscripts/receipt_letter.h"

#include "manuscripts/saved_files.h"
#include "platform/core/files.h"
#include "common/schema.h"
#include "platform/core/text.h"

namespace manuscripts {

namespace {

constexpr char crlf[] = "\r\n";

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Replaces the `bytes` GBK bytes that begin at the first `marker` by `with`; nothing when the marker
// is missing.
std::optional<std::string> fill_at(std::string_view text, std::string_view marker, int bytes,
                                   const std::string& with) {
  const int p = platform::find_text(text, marker, 1);
  if (p <= 0) return std::nullopt;
  const std::string old = platform::mid_text(text, p, bytes);
  return platform::replace_text(text, old, with, p, 1);
}

}  // namespace

std::optional<std::string> fill_receipt_template(std::string_view receipt_template,
                                                 std::string_view title, std::string_view number) {
  auto with_title = fill_at(receipt_template, "来稿", 8, "来稿“" + std::string(title) + "”");
  if (!with_title) return std::nullopt;
  return fill_at(*with_title, "编号", 10, "编号为“" + std::string(number) + "”,");
}

std::string signature_block(const OfficeIdentity& office) {
  return blanks(18) + office.name + crlf + blanks(18) + "电话：" + office.telephone + crlf +
         blanks(18) + "邮箱：" + office.email + crlf + blanks(18) + "网址：" + office.web_site + crlf;
}

std::optional<std::string> receipt_text(std::string_view receipt_template, const ReceiptFields& f,
                                        const OfficeIdentity& office) {
  const auto filled = fill_receipt_template(receipt_template, f.title, f.number);
  if (!filled) return std::nullopt;
  std::string text;
  for (const std::string& line :
       {f.email, f.first_author + "先生/女士：", blanks(2), blanks(4) + platform::trim_text(*filled),
        blanks(2), blanks(26) + "致", blanks(4) + "礼！", blanks(2)})
    text += line + crlf;
  return text + signature_block(office);
}

std::optional<OfficeIdentity> read_office_identity(platform::Recordset& rs) {
  namespace regist = common::schema::t_regist;
  OfficeIdentity office;
  const bool read = rs.open_recordset(regist::table, "t_id=?", {regist::office_identity_row});
  if (read) {
    office.name = rs.read_field("t_dw");
    office.telephone = rs.read_field("t_dh");
    office.email = rs.read_field("t_dzyj");
    office.web_site = rs.read_field("t_wz");
  }
  rs.close_recordset();
  if (!read) return std::nullopt;
  return office;
}

std::optional<std::string> read_receipt_template(platform::Recordset& rs) {
  const bool read = rs.open_table(common::schema::t_xjys::table);
  std::string text = read ? rs.read_field("sghz") : std::string();
  rs.close_recordset();
  if (!read) return std::nullopt;
  return text;
}

ReceiptOutcome write_receipt_letter(common::DatabasePair& database, const ReceiptFields& fields,
                                    std::string path) {
  // Read only is enough here; on the program's open connection this changes nothing. One that
  // cannot be opened fails the reads below, which write no letter.
  (void)common::open_database(database, common::mode_read_only);
  // A template or signature that could not be read is no empty one: no letter is written, and the
  // next save tries again.
  const auto receipt_template = read_receipt_template(database.recordset);
  const auto office = receipt_template ? read_office_identity(database.recordset) : std::nullopt;
  if (!office) return ReceiptOutcome::not_written;
  const auto text = receipt_text(*receipt_template, fields, *office);
  if (!text) return ReceiptOutcome::template_without_markers;
  if (path.empty()) path = saved_file_path(receipt_file_name(fields.number));
  const auto gbk = platform::to_gbk(*text);
  return gbk && platform::write_whole_file(path, *gbk) ? ReceiptOutcome::written
                                                       : ReceiptOutcome::not_written;
}

}  // namespace manuscripts
