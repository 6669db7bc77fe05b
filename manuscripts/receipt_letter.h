#pragma once
// The receipt letter ("收稿回执") that the first save of a manuscript number writes to the first
// author: the pending letter tmp\sghz<number>.txt, made from the receipt template of t_xjys, the
// sheet's title and number, and the office's signature block.
#include <optional>
#include <string>
#include <string_view>

#include "common/database.h"

namespace manuscripts {

inline constexpr char receipt_without_markers_message[] =
    "收稿回执模板中缺少“来稿”或“编号”，回执信件没有生成！\r\n请在“设置信件格式”中修改模板。";
inline constexpr char receipt_not_written_message[] = "回执信件写入失败！";

// The office identity fields that sign a letter (t_regist row "zcdw"); empty when the row is missing.
struct OfficeIdentity {
  std::string name;       // t_dw
  std::string telephone;  // t_dh
  std::string email;      // t_dzyj
  std::string web_site;   // t_wz
};

// What the receipt takes from the sheet: cells (0,1), (1,1), (2,1) and (5,5).
struct ReceiptFields {
  std::string number;
  std::string title;
  std::string first_author;
  std::string email;
};

// The template with the title put between the quotes after its first "来稿" and the number between
// those after its first "编号" (followed by an ASCII comma). Nothing when the template lacks either
// marker: a letter with an unfilled template must not go out.
[[nodiscard]] std::optional<std::string> fill_receipt_template(std::string_view receipt_template,
                                                 std::string_view title, std::string_view number);

// Lines 9 to 12 of the letter, each ended by CR LF.
std::string signature_block(const OfficeIdentity& office);

// The whole letter (UTF-8, CR LF line ends, the last line ended too); nothing when the template
// lacks its markers.
[[nodiscard]] std::optional<std::string> receipt_text(std::string_view receipt_template, const ReceiptFields& fields,
                                        const OfficeIdentity& office);

// The office identity (empty values when the "zcdw" row is missing) and the receipt template;
// nothing when the database could not be read.
[[nodiscard]] std::optional<OfficeIdentity> read_office_identity(platform::Recordset& recordset);
[[nodiscard]] std::optional<std::string> read_receipt_template(platform::Recordset& recordset);

enum class ReceiptOutcome { written, template_without_markers, not_written };

// Reads the template and the office identity through the program's pair and writes the letter in
// GBK to `path`, whole or not at all; by default to its place, tmp\sghz<number>.txt. A read that
// fails writes nothing (not_written).
[[nodiscard]] ReceiptOutcome write_receipt_letter(common::DatabasePair& database, const ReceiptFields& fields,
                                    std::string path = {});

}  // namespace manuscripts
