// Byte counting and GBK conversion over a whole letter: the helpers run over every line a letter,
// sheet or old-version file holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/text.h"

namespace {

// Sixty copies of one line ending in CR LF, the size of a letter.
std::string letter() {
  std::string s;
  for (int i = 0; i < 60; ++i)
    s += "尊敬的张三先生：您好！来稿“关于GB18030编码的若干问题”已收到，编号 20240012。\r\n";
  return s;
}

void BM_ByteLength(benchmark::State& state) {
  const std::string text = letter();
  // DoNotOptimize keeps the otherwise unused result from being dropped; throughput is counted in
  // bytes of the std::string.
  for (auto _ : state) benchmark::DoNotOptimize(platform::byte_length(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ByteLength);

void BM_MidTextEveryTwoBytes(benchmark::State& state) {
  const std::string name = "欧阳张三李四王五";
  for (auto _ : state) {
    std::string code;
    // Steps through the name two bytes at a time: start positions 1, 3, 5 and so on, for
    // byte_length / 2 steps.
    for (int i = 1; i <= platform::byte_length(name) / 2; ++i)
      code += platform::pinyin_initial(platform::mid_text(name, 2 * i - 1, 2));
    benchmark::DoNotOptimize(code);
  }
}
BENCHMARK(BM_MidTextEveryTwoBytes);

void BM_GbkRoundTrip(benchmark::State& state) {
  const std::string text = letter();
  // to_gbk's result is dereferenced before going back through from_gbk, so each iteration times
  // both directions.
  for (auto _ : state) benchmark::DoNotOptimize(platform::from_gbk(*platform::to_gbk(text)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GbkRoundTrip);

// Sorting lists in the office's text order: 20,000 manuscript numbers (ASCII, the fast path) and
// 20,000 Chinese names, against std::string's own byte order.
std::vector<std::string> numbers() {
  std::vector<std::string> v;
  // Year 2000 to 2024 followed by four digits: i = 1 gives 10000 + 7919 = 17919, substr(1) keeps
  // "7919", so the number is "20017919".
  for (int i = 0; i < 20000; ++i) v.push_back(std::to_string(2000 + i % 25) + std::to_string(10000 + (i * 7919) % 9999).substr(1));
  return v;
}

std::vector<std::string> names() {
  const char* family[] = {"张", "李", "王", "赵", "欧阳", "钱", "孙", "周"};
  const char* given[] = {"三", "四", "五", "六", "建国", "小明", "丽", "伟"};
  std::vector<std::string> v;
  for (int i = 0; i < 20000; ++i)
    v.push_back(std::string(family[(i * 5) % 8]) + given[(i * 3) % 8] + std::to_string(i % 97));
  return v;
}

template <class Less>
void sort_run(benchmark::State& state, const std::vector<std::string>& input, Less less) {
  for (auto _ : state) {
    // Copied inside the loop so every sort starts from the same unsorted order; the copy is timed
    // too.
    std::vector<std::string> v = input;
    std::sort(v.begin(), v.end(), less);
    benchmark::DoNotOptimize(v.data());
  }
}

// The input is built once per benchmark, before the timed loop starts.
void BM_SortNumbersTextOrder(benchmark::State& s) { sort_run(s, numbers(), platform::TextLess()); }
void BM_SortNumbersByteOrder(benchmark::State& s) { sort_run(s, numbers(), std::less<>()); }
void BM_SortNamesTextOrder(benchmark::State& s) { sort_run(s, names(), platform::TextLess()); }
void BM_SortNamesByteOrder(benchmark::State& s) { sort_run(s, names(), std::less<>()); }
BENCHMARK(BM_SortNumbersTextOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNumbersByteOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNamesTextOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNamesByteOrder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
