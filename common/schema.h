#pragma once
// The tables of the office database and the stored order of their columns. Many columns are
// addressed by position, so the positions here are binding: data/schema.sql defines the same
// tables in the same order, and a test holds the two together.
#include <iterator>
#include <span>

namespace common::schema {

// Column kinds as the database layer stores them.
enum class Kind { auto_id, text, long_text, integer, date, date_time };

// ---- texts stored in the tables ----------------------------------------------------------------
// Operators' rights (t_caozuozhe.t_quanxian, t_syjl.r_sf).
inline constexpr char rights_administrator[] = "管理员";
inline constexpr char rights_clerk[] = "建档员";
inline constexpr char rights_reader[] = "查阅员";
// Manuscript states written inside the system (t_gjxx.a_zhuangtai); the published state is followed
// by the issue code.
inline constexpr char status_pending[] = "待审";
inline constexpr char status_in_review[] = "审处中";
inline constexpr char status_published[] = "已刊登于";
// How a sent letter went out (t_fxjl.reply_method).
inline constexpr char method_email[] = "电子邮件";
inline constexpr char method_post[] = "邮递信件";

// ---- tables ------------------------------------------------------------------------------------

// Settings, one row per t_id.
namespace t_regist {
inline constexpr char table[] = "t_regist";
enum Column : int { t_id, t_dw, t_yb, t_txdz, t_dh, t_dzyj, t_wz, t_gly, t_dlkl, t_qq, t_sn };
inline constexpr const char* columns[] = {"t_id", "t_dw", "t_yb", "t_txdz", "t_dh", "t_dzyj",
                                          "t_wz", "t_gly", "t_dlkl", "t_qq", "t_sn"};
inline constexpr Kind kinds[] = {Kind::text, Kind::text, Kind::text, Kind::text,
                                 Kind::text, Kind::text, Kind::text, Kind::text,
                                 Kind::text, Kind::text, Kind::text};
// The three rows and their ids.
inline constexpr char office_identity_row[] = "zcdw";
inline constexpr char journal_parameter_row[] = "qkcs";
inline constexpr char mail_server_row[] = "fwqsz";
}  // namespace t_regist

// Operators.
namespace t_caozuozhe {
inline constexpr char table[] = "t_caozuozhe";
enum Column : int { t_bianhao, t_xingming, t_zhiwei, t_quanxian, t_kouling, t_zhuangtai };
inline constexpr const char* columns[] = {"t_bianhao",  "t_xingming", "t_zhiwei",
                                          "t_quanxian", "t_kouling",  "t_zhuangtai"};
inline constexpr Kind kinds[] = {Kind::auto_id, Kind::text, Kind::text,
                                 Kind::text,    Kind::text, Kind::text};
}  // namespace t_caozuozhe

// Usage log.
namespace t_syjl {
inline constexpr char table[] = "t_syjl";
enum Column : int { r_id, r_sj, r_czz, r_sf, r_cz };
inline constexpr const char* columns[] = {"r_id", "r_sj", "r_czz", "r_sf", "r_cz"};
inline constexpr Kind kinds[] = {Kind::auto_id, Kind::date_time, Kind::text, Kind::text, Kind::text};
}  // namespace t_syjl

// Experts.
namespace t_zhuanjia {
inline constexpr char table[] = "t_zhuanjia";
enum Column : int {
  p_bianhao, p_xingming, p_xingbie, p_shengri, p_hangye, p_zhuanye, p_youbian, p_dizhi,
  p_danwei, p_zhiwu, p_zhicheng, p_dianhua, p_qq, p_youxiang, p_beizhu
};
inline constexpr const char* columns[] = {
    "p_bianhao", "p_xingming", "p_xingbie", "p_shengri",  "p_hangye",
    "p_zhuanye", "p_youbian",  "p_dizhi",   "p_danwei",   "p_zhiwu",
    "p_zhicheng", "p_dianhua", "p_qq",      "p_youxiang", "p_beizhu"};
inline constexpr Kind kinds[] = {Kind::auto_id, Kind::text, Kind::text, Kind::text, Kind::text,
                                 Kind::text,    Kind::text, Kind::text, Kind::text, Kind::text,
                                 Kind::text,    Kind::text, Kind::text, Kind::text, Kind::text};
}  // namespace t_zhuanjia

// Manuscripts.
namespace t_gjxx {
inline constexpr char table[] = "t_gjxx";
enum Column : int {
  a_id, a_bianhao, a_riqi, a_yeshu, a_leibie, a_biaoti, a_jijin, a_diyizuozhe, a_hangye,
  a_danwei, a_lianxiren, a_youbian, a_dizhi, a_danwei2, a_dianhua, a_qq, a_youxiang,
  a_hezuozhe, a_tushu, a_zhuangtai, a_beizhu, a_jiluren, a_xiudingren, a_xiudingriqi, a_zzdm,
  a_date
};
inline constexpr const char* columns[] = {
    "a_id",       "a_bianhao",  "a_riqi",      "a_yeshu",    "a_leibie",     "a_biaoti",
    "a_jijin",    "a_diyizuozhe", "a_hangye",  "a_danwei",   "a_lianxiren",  "a_youbian",
    "a_dizhi",    "a_danwei2",  "a_dianhua",   "a_qq",       "a_youxiang",   "a_hezuozhe",
    "a_tushu",    "a_zhuangtai", "a_beizhu",   "a_jiluren",  "a_xiudingren", "a_xiudingriqi",
    "a_zzdm",     "a_date"};
inline constexpr Kind kinds[] = {
    Kind::auto_id, Kind::text, Kind::date,    Kind::text, Kind::text, Kind::text, Kind::text,
    Kind::text,    Kind::text, Kind::text,    Kind::text, Kind::text, Kind::text, Kind::text,
    Kind::text,    Kind::text, Kind::text,    Kind::text, Kind::integer, Kind::text, Kind::text,
    Kind::text,    Kind::text, Kind::date,    Kind::text, Kind::date_time};
}  // namespace t_gjxx

// Journal columns (manuscript categories).
namespace t_lanmu {
inline constexpr char table[] = "t_lanmu";
enum Column : int { lmid, lmmc };
inline constexpr const char* columns[] = {"lmid", "lmmc"};
inline constexpr Kind kinds[] = {Kind::auto_id, Kind::text};
}  // namespace t_lanmu

// Authors' industries.
namespace t_hangye {
inline constexpr char table[] = "t_hangye";
enum Column : int { hyid, hymc };
inline constexpr const char* columns[] = {"hyid", "hymc"};
inline constexpr Kind kinds[] = {Kind::auto_id, Kind::text};
}  // namespace t_hangye

// Letter templates: one row; the position is the index of the kind in the template window's list.
namespace t_xjys {
inline constexpr char table[] = "t_xjys";
enum Column : int { sghz, qstz, xgtz, lytz, fbtz, tgtz };
inline constexpr const char* columns[] = {"sghz", "qstz", "xgtz", "lytz", "fbtz", "tgtz"};
inline constexpr Kind kinds[] = {Kind::long_text, Kind::long_text, Kind::long_text,
                                 Kind::long_text, Kind::long_text, Kind::long_text};
}  // namespace t_xjys

// Fee records.
namespace t_fyjl {
inline constexpr char table[] = "t_fyjl";
enum Column : int { fyid, shouzhi, riqi, gjbh, dw, zz, fylb, sl, jbr, bz };
inline constexpr const char* columns[] = {"fyid", "shouzhi", "riqi", "gjbh", "dw",
                                          "zz",   "fylb",    "sl",   "jbr",  "bz"};
inline constexpr Kind kinds[] = {Kind::auto_id, Kind::text, Kind::date, Kind::text, Kind::text,
                                 Kind::text,    Kind::text, Kind::text, Kind::text, Kind::text};
}  // namespace t_fyjl

// Fee handlers' names.
namespace t_jbr {
inline constexpr char table[] = "t_jbr";
enum Column : int { jbrid, pnm };
inline constexpr const char* columns[] = {"jbrid", "pnm"};
inline constexpr Kind kinds[] = {Kind::auto_id, Kind::text};
}  // namespace t_jbr

// Sent letters.
namespace t_fxjl {
inline constexpr char table[] = "t_fxjl";
enum Column : int { mid, mrq, recipient, letter_kind_text, letter_text, replier, reply_method };
inline constexpr const char* columns[] = {"mid",         "mrq",     "recipient",   "letter_kind_text",
                                          "letter_text", "replier", "reply_method"};
inline constexpr Kind kinds[] = {Kind::auto_id, Kind::date_time, Kind::text, Kind::text,
                                 Kind::long_text, Kind::text,    Kind::text};
}  // namespace t_fxjl

// Issues and their contents headings.
namespace t_kqlmlb {
inline constexpr char table[] = "t_kqlmlb";
enum Column : int { kqbh, kqlm };
inline constexpr const char* columns[] = {"kqbh", "kqlm"};
inline constexpr Kind kinds[] = {Kind::text, Kind::long_text};
}  // namespace t_kqlmlb

// Review records of the outside review tools; this system only deletes old rows by t_songshenriqi.
namespace t_sgjl {
inline constexpr char table[] = "t_sgjl";
enum Column : int { sgid, t_gjbh, t_zjbh, t_zjxm, t_songshenriqi, t_huishenriqi, t_jielun, t_yijian };
inline constexpr const char* columns[] = {"sgid",           "t_gjbh",        "t_zjbh",   "t_zjxm",
                                          "t_songshenriqi", "t_huishenriqi", "t_jielun", "t_yijian"};
inline constexpr Kind kinds[] = {Kind::auto_id, Kind::text, Kind::integer, Kind::text,
                                 Kind::date,    Kind::date, Kind::text,    Kind::long_text};
}  // namespace t_sgjl

// Messages of the LAN messaging program; this system only deletes old rows by crq.
namespace t_ltjl {
inline constexpr char table[] = "t_ltjl";
enum Column : int { ltid, crq, fxr, jsr, nr };
inline constexpr const char* columns[] = {"ltid", "crq", "fxr", "jsr", "nr"};
inline constexpr Kind kinds[] = {Kind::auto_id, Kind::date, Kind::text, Kind::text, Kind::long_text};
}  // namespace t_ltjl

// ---- every table, in the order the delivered file defines them -----------------------------------
struct TableInfo {
  const char* table;
  std::span<const char* const> columns;
  std::span<const Kind> kinds;
};

#define OFFICE_SCHEMA_TABLE(ns) TableInfo{ns::table, ns::columns, ns::kinds}
inline constexpr TableInfo tables[] = {
    OFFICE_SCHEMA_TABLE(t_regist), OFFICE_SCHEMA_TABLE(t_caozuozhe), OFFICE_SCHEMA_TABLE(t_syjl),
    OFFICE_SCHEMA_TABLE(t_zhuanjia), OFFICE_SCHEMA_TABLE(t_gjxx),    OFFICE_SCHEMA_TABLE(t_lanmu),
    OFFICE_SCHEMA_TABLE(t_hangye), OFFICE_SCHEMA_TABLE(t_xjys),      OFFICE_SCHEMA_TABLE(t_fyjl),
    OFFICE_SCHEMA_TABLE(t_jbr),    OFFICE_SCHEMA_TABLE(t_fxjl),      OFFICE_SCHEMA_TABLE(t_kqlmlb),
    OFFICE_SCHEMA_TABLE(t_sgjl),   OFFICE_SCHEMA_TABLE(t_ltjl)};
#undef OFFICE_SCHEMA_TABLE

// The enumerations end where the name lists end.
static_assert(std::size(t_regist::columns) == t_regist::t_sn + 1);
static_assert(std::size(t_caozuozhe::columns) == t_caozuozhe::t_zhuangtai + 1);
static_assert(std::size(t_syjl::columns) == t_syjl::r_cz + 1);
static_assert(std::size(t_zhuanjia::columns) == t_zhuanjia::p_beizhu + 1);
static_assert(std::size(t_gjxx::columns) == t_gjxx::a_date + 1);
static_assert(std::size(t_lanmu::columns) == t_lanmu::lmmc + 1);
static_assert(std::size(t_hangye::columns) == t_hangye::hymc + 1);
static_assert(std::size(t_xjys::columns) == t_xjys::tgtz + 1);
static_assert(std::size(t_fyjl::columns) == t_fyjl::bz + 1);
static_assert(std::size(t_jbr::columns) == t_jbr::pnm + 1);
static_assert(std::size(t_fxjl::columns) == t_fxjl::reply_method + 1);
static_assert(std::size(t_kqlmlb::columns) == t_kqlmlb::kqlm + 1);
static_assert(std::size(t_sgjl::columns) == t_sgjl::t_yijian + 1);
static_assert(std::size(t_ltjl::columns) == t_ltjl::nr + 1);
// Each table's name list and kind list describe the same columns.
static_assert([] {
  for (const TableInfo& t : tables)
    if (t.columns.size() != t.kinds.size()) return false;
  return true;
}());

}  // namespace common::schema
