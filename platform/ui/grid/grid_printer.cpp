#include "platform/ui/grid/grid_printer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {

double tenth_mm_to_px(int v) { return v / 254.0 * 96.0; }
double points_to_px(double pt) { return pt * 96.0 / 72.0; }

// The cells' print font, and the smallest size a text too long for a page is condensed to.
constexpr int CELL_FONT_PX = 12;
constexpr int SMALLEST_FONT_PX = 4;

QFont cell_font(int px = CELL_FONT_PX) {
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(px);
  return f;
}

QFont title_font(const GridPrintSettings& s) {
  QFont f(s.title_font.isEmpty() ? QStringLiteral("宋体") : s.title_font);
  f.setPixelSize(qRound(points_to_px(s.title_size > 0 ? s.title_size : 12)));
  f.setBold(s.title_bold);
  return f;
}

Qt::Alignment horizontal(int code) {
  return code == 2 ? Qt::AlignHCenter : code == 3 ? Qt::AlignRight : Qt::AlignLeft;
}

// Room left and right of a cell's text, and above and below a text of several lines.
constexpr double TEXT_INSET = 3;

QString printed_text(const GridData& d, int r, int c) {
  QString text = d.shown_text(r, c);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

bool shows_check(const GridData& d, int r, int c) {
  const GridCell* cell = d.cell(r, c);
  return cell && (cell->kind == CellKind::Check ||
                  (d.column_kinds[c] == InputKind::CheckBox && cell->text.isEmpty()));
}

}  // namespace

GridPrinter::GridPrinter(const GridData& data, const GridPrintSettings& settings, QSizeF paper)
    : d_(data), s_(settings), paper_(paper) {
  left_ = tenth_mm_to_px(s_.page_setting(3));
  top_ = tenth_mm_to_px(s_.page_setting(1));
  width_ = std::max(1.0, paper.width() - left_ - tenth_mm_to_px(s_.page_setting(4)));
  height_ = std::max(1.0, paper.height() - top_ - tenth_mm_to_px(s_.page_setting(2)));

  x_.assign(1, 0.0);
  for (int c = 0; c < d_.cols; ++c) x_.push_back(x_.back() + d_.column_width(c));
  scale_ = x_.back() > width_ ? width_ / x_.back() : 1.0;
  if (!s_.title.isEmpty()) title_height_ = QFontMetricsF(title_font(s_)).height() * 1.6;
  const double available = std::max(1.0, (height_ - title_height_) / scale_);

  // A text too long for its cell, or for its merged region, goes on over more lines within that
  // width (as do lines of its own) and the row grows (the last row of a region of several), so that nothing is cut on paper.
  // A text that would still not fit on a page is printed smaller until it does. Cells of one row go
  // first, so that a region of several rows sees the rows as they have grown.
  for (int r = 0; r < d_.rows; ++r) heights_.push_back(d_.row_height(r));
  for (const bool several_rows : {false, true})
    for (int r = 0; r < d_.rows; ++r)
      for (int c = 0; c < d_.cols; ++c) {
        const QRect region = region_of(r, c);
        if (region.top() != r || region.left() != c || (region.height() > 1) != several_rows) continue;
        if (shows_check(d_, r, c) || printed_text(d_, r, c).isEmpty()) continue;
        double above = 0;  // the region's rows before its last, which do not grow
        for (int k = region.top(); k < region.bottom(); ++k) above += heights_[std::size_t(k)];
        // The whole region on one page, with room for each of its rows to be rounded up.
        const double room = std::max(1.0, std::floor(available) - region.height());
        double needed = text_height(r, c);
        for (int px = CELL_FONT_PX - 1; needed > room && px >= SMALLEST_FONT_PX; --px) {
          font_px_[{r, c}] = px;
          needed = text_height(r, c);
        }
        double& last = heights_[std::size_t(region.bottom())];
        last = std::max(last, needed - above);
      }
  for (double& h : heights_) h = std::ceil(h);

  // Page breaks fall between rows that no merged region joins, where that is possible.
  std::vector<char> can_break(std::size_t(d_.rows) + 1, 1);
  for (const QRect& s : d_.spans)
    for (int r = s.top() + 1; r <= s.bottom(); ++r) can_break[r] = 0;
  int start = 0;
  while (start < d_.rows) {
    double y = 0;
    int end = start;
    while (end < d_.rows && (end == start || y + row_height(end) <= available)) {
      y += row_height(end);
      ++end;
    }
    if (end < d_.rows && !can_break[end]) {
      int b = end - 1;
      while (b > start && !can_break[b]) --b;
      if (b > start) end = b;
    }
    pages_.emplace_back(start, end - 1);
    start = end;
  }
  if (pages_.empty()) pages_.emplace_back(0, -1);  // the title alone
}

void GridPrinter::paint_page(QPainter& p, int page) const {
  if (page < 0 || page >= page_count()) return;
  auto [first, last] = pages_[page];
  p.save();
  p.translate(left_, top_);
  if (!s_.title.isEmpty()) {
    p.setFont(title_font(s_));
    p.setPen(Qt::black);
    // Aligned over the grid as printed, not over the whole paper.
    double grid_width = std::min(width_, x_.back() * scale_);
    p.drawText(QRectF(0, 0, grid_width > 0 ? grid_width : width_, title_height_),
               horizontal(s_.title_align) | Qt::AlignVCenter, s_.title);
  }
  p.translate(0, title_height_);
  p.scale(scale_, scale_);

  std::vector<double> y(1, 0.0);
  for (int r = first; r <= last; ++r) y.push_back(y.back() + row_height(r));
  auto row_top = [&](int r) { return y[r - first]; };

  // Two passes, so that no cell's light grid line covers a neighbour's border.
  for (int pass = 0; pass < 2; ++pass)
    for (int r = first; r <= last; ++r)
      for (int c = 0; c < d_.cols; ++c) {
        QRect s = d_.span_at(r, c);
        if (s.isNull()) {
          paint_cell(p, r, c, QRectF(x_[c], row_top(r), x_[c + 1] - x_[c], row_height(r)), pass);
          continue;
        }
        // A merged region is drawn once, from its first cell or, when a page break had to cut
        // it, again from the page's first row.
        bool anchor = s.left() == c && (s.top() == r || (r == first && s.top() < first));
        if (!anchor) continue;
        int bottom = std::min(s.bottom(), last);
        QRectF rect(x_[s.left()], row_top(r), x_[s.right() + 1] - x_[s.left()],
                    row_top(bottom) + row_height(bottom) - row_top(r));
        paint_cell(p, s.top(), s.left(), rect, pass);
      }
  p.restore();
}

void GridPrinter::paint_cell(QPainter& p, int r, int c, const QRectF& rect, int pass) const {
  const GridCell& cell = *d_.cell(r, c);
  const CellFormat& f = d_.format_of(cell);
  if (pass == 1) {
    if (!f.borders) return;
    p.setPen(QPen(Qt::black, 1));
    if (f.borders & BORDER_LEFT) p.drawLine(rect.topLeft(), rect.bottomLeft());
    if (f.borders & BORDER_TOP) p.drawLine(rect.topLeft(), rect.topRight());
    if (f.borders & BORDER_RIGHT) p.drawLine(rect.topRight(), rect.bottomRight());
    if (f.borders & BORDER_BOTTOM) p.drawLine(rect.bottomLeft(), rect.bottomRight());
    return;
  }
  // Light grid lines as on the screen; the borders come in the second pass.
  p.setPen(QPen(QColor(200, 200, 200), 0.5));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect);

  if (shows_check(d_, r, c)) {
    const double box = 11;
    QRectF b(rect.center().x() - box / 2, rect.center().y() - box / 2, box, box);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(b);
    if (cell.kind == CellKind::Check && cell.checked) {
      QPainterPath tick;
      tick.moveTo(b.left() + 2, b.center().y());
      tick.lineTo(b.left() + box * 0.42, b.bottom() - 2);
      tick.lineTo(b.right() - 2, b.top() + 2);
      p.setPen(QPen(Qt::black, 1.5));
      p.drawPath(tick);
    }
  } else {
    const QString text = printed_text(d_, r, c);
    if (!text.isEmpty()) {
      p.setPen(QColor(f.bgr & 0xFF, (f.bgr >> 8) & 0xFF, (f.bgr >> 16) & 0xFF));
      p.setFont(font_of(r, c));
      p.drawText(rect.adjusted(TEXT_INSET, 0, -TEXT_INSET, 0),
                 horizontal(f.align) | Qt::AlignVCenter | wrap_of(r, c), text);
    }
  }
}

QRect GridPrinter::region_of(int r, int c) const {
  const QRect s = d_.span_at(r, c);
  return s.isNull() ? QRect(c, r, 1, 1) : s;
}

double GridPrinter::text_width(int r, int c) const {
  const QRect region = region_of(r, c);
  return std::max(1.0, x_[region.right() + 1] - x_[region.left()] - 2 * TEXT_INSET);
}

QFont GridPrinter::font_of(int r, int c) const {
  const auto it = font_px_.find({r, c});
  return cell_font(it == font_px_.end() ? CELL_FONT_PX : it->second);
}

int GridPrinter::wrap_of(int r, int c) const {
  if (shows_check(d_, r, c)) return 0;
  const QString text = printed_text(d_, r, c);
  if (text.isEmpty()) return 0;
  const double width = text_width(r, c);
  const QFontMetricsF fm(font_of(r, c));
  const QRectF one_line = fm.boundingRect(QRectF(0, 0, 1e6, 1e6), 0, text);
  if (one_line.width() <= width) return 0;
  // Between words and Chinese characters where that is enough; a word wider than the column is
  // broken between its letters.
  return fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).width() <= width
             ? int(Qt::TextWordWrap)
             : int(Qt::TextWrapAnywhere);
}

double GridPrinter::text_height(int r, int c) const {
  const QFontMetricsF fm(font_of(r, c));
  return fm.boundingRect(QRectF(0, 0, text_width(r, c), 1e6), wrap_of(r, c), printed_text(d_, r, c)).height() +
         2 * TEXT_INSET;
}

PrintedGrid GridPrinter::record() const {
  PrintedGrid g;
  g.title = s_.title;
  g.title_font = s_.title_font;
  g.title_size = s_.title_size;
  g.title_bold = s_.title_bold;
  g.title_align = s_.title_align;
  g.page_settings = s_.page_settings;
  for (int c = 0; c < d_.cols; ++c) g.column_widths.push_back(d_.column_width(c));
  for (int r = 0; r < d_.rows; ++r) g.row_heights.push_back(int(row_height(r)));
  for (int r = 0; r < d_.rows; ++r) {
    QStringList row;
    for (int c = 0; c < d_.cols; ++c) {
      QRect s = d_.span_at(r, c);
      if (!s.isNull() && (s.top() != r || s.left() != c)) row << QString();
      else if (shows_check(d_, r, c))
        row << (d_.cell(r, c)->checked ? QStringLiteral("☑") : QStringLiteral("☐"));
      else row << d_.shown_text(r, c);
    }
    g.cells.push_back(row);
  }
  g.pages = page_count();
  return g;
}

}  // namespace platform
