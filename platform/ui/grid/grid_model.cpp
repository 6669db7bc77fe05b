/*
 * Holds the grid's cells, formats, merges, sizes and input kinds and serves them to Qt's table
 * view. Cells are stored row by row in one vector, each naming an entry of a shared format table
 * that intern keeps free of duplicates. A tail of rows can instead be paged: their texts come from
 * a fetch callback a page at a time, kept in a small least-recently-used cache, and any write or
 * structural change first materialises them into the store. Cell changes mark a dirty rectangle
 * whose dataChanged is sent once from a queued flush; row and column changes go through Qt's
 * begin/end calls.
 */
#include "platform/ui/grid/grid_model.h"

#include <QColor>
#include <algorithm>
#include <unordered_map>

namespace platform {

QRect GridData::span_at(int r, int c) const {
  // A linear search; the first region containing the cell wins, and a cell in none gives a null
  // rectangle.
  for (const QRect& s : spans)
    if (s.contains(c, r)) return s;
  return {};
}

QString GridData::shown_text(int r, int c) const {
  const GridCell* cell = this->cell(r, c);
  if (!cell || cell->kind != CellKind::Text) return {};
  if (!formats[cell->fmt].masked) return cell->text;
  // One U+25CF dot per character, so a masked cell shows the length but not the text.
  return QString(cell->text.size(), QChar(0x25CF));
}

// Pages of rows fetched for display; a few are kept, the least recently used one goes first.
struct GridModel::Paging {
  // Example: with first 100, grid row 300 is paged row 200, so page 1, row 72 of that page.
  static constexpr int kPageRows = 128;
  static constexpr std::size_t kKeptPages = 48;
  int first = 0;  // the grid row of paged row 0
  int count = 0;
  PageFetch fetch;
  std::function<void()> on_failure;
  // Paged rows carry no cell formats of their own: every paged cell of a column shares this one.
  std::vector<quint16> formats;  // per column: the format of every paged cell
  struct Page {
    std::vector<GridCell> cells;
    quint64 used = 0;
  };
  std::unordered_map<int, Page> pages;
  quint64 clock = 0;
};

GridModel::GridModel(int rows, int cols, QObject* parent) : QAbstractTableModel(parent) {
  d_.rows = std::max(0, rows);
  d_.cols = std::max(0, cols);
  d_.cells.resize(std::size_t(d_.rows) * d_.cols);
  // -1 means the column uses the default width.
  d_.column_widths.assign(d_.cols, -1);
  d_.column_kinds.assign(d_.cols, InputKind::Text);
  d_.row_heights.assign(d_.rows, 0);
}

GridModel::~GridModel() = default;

// ---- paged rows -----------------------------------------------------------------------------

void GridModel::page_rows(int first_row, int count, PageFetch fetch, std::function<void()> on_failure) {
  // Earlier paged rows are dropped unread, leaving the store with the rows before the old paged
  // block.
  if (paging_) {
    // The earlier paged rows go unread.
    beginRemoveRows({}, paging_->first, d_.rows - 1);
    d_.rows = paging_->first;
    paging_.reset();
    endRemoveRows();
  }
  // Cuts the store back, or pads it with empty rows, so the paged block starts exactly at
  // first_row.
  set_row_count(std::max(0, first_row));
  if (count <= 0) return;
  auto p = std::make_unique<Paging>();
  p->first = d_.rows;
  p->count = count;
  p->fetch = std::move(fetch);
  p->on_failure = std::move(on_failure);
  p->formats.assign(std::size_t(d_.cols), 0);
  beginInsertRows({}, d_.rows, d_.rows + count - 1);
  d_.rows += count;
  paging_ = std::move(p);
  endInsertRows();
}

const GridCell* GridModel::cell(int r, int c) const {
  // Rows from the paged block on go to the page cache; others, and any out-of-range cell, go to
  // the store.
  if (paging_ && r >= paging_->first && r < d_.rows && c >= 0 && c < d_.cols) return paged_cell(r, c);
  return d_.cell(r, c);
}

QString GridModel::shown_text(int r, int c) const {
  const GridCell* cell = this->cell(r, c);
  if (!cell || cell->kind != CellKind::Text) return {};
  if (!d_.formats[cell->fmt].masked) return cell->text;
  return QString(cell->text.size(), QChar(0x25CF));
}

const GridCell* GridModel::paged_cell(int r, int c) const {
  Paging& p = *paging_;
  const int i = r - p.first;
  const int page = i / Paging::kPageRows;
  auto it = p.pages.find(page);
  if (it == p.pages.end()) {
    // When the cache is full, the least recently used page makes room.
    if (p.pages.size() >= Paging::kKeptPages)
      p.pages.erase(std::min_element(p.pages.begin(), p.pages.end(), [](const auto& a, const auto& b) {
        return a.second.used < b.second.used;
      }));
    const int first = page * Paging::kPageRows;
    // The last page may be short: with count 250, page 1 starts at 128 and holds 122 rows.
    const int n = std::min(Paging::kPageRows, p.count - first);
    Paging::Page fresh;
    fresh.cells.resize(std::size_t(n) * d_.cols);
    std::vector<QStringList> rows;
    if (p.fetch && p.fetch(first, n, rows)) {
      // Short answers are tolerated: missing rows or columns stay empty.
      for (int k = 0; k < n && k < int(rows.size()); ++k)
        for (int col = 0; col < d_.cols && col < rows[k].size(); ++col)
          fresh.cells[std::size_t(k) * d_.cols + col].text = rows[k][col];
    } else {
      // Kept as it is (empty), so that painting does not ask again and again; said once.
      const_cast<GridModel*>(this)->report_failure(p.on_failure);
    }
    for (int k = 0; k < n; ++k)
      for (int col = 0; col < d_.cols; ++col) fresh.cells[std::size_t(k) * d_.cols + col].fmt = p.formats[col];
    it = p.pages.emplace(page, std::move(fresh)).first;
  }
  // Every read, not only the fetch, renews the page, so pages being painted stay cached.
  it->second.used = ++p.clock;
  return &it->second.cells[std::size_t(i % Paging::kPageRows) * d_.cols + c];
}

void GridModel::report_failure(const std::function<void()>& on_failure) {
  // Several failures before the queued call runs produce a single report.
  if (failure_queued_ || !on_failure) return;
  failure_queued_ = true;
  // Queued, so the handler runs from the event loop and not inside a paint or data call that hit
  // the failure.
  QMetaObject::invokeMethod(
      this,
      [this, on_failure] {
        failure_queued_ = false;
        on_failure();
      },
      Qt::QueuedConnection);
}

void GridModel::materialise() {
  if (paging_) materialise_rows(paging_->first, d_.rows - 1);
}

void GridModel::materialise_rows(int r1, int r2) {
  // Any range touching the paged block converts the whole block, since the store only holds
  // complete rows.
  if (!paging_ || r2 < paging_->first || r1 >= d_.rows || r2 < r1) return;
  // All of them: the store holds whole rows from the first on.
  std::unique_ptr<Paging> p = std::move(paging_);
  d_.cells.resize(std::size_t(d_.rows) * d_.cols);
  d_.row_heights.resize(std::size_t(d_.rows), 0);
  constexpr int kChunk = 4096;
  bool failed = false;
  std::vector<QStringList> rows;
  for (int first = 0; first < p->count; first += kChunk) {
    const int n = std::min(kChunk, p->count - first);
    rows.clear();
    // After one failed fetch the remaining chunks are not asked; those rows keep empty text but
    // still get their column formats.
    if (failed || !p->fetch || !p->fetch(first, n, rows)) {
      failed = true;
      rows.clear();
    }
    for (int k = 0; k < n; ++k) {
      GridCell* row = &d_.cells[std::size_t(p->first + first + k) * d_.cols];
      for (int col = 0; col < d_.cols; ++col) {
        row[col].fmt = p->formats[col];
        if (k < int(rows.size()) && col < rows[k].size()) row[col].text = rows[k][col];
      }
    }
  }
  if (failed) report_failure(p->on_failure);
  // Two corner marks make the dirty rectangle cover every converted cell.
  if (d_.rows > p->first && d_.cols > 0) {
    mark_dirty(p->first, 0);
    mark_dirty(d_.rows - 1, d_.cols - 1);
  }
}

// ---- values ---------------------------------------------------------------------------------

void GridModel::set_text(int r, int c, const QString& text) {
  // Accepts a stored cell or a paged one; anything else is ignored.
  if (!d_.cell(r, c) && !(paging_ && r >= paging_->first && r < d_.rows && c >= 0 && c < d_.cols)) return;
  materialise_rows(r, r);
  GridCell& cell = at(r, c);
  cell.text = text;
  cell.kind = CellKind::Text;
  cell.checked = false;
  mark_dirty(r, c);
}

void GridModel::set_check(int r, int c, bool ticked) {
  if (!cell(r, c)) return;
  materialise_rows(r, r);
  GridCell& cell = at(r, c);
  cell.text.clear();
  cell.kind = CellKind::Check;
  cell.checked = ticked;
  mark_dirty(r, c);
}

void GridModel::toggle_check(int r, int c) {
  const GridCell* old = cell(r, c);
  if (!old) return;
  // Anything not a ticked check cell becomes ticked, so an empty text cell in a check-box column
  // turns into a ticked check cell.
  bool now = !(old->kind == CellKind::Check && old->checked);
  set_check(r, c, now);
}

bool GridModel::shows_check(int r, int c) const {
  const GridCell* cell = this->cell(r, c);
  if (!cell) return false;
  if (cell->kind == CellKind::Check) return true;
  // An empty text cell in a check-box column shows an unticked box; a non-empty one shows its
  // text.
  return d_.column_kinds[c] == InputKind::CheckBox && cell->text.isEmpty();
}

bool GridModel::hidden_by_span(int r, int c) const {
  QRect s = d_.span_at(r, c);
  // Only the top-left cell of a merged region is visible; the rest are covered.
  return !s.isNull() && (s.top() != r || s.left() != c);
}

void GridModel::mark_dirty(int r, int c) {
  // The dirty area grows as one bounding rectangle; a change at (2,5) and one at (8,1) flush rows
  // 2–8, columns 1–5.
  if (dirty_r1_ < 0) {
    dirty_r1_ = dirty_r2_ = r;
    dirty_c1_ = dirty_c2_ = c;
  } else {
    dirty_r1_ = std::min(dirty_r1_, r);
    dirty_r2_ = std::max(dirty_r2_, r);
    dirty_c1_ = std::min(dirty_c1_, c);
    dirty_c2_ = std::max(dirty_c2_, c);
  }
  if (!flush_queued_) {
    flush_queued_ = true;
    // At most one flush is queued, so many changes in one turn of the event loop send one
    // dataChanged.
    QMetaObject::invokeMethod(this, "flush", Qt::QueuedConnection);
  }
}

void GridModel::flush() {
  flush_queued_ = false;
  if (dirty_r1_ < 0) return;
  int r1 = dirty_r1_, c1 = dirty_c1_;
  // Rows or columns may have been removed since marking, so the rectangle is cut to the present
  // size and skipped when nothing remains.
  int r2 = std::min(dirty_r2_, d_.rows - 1), c2 = std::min(dirty_c2_, d_.cols - 1);
  dirty_r1_ = -1;
  if (r1 > r2 || c1 > c2) return;
  emit dataChanged(index(r1, c1), index(r2, c2));
}

// ---- structure ------------------------------------------------------------------------------

namespace {

// Drops regions that have become a single cell or nothing.
void drop_trivial(QVector<QRect>& spans) {
  spans.erase(std::remove_if(spans.begin(), spans.end(),
                             [](const QRect& s) { return s.width() * s.height() <= 1; }),
              spans.end());
}

}  // namespace

void GridModel::set_row_count(int n) {
  if (n < 0 || n == d_.rows) return;
  if (paging_) {
    // Growing past the paged block's start keeps its rows, so they are read into the store first.
    if (n > paging_->first) {
      materialise();
    } else {
      // Cut off unread.
      beginRemoveRows({}, paging_->first, d_.rows - 1);
      d_.rows = paging_->first;
      paging_.reset();
      endRemoveRows();
      if (n == d_.rows) return;
    }
  }
  if (n < d_.rows) {
    beginRemoveRows({}, n, d_.rows - 1);
    d_.rows = n;
    d_.cells.resize(std::size_t(n) * d_.cols);
    d_.row_heights.resize(n);
    for (QRect& s : d_.spans) {
      // Regions starting below the cut vanish, those crossing it are shortened, and any left as
      // one cell are dropped.
      if (s.top() >= n) s = QRect();
      else if (s.bottom() >= n) s.setBottom(n - 1);
    }
    drop_trivial(d_.spans);
    endRemoveRows();
  } else {
    beginInsertRows({}, d_.rows, n - 1);
    d_.rows = n;
    d_.cells.resize(std::size_t(n) * d_.cols);
    d_.row_heights.resize(n, 0);
    endInsertRows();
  }
}

void GridModel::set_column_count(int n) {
  if (n < 0 || n == d_.cols) return;
  // The cell vector's row stride changes, so paged rows must be in the store before cells are
  // moved.
  materialise();
  auto restride = [this, n] {
    std::vector<GridCell> cells(std::size_t(d_.rows) * n);
    int keep = std::min(n, d_.cols);
    for (int r = 0; r < d_.rows; ++r)
      for (int c = 0; c < keep; ++c) cells[std::size_t(r) * n + c] = std::move(at(r, c));
    d_.cells = std::move(cells);
  };
  if (n < d_.cols) {
    beginRemoveColumns({}, n, d_.cols - 1);
    restride();
    d_.cols = n;
    d_.column_widths.resize(n);
    d_.column_kinds.resize(n);
    for (QRect& s : d_.spans) {
      if (s.left() >= n) s = QRect();
      else if (s.right() >= n) s.setRight(n - 1);
    }
    drop_trivial(d_.spans);
    endRemoveColumns();
  } else {
    beginInsertColumns({}, d_.cols, n - 1);
    restride();
    d_.cols = n;
    d_.column_widths.resize(n, -1);
    d_.column_kinds.resize(n, InputKind::Text);
    endInsertColumns();
  }
}

void GridModel::insert_rows(int before, int k) {
  if (k <= 0 || before < 0 || before > d_.rows) return;
  materialise();
  beginInsertRows({}, before, before + k - 1);
  d_.cells.insert(d_.cells.begin() + std::ptrdiff_t(before) * d_.cols, std::size_t(k) * d_.cols,
                  GridCell{});
  d_.row_heights.insert(d_.row_heights.begin() + before, std::size_t(k), 0);
  d_.rows += k;
  for (QRect& s : d_.spans) {
    // Regions below the insertion shift down; a region spanning it gets taller.
    if (s.top() >= before) s.translate(0, k);
    else if (s.bottom() >= before) s.setBottom(s.bottom() + k);  // inserted inside: it grows
  }
  endInsertRows();
}

void GridModel::delete_row(int r) {
  if (r < 0 || r >= d_.rows) return;
  materialise();
  beginRemoveRows({}, r, r);
  d_.cells.erase(d_.cells.begin() + std::ptrdiff_t(r) * d_.cols,
                 d_.cells.begin() + std::ptrdiff_t(r + 1) * d_.cols);
  d_.row_heights.erase(d_.row_heights.begin() + r);
  d_.rows -= 1;
  for (QRect& s : d_.spans) {
    // Regions below shift up; one containing the row loses a row and may become trivial.
    if (s.top() > r) s.translate(0, -1);
    else if (s.bottom() >= r) s.setBottom(s.bottom() - 1);
  }
  drop_trivial(d_.spans);
  endRemoveRows();
}

void GridModel::delete_column(int c) {
  if (c < 0 || c >= d_.cols) return;
  materialise();
  beginRemoveColumns({}, c, c);
  int n = d_.cols - 1;
  std::vector<GridCell> cells(std::size_t(d_.rows) * n);
  for (int r = 0; r < d_.rows; ++r)
    for (int k = 0, out = 0; k < d_.cols; ++k)
      if (k != c) cells[std::size_t(r) * n + out++] = std::move(at(r, k));
  d_.cells = std::move(cells);
  d_.cols = n;
  d_.column_widths.erase(d_.column_widths.begin() + c);
  d_.column_kinds.erase(d_.column_kinds.begin() + c);
  for (QRect& s : d_.spans) {
    if (s.left() > c) s.translate(-1, 0);
    else if (s.right() >= c) s.setRight(s.right() - 1);
  }
  drop_trivial(d_.spans);
  endRemoveColumns();
}

void GridModel::clear_all() {
  beginResetModel();
  if (paging_) {
    // Every cell is emptied anyway: the paged rows become empty rows of the store, unread.
    paging_.reset();
    d_.cells.resize(std::size_t(d_.rows) * d_.cols);
    d_.row_heights.resize(std::size_t(d_.rows), 0);
  }
  std::fill(d_.cells.begin(), d_.cells.end(), GridCell{});
  // Only the default format remains, and the index is rebuilt to match it.
  d_.formats.assign(1, CellFormat{});
  d_.spans.clear();
  std::fill(d_.row_heights.begin(), d_.row_heights.end(), 0);
  rebuild_format_index();
  // Pending marks are dropped; the model reset repaints everything anyway.
  dirty_r1_ = -1;
  endResetModel();
}

void GridModel::clear_region(int r1, int c1, int r2, int c2) {
  if (!normalise(r1, c1, r2, c2)) return;
  materialise_rows(r1, r2);
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) {
      // Values only: each cell keeps its format index.
      GridCell& cell = at(r, c);
      cell.text.clear();
      cell.kind = CellKind::Text;
      cell.checked = false;
    }
  mark_dirty(r1, c1);
  mark_dirty(r2, c2);
}

void GridModel::replace_all(GridData&& data) {
  beginResetModel();
  // Paging is dropped unread, since the new data replaces every row.
  paging_.reset();
  d_ = std::move(data);
  rebuild_format_index();
  dirty_r1_ = -1;
  endResetModel();
}

// ---- formats --------------------------------------------------------------------------------

bool GridModel::normalise(int& r1, int& c1, int& r2, int& c2) const {
  if (r1 > r2) std::swap(r1, r2);
  if (c1 > c2) std::swap(c1, c2);
  // Example: (5,2,1,-3) on a 4 x 3 grid becomes rows 1–3, columns 0–2; a region wholly outside
  // gives false.
  if (r2 < 0 || c2 < 0 || r1 >= d_.rows || c1 >= d_.cols) return false;
  r1 = std::max(r1, 0);
  c1 = std::max(c1, 0);
  r2 = std::min(r2, d_.rows - 1);
  c2 = std::min(c2, d_.cols - 1);
  return true;
}

void GridModel::rebuild_format_index() {
  format_index_.clear();
  // Maps each format's key to its table index, so equal formats are found rather than added again.
  for (std::size_t i = 0; i < d_.formats.size(); ++i)
    format_index_.insert(d_.formats[i].key(), quint16(i));
}

quint16 GridModel::intern(const CellFormat& f) {
  auto it = format_index_.constFind(f.key());
  if (it != format_index_.constEnd()) return *it;
  if (d_.formats.size() >= 0xFFFF) return 0;  // cannot happen with the handful of formats windows use
  d_.formats.push_back(f);
  quint16 i = quint16(d_.formats.size() - 1);
  format_index_.insert(f.key(), i);
  return i;
}

void GridModel::update_formats(int r1, int c1, int r2, int c2,
                               const std::function<void(CellFormat&)>& change) {
  if (!normalise(r1, c1, r2, c2)) return;
  // Each distinct old format is changed and interned once, however many cells share it.
  std::unordered_map<quint16, quint16> done;  // old format -> new format
  auto changed = [&](quint16 fmt) {
    auto it = done.find(fmt);
    if (it == done.end()) {
      CellFormat f = d_.formats[fmt];
      change(f);
      it = done.emplace(fmt, intern(f)).first;
    }
    return it->second;
  };
  int stored_end = r2;  // the last stored row of the region
  if (paging_ && r2 >= paging_->first) {
    if (r1 <= paging_->first && r2 == d_.rows - 1) {
      // Every paged row: the columns' format for them changes, and the kept pages are read again.
      for (int c = c1; c <= c2; ++c) paging_->formats[c] = changed(paging_->formats[c]);
      // Cached pages hold the old formats, so they are dropped and fetched again when shown.
      paging_->pages.clear();
      stored_end = paging_->first - 1;
    } else {
      // A region covering only part of the paged block converts the block into the store.
      materialise_rows(r1, r2);
    }
  }
  for (int r = r1; r <= stored_end; ++r)
    for (int c = c1; c <= c2; ++c) {
      GridCell& cell = at(r, c);
      cell.fmt = changed(cell.fmt);
    }
  mark_dirty(r1, c1);
  mark_dirty(r2, c2);
}

void GridModel::merge(int r1, int c1, int r2, int c2) {
  if (!normalise(r1, c1, r2, c2)) return;
  materialise_rows(r1, r2);
  QRect region(QPoint(c1, r1), QPoint(c2, r2));
  // Any region touching the new one is removed, so regions never overlap.
  d_.spans.erase(std::remove_if(d_.spans.begin(), d_.spans.end(),
                                [&](const QRect& s) { return s.intersects(region); }),
                 d_.spans.end());
  // A one-cell region only clears the merges it touches.
  if (region.width() * region.height() > 1) d_.spans.push_back(region);
  mark_dirty(r1, c1);
  mark_dirty(r2, c2);
}

void GridModel::set_row_height(int r, int px) {
  if (r < 0 || r >= d_.rows) return;
  materialise_rows(r, r);
  // Zero or less means the row uses the default height.
  d_.row_heights[r] = px > 0 ? px : 0;
}

// ---- QAbstractTableModel --------------------------------------------------------------------

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : d_.rows; }

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : d_.cols;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  const GridCell* found = this->cell(index.row(), index.column());
  if (!found) return {};
  // Copied because reading neighbouring paged cells may evict this cell's page.
  const GridCell cell_copy = *found;  // a paged cell's page may go while its neighbours are read
  const GridCell* cell = &cell_copy;
  int r = index.row(), c = index.column();
  switch (role) {
    case Qt::DisplayRole:
      // A cell showing a box has no display text; the box comes from CheckStateRole.
      if (shows_check(r, c)) return {};
      return shown_text(r, c);
    case Qt::EditRole:
      return cell->text;
    case Qt::ToolTipRole:
      // The whole text of a cell too narrow for it; never the clear text of a masked cell.
      if (shows_check(r, c) || d_.formats[cell->fmt].masked || cell->text.isEmpty()) return {};
      return cell->text;
    case Qt::CheckStateRole:
      if (!shows_check(r, c)) return {};
      // An empty text cell in a check-box column reports Unchecked.
      return (cell->kind == CellKind::Check && cell->checked) ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole: {
      qint32 bgr = d_.formats[cell->fmt].bgr;
      return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    }
    case Qt::TextAlignmentRole: {
      int a = d_.formats[cell->fmt].align;
      Qt::Alignment h = a == 2 ? Qt::AlignHCenter : a == 3 ? Qt::AlignRight : Qt::AlignLeft;
      return int(h | Qt::AlignVCenter);
    }
    default:
      return {};
  }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  int r = index.row(), c = index.column();
  if (!cell(r, c)) return false;
  if (role == Qt::EditRole) {
    set_text(r, c, value.toString());
    return true;
  }
  if (role == Qt::CheckStateRole) {
    set_check(r, c, value.toInt() == Qt::Checked);
    return true;
  }
  return false;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  int r = index.row(), c = index.column();
  if (r < 0 || r >= d_.rows || c < 0 || c >= d_.cols) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // With editing switched off, or for a covered cell of a merge, the cell can still be selected
  // but not changed.
  if (!editable_ || hidden_by_span(r, c)) return f;
  if (shows_check(r, c)) return f | Qt::ItemIsUserCheckable;
  if (d_.column_kinds[c] == InputKind::CheckBox) return f;  // a caption such as the header's
  return f | Qt::ItemIsEditable;
}

}  // namespace platform
