// Filling the usage-log history grid: about 500,000 rows of 4 texts, written cell by cell as the
// history window does, then shown. Goal: well under a second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/grid/grid.h"

namespace {

constexpr int ROWS = 500000;

// One fill as the window does it: header row kept, rows appended, every cell written, then the
// repaint at the end of the handler.
template <class TextOf>
void fill(platform::Grid& grid, TextOf text_of) {
  grid.set_grid_row_count(1);
  grid.set_grid_row_count(ROWS + 1);
  for (int r = 1; r <= ROWS; ++r)
    for (int c = 0; c < 4; ++c) grid.set_cell(r, c, text_of(r, c));
  grid.refresh();
}

// Made once for every benchmark and destroyed in main before the application: a widget must not
// outlive it.
std::unique_ptr<platform::Grid> the_grid;

platform::Grid& history_grid() {
  if (!the_grid) {
    the_grid = std::make_unique<platform::Grid>(1, 4);
    platform::Grid& grid = *the_grid;
    grid.set_column_width(0, 180);
    grid.set_column_width(3, 120);
    grid.set_cell(0, 0, "时间");
    grid.set_cell(0, 1, "操作者");
    grid.set_cell(0, 2, "身份");
    grid.set_cell(0, 3, "操作");
    grid.set_region_colour(0, 0, 0, 3, 16711680);
    grid.resize(640, 400);
    grid.show();
  }
  return *the_grid;
}

// Texts converted from the database's UTF-8 rows, one new string per cell.
void BM_FillFromUtf8Rows(benchmark::State& state) {
  std::vector<std::string> times;
  for (int i = 0; i < 1000; ++i)
    times.push_back("2024-03-" + std::to_string(1 + i % 28) + " 10:" + std::to_string(10 + i % 50) + ":30");
  const std::string names[] = {"张三", "李四", "王五"};
  const std::string actions[] = {"稿件登记", "进行稿件登记", "结束稿件登记", "处理待发信件"};
  platform::Grid& grid = history_grid();
  for (auto _ : state) {
    fill(grid, [&](int r, int c) {
      switch (c) {
        case 0: return QString::fromStdString(times[r % 1000]);
        case 1: return QString::fromStdString(names[r % 3]);
        case 2: return QString::fromStdString(r % 7 ? "建档员" : "管理员");
        default: return QString::fromStdString(actions[r % 4]);
      }
    });
  }
  state.counters["rows"] = ROWS;
}
BENCHMARK(BM_FillFromUtf8Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The grid's own share: texts that already exist as QStrings.
void BM_FillSharedTexts(benchmark::State& state) {
  const QString texts[4] = {"2024-03-07 10:15:30", "张三", "管理员", "稿件登记"};
  platform::Grid& grid = history_grid();
  for (auto _ : state) fill(grid, [&](int, int c) { return texts[c]; });
  state.counters["rows"] = ROWS;
}
BENCHMARK(BM_FillSharedTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  the_grid.reset();
  return 0;
}
