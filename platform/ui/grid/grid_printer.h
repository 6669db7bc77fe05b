#pragma once
// Renders a grid onto pages: the one renderer behind print_grid, preview_grid and print_grid_on.
// Units are 1/96 inch (one grid pixel); a grid wider than the printable width is scaled down.
#include <QFont>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "platform/ui/grid/grid_model.h"
#include "platform/ui/printing.h"

class QPainter;

namespace platform {

struct GridPrintSettings {
  QString title;
  QString title_font;  // empty: the print font
  int title_size = 0;  // points; 0: 12
  bool title_bold = false;
  int title_align = 2;  // 1 left, 2 centred, 3 right
  std::map<int, int> page_settings;
  // 1 top, 2 bottom, 3 left, 4 right margin, in 0.1 mm; unset = 100 (10 mm).
  int page_setting(int n) const {
    auto it = page_settings.find(n);
    return it == page_settings.end() ? 100 : it->second;
  }
};

class GridPrinter : public PagedPrintout {
 public:
  // `paper`: the paper size in 1/96 inch.
  GridPrinter(const GridData& data, const GridPrintSettings& settings, QSizeF paper);
  int page_count() const override { return int(pages_.size()); }
  // The painter's coordinates are 1/96 inch from the paper's top-left corner.
  void paint_page(QPainter& painter, int page) const override;
  PrintedGrid record() const override;
  double scale() const { return scale_; }

 private:
  void paint_cell(QPainter& p, int r, int c, const QRectF& rect, int pass) const;
  // The merged region that holds (r, c), or the cell alone.
  QRect region_of(int r, int c) const;
  // The width the text of the cell (r, c) that begins a region has: the region's, less the insets.
  double text_width(int r, int c) const;
  QFont font_of(int r, int c) const;
  // How that text is laid out in its width: 0 on one line, else the wrap flag.
  int wrap_of(int r, int c) const;
  // The height it needs, insets included.
  double text_height(int r, int c) const;
  double row_height(int r) const { return heights_[std::size_t(r)]; }
  const GridData& d_;
  const GridPrintSettings& s_;
  QSizeF paper_;
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0, title_height_ = 0, scale_ = 1;
  std::vector<double> x_;  // left edge of each column, in grid pixels, plus the right end
  std::vector<double> heights_;  // each row's printed height, in grid pixels
  std::vector<std::pair<int, int>> pages_;  // first and last row of each page
  std::map<std::pair<int, int>, int> font_px_;  // texts printed smaller to fit on a page
};

}  // namespace platform
