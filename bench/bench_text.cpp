// Byte counting and GBK conversion over a whole letter: the helpers run over every line a letter,
// sheet or old-version file holds.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/text.h"

namespace {

std::string letter() {
  std::string s;
  for (int i = 0; i < 60; ++i)
    s += "尊敬的张三先生：您好！来稿“关于GB18030编码的若干问题”已收到，编号 20240012。\r\n";
  return s;
}

void BM_ByteLength(benchmark::State& state) {
  const std::string text = letter();
  for (auto _ : state) benchmark::DoNotOptimize(platform::byte_length(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ByteLength);

void BM_MidTextEveryTwoBytes(benchmark::State& state) {
  const std::string name = "欧阳张三李四王五";
  for (auto _ : state) {
    std::string code;
    for (int i = 1; i <= platform::byte_length(name) / 2; ++i)
      code += platform::pinyin_initial(platform::mid_text(name, 2 * i - 1, 2));
    benchmark::DoNotOptimize(code);
  }
}
BENCHMARK(BM_MidTextEveryTwoBytes);

void BM_GbkRoundTrip(benchmark::State& state) {
  const std::string text = letter();
  for (auto _ : state) benchmark::DoNotOptimize(platform::from_gbk(*platform::to_gbk(text)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GbkRoundTrip);

}  // namespace

BENCHMARK_MAIN();
