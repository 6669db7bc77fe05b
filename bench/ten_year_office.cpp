/*
 * Builds the benchmarks' office database and keeps it on disk. office_database returns a file
 * named by year count and current year when it is newer than the delivered empty database.
 * Otherwise it copies the delivered database to a temporary name, fills it with fill_office and
 * renames it into place. fill_office writes everything in one transaction on a keyed connection:
 * settings, operators, lookup lists, experts, then year by year issues, manuscripts with one
 * review each, capped fee records, usage log, letters and chat rows. All values come from one
 * fixed-seed Random, so equal sizes and year give equal rows.
 */
#include "bench/ten_year_office.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/dates.h"
#include "platform/core/passwords.h"
#include "platform/core/settings.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace bench {
namespace {

// SQLITE_OK, SQLITE_DONE and SQLITE_ROW all count as success, so step results pass straight
// through; any other code prints the handle's message (or the code's own text when no handle is
// given) and ends the process.
void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "ten-year office: %s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    std::exit(1);
  }
}

// A small generator of its own, so that the rows are the same with every library.
struct Random {
  // Xorshift state; it must never be zero, since the shifts and xors would then keep it at zero.
  std::uint64_t state;
  // Adding one means a seed of zero still starts from a non-zero state.
  explicit Random(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Returns bits 11 to 42 of the state: the shift drops the low 11 bits and the cast keeps the
    // next 32.
    return static_cast<std::uint32_t>(state >> 11);
  }
  // n must be positive; the result lies in 0..n-1.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  // N is deduced from the array type, so this takes only real arrays, not pointers, and always
  // picks an index below N.
  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) { return items[below(static_cast<int>(N))]; }
};

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙",
                                 "马", "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋",
                                 "唐", "许", "韩", "冯", "邓", "曹", "彭", "曾", "肖", "田", "董", "袁",
                                 "潘", "于", "蒋", "蔡", "余", "杜", "叶", "程", "苏", "魏", "吕", "丁"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
                              "杰", "娟", "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华",
                              "建", "国", "志", "文", "海", "玉", "春", "晓", "红", "云", "波", "宁",
                              "斌", "鹏", "飞", "鑫", "琳", "婷", "浩", "宇", "欣", "然", "思", "雪"};
const char* const kPlaces[] = {"北京", "上海", "武汉", "南京", "西安", "成都", "广州", "长沙", "沈阳",
                               "杭州", "济南", "兰州", "昆明", "合肥", "郑州", "天津", "重庆", "福州"};
const char* const kBodies[] = {"大学", "理工大学", "师范大学", "医科大学", "农业大学", "研究院",
                               "工业大学", "科技大学", "中医药大学", "交通大学"};
const char* const kSchools[] = {"机械工程学院", "化学学院", "计算机学院", "材料学院", "生命科学学院",
                                "物理系", "数学系", "电气工程学院", "土木工程学院", "经济管理学院"};
const char* const kCategories[] = {"研究论文", "综述", "简报", "技术报告", "专题论坛", "短讯"};
const char* const kIndustries[] = {"教育", "科研", "医疗", "制造", "能源", "交通", "农业", "信息"};
const char* const kFunds[] = {"国家自然科学基金", "省科技厅项目", "教育部基金", " ", " ", " "};
const char* const kActions[] = {"登陆系统",     "进行稿件管理", "进行稿件登记", "结束稿件登记",
                                "处理待发信件", "结束信件处理", "进行费用管理", "结束费用管理"};
const char* const kLetterKinds[] = {"收稿回执", "取稿通知", "修改通知", "录用通知", "退稿通知", "发表通知"};
const char* const kOperators[] = {"王主任", "李编辑", "张编辑", "赵编辑", "刘编辑"};
const char* const kRights[] = {"管理员", "建档员", "建档员", "建档员", "查阅员"};

// Surname plus one given character, and a second one when below(3) is 1 or 2, i.e. two times in
// three.
std::string person(Random& r) {
  std::string s = r.pick(kSurnames);
  s += r.pick(kGiven);
  if (r.below(3) != 0) s += r.pick(kGiven);
  return s;
}

std::string unit(Random& r) {
  return std::string(r.pick(kPlaces)) + r.pick(kBodies) + r.pick(kSchools);
}

// Pads to two digits for dates and times: 7 gives "07", 12 stays "12".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The moment `seconds` after the start of the year.
platform::DateTime moment(int year, long long seconds) {
  platform::DateTime d =
      platform::add_to_date({year, 1, 1, 0, 0, 0}, platform::DateUnit::Days, static_cast<int>(seconds / 86400));
  d.hour = static_cast<int>(seconds / 3600 % 24);
  d.minute = static_cast<int>(seconds / 60 % 60);
  d.second = static_cast<int>(seconds % 60);
  return d;
}

// day_of_year 0 is 1 January; offsets past the year's end are carried by add_to_date into the next
// year, which the review and fee dates below rely on.
std::string date_of(int year, int day_of_year) {
  const platform::DateTime d = platform::add_to_date({year, 1, 1, 0, 0, 0}, platform::DateUnit::Days, day_of_year);
  return std::to_string(d.year) + "-" + two(d.month) + "-" + two(d.day);
}

// Binds parameters in call order: each text or integer call takes the next index, so a chain binds
// 1, 2, 3 and so on; run steps once, resets and sets index back to 1's predecessor, so every row
// must bind all its parameters again.
struct Statement {
  sqlite3* db;
  sqlite3_stmt* st = nullptr;
  int index = 0;
  // A failed prepare reports the SQL text itself as the step that failed.
  Statement(sqlite3* d, const char* sql) : db(d) { check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql); }
  ~Statement() { sqlite3_finalize(st); }
  Statement& text(const std::string& s) {
    check(sqlite3_bind_text(st, ++index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT), db, "bind");
    return *this;
  }
  Statement& integer(long long v) {
    check(sqlite3_bind_int64(st, ++index, v), db, "bind");
    return *this;
  }
  void run() {
    // A failed step is reported with the statement's own SQL, which names the table.
    check(sqlite3_step(st), db, sqlite3_sql(st));
    sqlite3_reset(st);
    index = 0;
  }
};

// An author with the details that stay the same from one of their manuscripts to the next.
struct Author {
  std::string name, unit, postcode, address, phone, qq, mail, industry;
};

}  // namespace

// Nothing is committed until the end: one transaction holds every insert, so a failure exits the
// process with nothing written.
void fill_office(const std::string& path, const OfficeSize& size, int last_year) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
  const std::string key = platform::setting(platform::settings::database_key);
  check(sqlite3_key(db, key.data(), static_cast<int>(key.size())), db, "key");
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  // Fixed seed: the same sizes and last year always produce the same rows.
  Random r(20240301);
  // For last_year 2026 and 10 years this gives 2017, so the loop below covers 2017 to 2026.
  const int first_year = last_year - size.years + 1;

  // Settings: the office, the journal parameters (a retention that keeps every usage row), the mail
  // server.
  {
    // Hashed once; the same hash goes into the office row and into every operator row.
    const std::string hash = platform::hash_password(office_password);
    Statement st(db, "INSERT INTO t_regist (t_id,t_dw,t_yb,t_txdz,t_dh,t_dzyj,t_wz,t_gly,t_dlkl,t_qq,t_sn) "
                     "VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    st.text("zcdw").text("某某学报编辑部").text("430070").text("武汉市洪山区某路1号").text("027-87654321")
        .text("xuebao@example.com").text("www.example.com").text(office_administrator).text(hash)
        .text("12345678").text("").run();
    // The last column gets 366 × (years + 1) days: 4,026 for ten years, more than the span of the
    // usage log.
    st.text("qkcs").text("月刊").text("每月15日").text("30").text("100;200;300;50;60;0001;1").text("")
        .text("").text("").text("").text("").text(std::to_string(366 * (size.years + 1))).run();
    st.text("fwqsz").text("127.0.0.1").text("25").text("xuebao").text("secret").text("xuebao@example.com")
        .text("").text("").text("").text("").text("").run();
    Statement op(db, "INSERT INTO t_caozuozhe (t_xingming,t_zhiwei,t_quanxian,t_kouling,t_zhuangtai) "
                     "VALUES (?,?,?,?,?)");
    // kOperators and kRights both have five entries and are paired by index; the rights text goes
    // into the second and third columns.
    for (std::size_t i = 0; i < std::size(kOperators); ++i)
      op.text(kOperators[i]).text(kRights[i]).text(kRights[i]).text(hash).text("正常").run();
    Statement lanmu(db, "INSERT INTO t_lanmu (lmmc) VALUES (?)");
    for (const char* c : kCategories) lanmu.text(c).run();
    Statement hangye(db, "INSERT INTO t_hangye (hymc) VALUES (?)");
    for (const char* i : kIndustries) hangye.text(i).run();
    Statement jbr(db, "INSERT INTO t_jbr (pnm) VALUES (?)");
    for (const char* name : {"李会计", "张出纳", "王主任"}) jbr.text(name).run();
  }

  {
    Statement st(db, "INSERT INTO t_zhuanjia (p_xingming,p_xingbie,p_shengri,p_hangye,p_zhuanye,p_youbian,"
                     "p_dizhi,p_danwei,p_zhiwu,p_zhicheng,p_dianhua,p_qq,p_youxiang,p_beizhu) "
                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Every expert gets values from the lists plus a unique mail address built from its index.
    for (int i = 0; i < size.experts; ++i)
      st.text(person(r)).text(r.below(2) ? "男" : "女").text(date_of(1950 + r.below(40), r.below(365)))
          .text(r.pick(kIndustries)).text(r.pick(kSchools)).text(std::to_string(100000 + r.below(800000)))
          .text(std::string(r.pick(kPlaces)) + "市某区某路" + std::to_string(1 + r.below(300)) + "号")
          .text(unit(r)).text("教授").text("博士生导师").text("1" + std::to_string(3000000000LL + r.below(999999999)))
          .text(std::to_string(10000000 + r.below(90000000))).text("expert" + std::to_string(i) + "@example.com")
          .text("").run();
  }

  // A pool of authors, a quarter of whom send more than one manuscript.
  std::vector<Author> authors(static_cast<std::size_t>(size.manuscripts_per_year) * size.years / 3 + 1);
  // The pool holds a third of all manuscripts plus one, so it is never empty and manuscripts
  // choosing from it uniformly share authors.
  for (std::size_t i = 0; i < authors.size(); ++i) {
    Author& a = authors[i];
    a.name = person(r);
    a.unit = unit(r);
    a.postcode = std::to_string(100000 + r.below(800000));
    a.address = std::string(r.pick(kPlaces)) + "市某区某路" + std::to_string(1 + r.below(300)) + "号";
    a.phone = "1" + std::to_string(3000000000LL + r.below(999999999));
    a.qq = std::to_string(10000000 + r.below(90000000));
    a.mail = "author" + std::to_string(i) + "@example.com";
    a.industry = r.pick(kIndustries);
  }

  {
    Statement manuscript(db,
        "INSERT INTO t_gjxx (a_bianhao,a_riqi,a_yeshu,a_leibie,a_biaoti,a_jijin,a_diyizuozhe,a_hangye,"
        "a_danwei,a_lianxiren,a_youbian,a_dizhi,a_danwei2,a_dianhua,a_qq,a_youxiang,a_hezuozhe,a_tushu,"
        "a_zhuangtai,a_beizhu,a_jiluren,a_xiudingren,a_xiudingriqi,a_zzdm,a_date) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Statement fee(db, "INSERT INTO t_fyjl (shouzhi,riqi,gjbh,dw,zz,fylb,sl,jbr,bz) VALUES (?,?,?,?,?,?,?,?,?)");
    Statement review(db, "INSERT INTO t_sgjl (t_gjbh,t_zjbh,t_zjxm,t_songshenriqi,t_huishenriqi,t_jielun,t_yijian) "
                         "VALUES (?,?,?,?,?,?,?)");
    Statement usage(db, "INSERT INTO t_syjl (r_sj,r_czz,r_sf,r_cz) VALUES (?,?,?,?)");
    Statement letter(db, "INSERT INTO t_fxjl (mrq,recipient,letter_kind_text,letter_text,replier,reply_method) "
                         "VALUES (?,?,?,?,?,?)");
    Statement issue(db, "INSERT INTO t_kqlmlb (kqbh,kqlm) VALUES (?,?)");
    Statement chat(db, "INSERT INTO t_ltjl (crq,fxr,jsr,nr) VALUES (?,?,?,?)");

    for (int year = first_year; year <= last_year; ++year) {
      // Twelve issues a year, numbered year then two-digit month, e.g. "202603".
      for (int n = 1; n <= 12; ++n)
        issue.text(std::to_string(year) + two(n)).text("研究论文;综述;简报;技术报告").run();

      const int per_year = size.manuscripts_per_year;
      int fees = 0;
      for (int serial = 1; serial <= per_year; ++serial) {
        // Year times 10,000 plus serial: 2026 and serial 37 give "20260037"; it stays eight digits
        // while the serial is under 10,000.
        const std::string number = std::to_string(year * 10000 + serial);
        // Spreads the serials evenly over the year: the result is always below 365, e.g. serial
        // 500 of 1,000 falls on day 182.
        const int day = serial * 365 / (per_year + 1);
        const std::string received = date_of(year, day);
        const Author& a = authors[static_cast<std::size_t>(r.below(static_cast<int>(authors.size())))];
        // Published in an issue of this year or the next; rejected; or still under way.
        std::string status;
        // fate 0 to 3 means published, 4 to 7 rejected, 8 and 9 still under way; a fate below 4 in
        // the last year on day 200 or later also becomes a rejection.
        const int fate = r.below(10);
        const int pages = 4 + r.below(12);
        if (fate < 4 && (year < last_year || day < 200)) {
          // The issue lies three to six months after receipt: day 300 gives 10 + 3 = 13, so with
          // no extra months the month is 1 + 13 % 12 = 2 of the next year.
          const int month = 1 + (day / 30 + 3 + r.below(4)) % 12;
          const int issue_year = year + (day / 30 + 3 >= 12 ? 1 : 0);
          status = std::string("已刊登于") + std::to_string(issue_year) + two(month);
        } else if (fate < 8) {
          status = "退稿";
        } else {
          status = r.below(2) ? "待审" : "审处中";
        }
        // Created time is the receipt date with a clock time between 08:00:00 and 16:59:59.
        const std::string created = received + " " + two(8 + r.below(9)) + ":" + two(r.below(60)) + ":" + two(r.below(60));
        // Binds the 25 columns in the order of the INSERT; the only integer is the 18th value, 0
        // to 7.
        manuscript.text(number).text(received).text(std::to_string(pages) + " ").text(r.pick(kCategories))
            .text("关于" + std::string(r.pick(kIndustries)) + "中若干问题的研究（" + number + "）")
            .text(r.pick(kFunds)).text(a.name).text(a.industry + " ").text(a.unit + " ").text(a.name + " ")
            .text(a.postcode + " ").text(a.address + " ").text(a.unit + " ").text(a.phone + " ").text(a.qq + " ")
            .text(a.mail + " ").text(person(r) + "，" + person(r) + " ").integer(r.below(8)).text(status)
            .text("").text(r.pick(kOperators)).text(r.pick(kOperators)).text(received).text("ZZ")
            .text(created).run();
        // The expert id is 1 to size.experts, so at least one expert is needed; the two dates may
        // fall into the next year.
        review.text(number).integer(1 + r.below(size.experts)).text(person(r)).text(date_of(year, day + 3))
            .text(date_of(year, day + 30)).text(fate < 4 ? "录用" : "修改后再审").text("论文选题有一定意义，建议修改后发表。")
            .run();

        // Fees: registration and review for every manuscript, the page fee of a published one,
        // an expense now and then; dated a few days to weeks after the manuscript came in, so that
        // the last ones of a year fall into the next.
        auto add_fee = [&](const char* shouzhi, int days_after, const char* kind, const std::string& amount) {
          // The counter is per year: once it reaches fees_per_year, later manuscripts of that year
          // get no fee rows.
          if (fees >= size.fees_per_year) return;
          ++fees;
          fee.text(shouzhi).text(date_of(year, day + days_after)).text(number).text(a.unit).text(a.name)
              .text(kind).text(amount).text(r.below(2) ? "李会计" : "张出纳").text("").run();
        };
        add_fee("收入", 3 + r.below(10), "注册费", "100");
        add_fee("收入", 20 + r.below(20), "审理费", "200");
        // The page fee is 50 per page, so a 10-page published manuscript pays "500".
        if (status.rfind("已刊登于", 0) == 0) add_fee("收入", 60 + r.below(60), "版面费", std::to_string(50 * pages));
        if (r.below(4) == 0) add_fee("支出", 30 + r.below(30), "审稿费", "300");
      }
      // The rest of the year's fee records: expenses for royalties.
      for (int k = 0; fees < size.fees_per_year; ++k) {
        // Fills the year up to the cap: the manuscript number cycles through the year's serials
        // starting at 1, and the date cycles through days 0 to 364.
        ++fees;
        fee.text("支出").text(date_of(year, k % 365)).text(std::to_string(year * 10000 + 1 + k % per_year))
            .text(unit(r)).text(person(r)).text("稿费").text(std::to_string(100 + r.below(900)))
            .text("张出纳").text("").run();
      }

      // The usage log: sessions of a start and an end, spread over the year, in time order.
      const long long year_seconds = 365LL * 86400;
      for (int i = 0; i < size.usage_rows_per_year; ++i) {
        // Evenly spaced, so the rows are in time order: 1,000 rows a year are 31,536 seconds
        // apart.
        const long long s = static_cast<long long>(i) * year_seconds / size.usage_rows_per_year;
        const platform::DateTime when = moment(year, s);
        const std::size_t op = static_cast<std::size_t>(r.below(static_cast<int>(std::size(kOperators))));
        // Every seventh row, from the first on, leaves the rights column empty.
        usage.text(platform::date_time_text(when)).text(kOperators[op]).text(i % 7 == 0 ? "" : kRights[op])
            .text(r.pick(kActions)).run();
      }

      // Sent letters, in time order, about 800 bytes each.
      for (int i = 0; i < size.letters_per_year; ++i) {
        // Up to 599 seconds of jitter; the letters stay in time order only while the spacing is
        // more than 600 seconds, i.e. at most 52,560 letters a year.
        const long long s = static_cast<long long>(i) * year_seconds / size.letters_per_year + r.below(600);
        const platform::DateTime when = moment(year, s);
        const std::string name = person(r);
        std::string text = "author@example.com\r\n" + name + "先生：\r\n";
        // The body repeats until it reaches at least 760 bytes, before the signature and date are
        // added.
        while (text.size() < 760)
          text += "    您好！您的稿件已收到，编辑部将尽快安排审稿，审稿结果将另行通知。\r\n";
        text += "某某学报编辑部\r\n" + platform::date_time_text(when, true) + "\r\n";
        letter.text(platform::date_time_text(when)).text(name).text(r.pick(kLetterKinds)).text(text)
            .text(r.pick(kOperators)).text(r.below(3) ? "电子邮件" : "邮递信件").run();
      }

      // 200 chat rows a year, spread over its days and naming serials 1 to 200.
      for (int i = 0; i < 200; ++i)
        chat.text(date_of(year, i * 365 / 200)).text(r.pick(kOperators)).text(r.pick(kOperators))
            .text("稿件" + std::to_string(year * 10000 + 1 + i) + "请尽快处理").run();
    }
  }  // the statements are finalized before the commit and the close
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  // Closed with no handle passed, so an error is reported by its code's own text.
  check(sqlite3_close(db), nullptr, "close");
}

std::string office_database(int years) {
  namespace fs = std::filesystem;
  // The current year is part of the file name, so a new year builds a new file: ten years in 2026
  // give "office-10y-2026.mdb".
  const int last_year = platform::year_of(platform::current_time());
  const std::string path = std::string(OFFICE_BENCH_DATA_DIR) + "/office-" + std::to_string(years) + "y-" +
                           std::to_string(last_year) + ".mdb";
  // Kept until the delivered database is made again (its indexes may have changed).
  if (fs::exists(path) && fs::last_write_time(path) >= fs::last_write_time(OFFICE_DELIVERED_DB)) return path;
  // mkstemp creates a unique empty file and only its name is kept; the database file is then
  // copied onto it.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    std::perror(temporary.c_str());
    std::exit(1);
  }
  ::close(fd);
  // overwrite_existing is needed because mkstemp has already created the file.
  fs::copy_file(OFFICE_DELIVERED_DB, temporary, fs::copy_options::overwrite_existing);
  std::fprintf(stderr, "making a database of %d years of an office (once) ...\n", years);
  OfficeSize size;
  size.years = years;
  fill_office(temporary, size, last_year);
  // The file gets its final name only once it is filled, so a run that stops midway leaves just
  // the temporary file and the next call builds it again.
  fs::rename(temporary, path);
  return path;
}

}  // namespace bench
