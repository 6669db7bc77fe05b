// GBK at the edges, byte-counted pieces, trimming and splitting, numbers, pinyin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/text.h"

namespace {

using platform::byte_length;
using Parts = std::vector<std::string>;

const std::string fffd = "\xEF\xBF\xBD";

TEST(Gbk, RoundTripsAndWidths) {
  struct Case {
    std::string utf8, gbk;
  };
  const std::vector<Case> cases = {
      {"abc 123", "abc 123"},
      {"张三", "\xD5\xC5\xC8\xFD"},
      {"\xE3\x80\x80", "\xA1\xA1"},                              // U+3000, the ideographic space
      {"“来稿”", "\xA1\xB0\xC0\xB4\xB8\xE5\xA1\xB1"},            // curly quotes are GBK too
      {"\xE2\x80\xA2", "\x81\x36\xA6\x31"},                      // U+2022: outside GBK, four bytes
      {"a\xF0\x9F\x98\x80z", "a\x94\x39\xFC\x36z"},              // U+1F600 beyond the BMP
      {"\xF0\xA2\xA6\x8F", "\xFE\x76"},                            // beyond the BMP, yet two bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(platform::to_gbk(c.utf8), c.gbk);
    EXPECT_EQ(platform::from_gbk(c.gbk), c.utf8);
    EXPECT_EQ(byte_length(c.utf8), static_cast<int>(c.gbk.size()));
  }
  EXPECT_EQ(platform::to_gbk("ok\xC3"), std::nullopt);  // malformed UTF-8 has no GBK form
}

TEST(Gbk, MalformedBytesKeepTheRestOfTheText) {
  struct Case {
    std::string gbk, utf8;
  };
  const std::vector<Case> cases = {
      {"\x81\x20" "abc", fffd + " abc"},            // bad second byte: only the lead is lost
      {"ab\xFF\xD5\xC5;x", "ab" + fffd + "张;x"},
      {"\x80\x80\xC8\xFD", fffd + fffd + "三"},
      {"\xD5\xC5\xD5", "张" + fffd},                // cut off at the end of the line
  };
  for (const Case& c : cases) EXPECT_EQ(platform::from_gbk(c.gbk), c.utf8) << c.utf8;
}

// A file's bytes are taken for GBK text only when they are: a UTF-8 file mostly decodes as GBK too.
TEST(Gbk, GbkTextIsToldFromOtherBytes) {
  struct Case {
    std::string bytes;
    bool gbk;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"a@b.cn\r\nplain ASCII\r\n", true},
      {*platform::to_gbk("a@b.cn\r\n张三先生/女士：\r\n  来稿“题目”已收到。\r\n"), true},
      {"\x81\x36\xA6\x31", true},                            // a four-byte GB18030 character
      {"a@b.cn\r\n张三先生/女士：\r\n  来稿已收到。\r\n", false},  // the same in UTF-8
      {"\xE5\x85\x88\xE7\x94\x9F", false},                 // "先生" in UTF-8: also valid GBK bytes
      {"\xEF\xBB\xBF" "a@b.cn\r\n", false},                 // a UTF-8 byte-order mark
      {"\xD5\xC5\xD5", false},                                // cut off inside a character
      {"ab\xFF\xD5\xC5", false},
      {"caf\xE9", false},                                      // Latin-1
  };
  for (const Case& c : cases) EXPECT_EQ(platform::is_gbk_text(c.bytes), c.gbk) << platform::from_gbk(c.bytes);
}

// "a张三b😀": a = byte 1, 张 = 2-3, 三 = 4-5, b = 6, 😀 = 7-10.
const std::string sample = "a张三b\xF0\x9F\x98\x80";

TEST(BytePieces, CountGbkBytesAndNeverCutACharacter) {
  EXPECT_EQ(byte_length(sample), 10);
  struct Case {
    std::string got, want;
  };
  const std::vector<Case> cases = {
      {platform::left_text(sample, 3), "a张"},
      {platform::left_text(sample, 2), "a"},  // the cut inside 张 stops before it
      {platform::left_text(sample, 0), ""},
      {platform::left_text(sample, 99), sample},
      {platform::right_text(sample, 5), "b\xF0\x9F\x98\x80"},
      {platform::right_text(sample, 7), "三b\xF0\x9F\x98\x80"},
      {platform::right_text(sample, 6), "b\xF0\x9F\x98\x80"},  // would begin inside 三
      {platform::right_text(sample, 3), ""},  // would begin inside 😀
      {platform::mid_text(sample, 2, 4), "张三"},
      {platform::mid_text(sample, 2, 3), "张"},
      {platform::mid_text(sample, 3, 3), "三"},  // a start inside 张 begins at 三
      {platform::mid_text(sample, 4, -1), "三b\xF0\x9F\x98\x80"},
      {platform::mid_text(sample, 11, 2), ""},
      {platform::replace_bytes(sample, 2, 2, "X"), "aX三b\xF0\x9F\x98\x80"},
      {platform::replace_bytes(sample, 1, 0, ">"), ">" + sample},
      {platform::pad_right("张", 5), "张   "},
      {platform::pad_right("张三", 3), "张三"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(BytePieces, FindIsOneBasedAndCaseSensitive) {
  struct Case {
    std::string text, what;
    int start, want;
  };
  const std::vector<Case> cases = {
      {"a张三b张", "张", 1, 2},   {"a张三b张", "张", 3, 7},  {"a张三b张", "张", 8, 0},
      {"a张三b张", "三b", 1, 4},  {"abcABC", "A", 1, 4},      {"abc", "x", 1, 0},
      {"abc", "c", 9, 0},         {"", "a", 1, 0},             {"ab", "", 2, 2},
      {"x@y.cn", "@", 1, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::find_text(c.text, c.what, c.start), c.want) << c.text << " / " << c.what << " from " << c.start;
}

TEST(BytePieces, ReplaceFromAStartAndACount) {
  struct Case {
    std::string text, what, with;
    int start, count;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"a;b;c", ";", "--", 1, -1, "a--b--c"},
      {"a;b;c", ";", "", 1, 1, "ab;c"},
      {"a;b;c", ";", "|", 3, -1, "a;b|c"},  // the text before the start stays whole
      {"尊敬的来稿“”作者", "来稿“”", "来稿“标题”", 7, 1, "尊敬的来稿“标题”作者"},
      {"abc", "", "x", 1, -1, "abc"},
      {"aaa", "a", "b", 1, 0, "aaa"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::replace_text(c.text, c.what, c.with, c.start, c.count), c.want) << c.text;
}

TEST(TextHelpers, TrimSplitUpperCase) {
  const std::string ideographic = "\xE3\x80\x80";
  EXPECT_EQ(platform::trim_text("  a b  "), "a b");
  EXPECT_EQ(platform::trim_text(ideographic + "张 "), ideographic + "张");  // U+3000 is no blank here
  EXPECT_EQ(platform::trim_text("\ta\t"), "\ta\t");
  EXPECT_EQ(platform::trim_text("   "), "");
  EXPECT_EQ(platform::trim_left("  a  "), "a  ");
  EXPECT_EQ(platform::trim_right("  a  "), "  a");

  struct Case {
    std::string text;
    int limit;
    Parts want;
  };
  const std::vector<Case> cases = {
      {"a;;b", -1, {"a", "", "b"}},
      {"", -1, {""}},
      {";", -1, {"", ""}},
      {"1;2;3;4;5;6;7;8", 7, {"1", "2", "3", "4", "5", "6", "7;8"}},  // the last part keeps the rest
      {"1;2", 7, {"1", "2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::split_text(c.text, ";", c.limit), c.want) << c.text;
  EXPECT_EQ(platform::join_text({"a", "", "b"}, ";"), "a;;b");
  EXPECT_EQ(platform::upper_case("zhang张é1x"), "ZHANG张é1X");
}

// One rule for URLs and for mail header parameters: only letters, digits and "-._~" stay as they
// are; every other byte, a GBK one or one that would read as "\" included, is "%XX".
TEST(TextHelpers, PercentEncodeKeepsOnlyUnreservedBytes) {
  EXPECT_EQ(platform::percent_encode("Az09-._~"), "Az09-._~");
  EXPECT_EQ(platform::percent_encode(" %/+;?#\x7f"), "%20%25%2F%2B%3B%3F%23%7F");
  EXPECT_EQ(platform::percent_encode("\xcb\xb5\x81\x5c"), "%CB%B5%81%5C");
  EXPECT_EQ(platform::percent_encode("意"), "%E6%84%8F");
}

TEST(Numbers, ToNumberAndIsNumber) {
  struct Case {
    std::string text;
    double value;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"12abc", 12, false}, {"abc", 0, false},  {"", 0, false},      {"1.5", 1.5, true},
      {"-3", -3, true},     {"  42 ", 42, true}, {".5", 0.5, true},   {"+7", 7, true},
      {"1e3", 1000, true},  {"2e", 2, false},    {"0x10", 0, false},  {"1,000", 1, false},
      {"-", 0, false},      {".", 0, false},     {"12.5.3", 12.5, false}, {"  -0.25x", -0.25, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::to_number(c.text), c.value) << c.text;
    EXPECT_EQ(platform::is_number(c.text), c.whole) << c.text;
  }
}

TEST(Numbers, TypedNumbersAsPeopleTypeThem) {
  struct Case {
    std::string typed;
    std::optional<std::string> read;
  };
  const std::vector<Case> cases = {
      {"1000", "1000"},           {"1,000", "1000"},          {"12,345,678.5", "12345678.5"},
      {"-1,234", "-1234"},        {"１００", "100"},           {"－５．５", "-5.5"},
      {"１，０００元", "1000"},    {" 1,000 元 ", "1000"},      {"\xE3\x80\x80" "80\xE3\x80\x80", "80"},
      {"", ""},                   {"  ", ""},                  {"元", ""},
      {"1,00", std::nullopt},     {"1,0000", std::nullopt},    {",100", std::nullopt},
      {"1000,", std::nullopt},    {"1,000,00", std::nullopt},  {"1,000.5,5", std::nullopt},
      {"1 000", std::nullopt},    {"十二", std::nullopt},      {"12abc", std::nullopt},
      {"12元元", std::nullopt},   {"元12", std::nullopt},      {"12页", std::nullopt},
      {"1e3", std::nullopt},      {"１Ｅ９９９", std::nullopt}, {".5", ".5"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::typed_number(c.typed, "元"), c.read) << c.typed;
  // Another unit, and none.
  EXPECT_EQ(platform::typed_number("１２页", "页"), "12");
  EXPECT_EQ(platform::typed_number("12元"), std::nullopt);
  EXPECT_EQ(platform::halfwidth("ＡＢ１２！\xE3\x80\x80张"), "AB12! 张");
}

TEST(Numbers, ToTextAndFormatNumber) {
  struct Text {
    double v;
    std::string want;
  };
  const std::vector<Text> texts = {
      {300.0, "300"},          {-12.0, "-12"},          {0.1 + 0.2, "0.3"},
      {-2.5, "-2.5"},          {1234567.89, "1234567.89"}, {1e-7, "0.0000001"},
      {1.0 / 3, "0.333333333333333"}, {-0.0, "0"},      {123456789012.5, "123456789012.5"},
      {1e16, "10000000000000000"},
  };
  for (const Text& t : texts) {
    EXPECT_EQ(platform::to_text(t.v), t.want);
    EXPECT_EQ(platform::to_number(platform::to_text(t.v)), platform::to_number(t.want));
  }
  EXPECT_EQ(platform::to_text(42), "42");
  EXPECT_EQ(platform::to_text(-7LL), "-7");

  struct Fixed {
    double v;
    int decimals;
    std::string want;
  };
  const std::vector<Fixed> fixed = {
      {3.1, 2, "3.10"},   {2.675, 2, "2.68"},  {-2.675, 2, "-2.68"}, {1.005, 2, "1.01"},
      {0.005, 2, "0.01"}, {-0.001, 2, "0.00"}, {2.5, 0, "3"},        {-2.5, 0, "-3"},
      {9.995, 2, "10.00"}, {0, 2, "0.00"},     {1234567.5, 1, "1234567.5"}, {1e15, 2, "1000000000000000.00"},
      {0.125, 2, "0.13"}, {7, 0, "7"},
  };
  for (const Fixed& f : fixed) EXPECT_EQ(platform::format_number(f.v, f.decimals), f.want) << f.v;
}

// ---- the office's text order -----------------------------------------------------------------------

int sign(int v) { return (v > 0) - (v < 0); }

// The order of the GBK bytes themselves, as unsigned values.
int gbk_order(const std::string& a, const std::string& b) {
  const std::string ga = *platform::to_gbk(a), gb = *platform::to_gbk(b);
  return sign(ga.compare(gb));
}

TEST(TextOrder, PinyinOrderOfChineseAndByteOrderOfAscii) {
  // Each list in the office's order; Unicode order would differ for the Chinese ones.
  const std::vector<Parts> lists = {
      {"李四", "王五", "张三"},
      {"简报", "论著", "研究", "综述"},
      {"", " ", "1", "A", "Z", "a", "ab", "abc", "abd", "z"},
      {"z", "\xE3\x80\x80", "啊", "张", "张三", "张三a"},  // ASCII, then U+3000 (A1A1), then hanzi
      {"张丁", "张一"},  // share two UTF-8 bytes (E4 B8); GBK B6A1 before D2BB
      {"a张", "a\xFF", "a\xFF\xFF"},  // a stray byte counts as itself
  };
  for (const Parts& list : lists)
    for (std::size_t i = 0; i < list.size(); ++i)
      for (std::size_t j = 0; j < list.size(); ++j) {
        const int want = i < j ? -1 : (i > j ? 1 : 0);
        EXPECT_EQ(sign(platform::compare_text(list[i], list[j])), want) << list[i] << " / " << list[j];
      }

  Parts names = {"张三", "王五", "李四"};
  std::sort(names.begin(), names.end(), platform::TextLess());
  EXPECT_EQ(names, (Parts{"李四", "王五", "张三"}));
}

TEST(TextOrder, AgreesWithTheGbkBytesOnMixedTexts) {
  // Texts made of characters whose UTF-8 forms share leading bytes, ASCII, the ideographic space,
  // full-width forms, GBK-less characters and one beyond the BMP: the order must be that of the
  // converted bytes, whatever the position of the first difference.
  const Parts pool = {"a", "b", "A", "0", " ",  "一", "丁", "丂", "七", "张", "三", "李", "四",
                      "王", "\xE3\x80\x80", "ａ", "\xE2\x80\xA2", "\xF0\x9F\x98\x80", "\xF0\xA2\xA6\x8F"};
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  Parts texts;
  for (int n = 0; n < 400; ++n) {
    std::string t;
    const int length = static_cast<int>(next() % 5);
    for (int k = 0; k < length; ++k) t += pool[next() % pool.size()];
    texts.push_back(t);
  }
  for (const auto& a : texts)
    for (const auto& b : texts) ASSERT_EQ(sign(platform::compare_text(a, b)), gbk_order(a, b)) << a << " / " << b;
}

TEST(Pinyin, OneCharacterAtATime) {
  struct Case {
    std::string ch, want;
  };
  const std::vector<Case> cases = {
      {"张", "zhang"}, {"王", "wang"}, {"李", "li"}, {"啊", "a"}, {"重", "zhong"},
      {"A", "A"},      {"7", "7"},     {"，", "，"}, {"", ""},    {"Ab", "Ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::pinyin_initial(c.ch), c.want) << c.ch;
  EXPECT_EQ(platform::upper_case(platform::pinyin_initial("张")), "ZHANG");
}

}  // namespace
