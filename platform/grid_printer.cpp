#include "platform/grid_printer.h"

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

QFont cell_font() {
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(12);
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
  // A text too long for its cell goes on over more lines and the row grows, so that nothing is cut
  // on paper; cells of a merged region keep the region's size.
  const QFontMetricsF fm(cell_font());
  for (int r = 0; r < d_.rows; ++r) {
    double h = d_.row_height(r);
    for (int c = 0; c < d_.cols; ++c) {
      const int wrap = wrap_of(r, c);
      if (!wrap) continue;
      const double width = std::max(1.0, x_[c + 1] - x_[c] - 2 * TEXT_INSET);
      h = std::max(h, fm.boundingRect(QRectF(0, 0, width, 1e6), wrap, printed_text(d_, r, c)).height() +
                          2 * TEXT_INSET);
    }
    heights_.push_back(std::ceil(h));
  }
  scale_ = x_.back() > width_ ? width_ / x_.back() : 1.0;
  if (!s_.title.isEmpty()) title_height_ = QFontMetricsF(title_font(s_)).height() * 1.6;

  // Page breaks fall between rows that no merged region joins, where that is possible.
  std::vector<char> can_break(std::size_t(d_.rows) + 1, 1);
  for (const QRect& s : d_.spans)
    for (int r = s.top() + 1; r <= s.bottom(); ++r) can_break[r] = 0;
  double available = std::max(1.0, (height_ - title_height_) / scale_);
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
  p.setFont(cell_font());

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
      p.drawText(rect.adjusted(TEXT_INSET, 0, -TEXT_INSET, 0),
                 horizontal(f.align) | Qt::AlignVCenter | wrap_of(r, c), text);
    }
  }
}

int GridPrinter::wrap_of(int r, int c) const {
  if (!d_.span_at(r, c).isNull() || shows_check(d_, r, c)) return 0;
  const QString text = printed_text(d_, r, c);
  if (text.isEmpty()) return 0;
  const double width = std::max(1.0, x_[c + 1] - x_[c] - 2 * TEXT_INSET);
  const QFontMetricsF fm(cell_font());
  const QRectF one_line = fm.boundingRect(QRectF(0, 0, 1e6, 1e6), 0, text);
  if (one_line.width() <= width) return 0;
  // Between words and Chinese characters where that is enough; a word wider than the column is
  // broken between its letters.
  return fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).width() <= width
             ? int(Qt::TextWordWrap)
             : int(Qt::TextWrapAnywhere);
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
