#pragma once
// The store behind the grid control: cells row by row, a small table of distinct cell formats,
// row heights, column widths and input kinds, and the merged regions. Program writes go through the
// named operations and never through setData(); setData() is reached only from an editor or a
// check box the operator used.
#include <QAbstractTableModel>
#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

enum class CellKind : quint8 { Text = 1, Check = 5 };
enum class InputKind : quint8 { Text = 1, Date = 3, DropDown = 4, CheckBox = 5 };

// Borders: which bit is which side.
constexpr int BORDER_LEFT = 1;
constexpr int BORDER_TOP = 2;
constexpr int BORDER_RIGHT = 4;
constexpr int BORDER_BOTTOM = 8;

struct CellFormat {
  qint32 bgr = 0;       // text colour as blue<<16 | green<<8 | red
  quint8 align = 0;     // 0 default, 1 left, 2 centred, 3 right
  quint8 borders = 0;   // BORDER_* bits
  bool masked = false;  // shown as bullets, edited in password mode
  bool operator==(const CellFormat&) const = default;
  quint64 key() const {
    return (quint64(quint32(bgr)) << 32) | (quint64(align) << 16) | (quint64(borders) << 8) |
           quint64(masked ? 1 : 0);
  }
};

struct GridCell {
  QString text;
  quint16 fmt = 0;  // index into the format table; 0 is the default format
  CellKind kind = CellKind::Text;
  bool checked = false;
  bool is_default() const { return kind == CellKind::Text && text.isEmpty() && fmt == 0; }
};

constexpr int DEFAULT_COLUMN_WIDTH = 80;
constexpr int DEFAULT_ROW_HEIGHT = 24;

// Everything the grid's own file keeps.
struct GridData {
  int rows = 0;
  int cols = 0;
  std::vector<GridCell> cells;                 // row-major, stride cols
  std::vector<CellFormat> formats{CellFormat{}};
  int default_column_width = DEFAULT_COLUMN_WIDTH;
  std::vector<int> column_widths;              // -1: follows the default width
  std::vector<InputKind> column_kinds;
  int default_row_height = DEFAULT_ROW_HEIGHT;
  std::vector<int> row_heights;                // 0: default height
  QVector<QRect> spans;                        // x = column, y = row

  const GridCell* cell(int r, int c) const {
    const std::size_t i = std::size_t(r) * cols + c;
    return (r >= 0 && r < rows && c >= 0 && c < cols && i < cells.size()) ? &cells[i] : nullptr;
  }
  const CellFormat& format_of(const GridCell& cell) const { return formats[cell.fmt]; }
  int column_width(int c) const {
    return column_widths[c] >= 0 ? column_widths[c] : default_column_width;
  }
  // Rows a grid pages in (GridModel::page_rows) have no entry and the default height.
  int row_height(int r) const {
    return r >= 0 && r < int(row_heights.size()) && row_heights[r] > 0 ? row_heights[r] : default_row_height;
  }
  // The merged region that holds (r, c), or a null rectangle.
  QRect span_at(int r, int c) const;
  // The text as shown: masked cells as one bullet per character.
  QString shown_text(int r, int c) const;
};

// The grid file: QDataStream, little-endian, magic "GRDF", version 1, written atomically.
[[nodiscard]] bool write_grid_file(const GridData& data, const QString& path);
// Nothing on a foreign, damaged or short file.
[[nodiscard]] bool read_grid_file(const QString& path, GridData& out);
// The bytes write_grid_file writes (tests compare them).
QByteArray grid_file_bytes(const GridData& data);

// The texts of rows [first, first + n) of a grid's paged rows, one list per row (a short list leaves
// the rest of its row empty); false when they cannot be read.
using PageFetch = std::function<bool(int first, int n, std::vector<QStringList>& rows)>;

class GridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  GridModel(int rows, int cols, QObject* parent = nullptr);
  ~GridModel() override;

  // The store: while rows are paged in, their cells are not in it (materialise() first).
  const GridData& data_store() const { return d_; }

  // ---- paged rows ----
  // The rows from `first_row` on (rows below it are cut or added first) become `count` rows that the
  // grid does not hold: their texts are fetched a page at a time when they are shown or read, and
  // only a few pages are kept. They take the default format until a region that covers all of them
  // is formatted. A program write into them (or any structural change but cutting them off) reads
  // them all into the store first. A fetch that fails leaves its rows empty and calls `on_failure`
  // once, after the event in which it happened.
  void page_rows(int first_row, int count, PageFetch fetch, std::function<void()> on_failure);
  bool paged() const { return paging_ != nullptr; }
  // Reads every paged row into the store (printing and saving need them all).
  void materialise();

  // ---- values (program writes; no signal until the pending flush) ----
  void set_text(int r, int c, const QString& text);
  void set_check(int r, int c, bool ticked);
  // The cell at (r, c), a paged one fetched if need be; valid until the next call.
  const GridCell* cell(int r, int c) const;
  const CellFormat& format_of(const GridCell& cell) const { return d_.format_of(cell); }
  // The text as shown: masked cells as one bullet per character.
  QString shown_text(int r, int c) const;
  // The operator toggled a check cell.
  void toggle_check(int r, int c);

  // ---- structure ----
  void set_row_count(int n);
  void set_column_count(int n);
  void insert_rows(int before, int k);
  void delete_row(int r);
  void delete_column(int c);
  void clear_all();
  void clear_region(int r1, int c1, int r2, int c2);
  void replace_all(GridData&& data);

  // ---- formats ----
  void update_formats(int r1, int c1, int r2, int c2, const std::function<void(CellFormat&)>& change);
  void merge(int r1, int c1, int r2, int c2);
  QRect span_at(int r, int c) const { return d_.span_at(r, c); }
  bool hidden_by_span(int r, int c) const;

  // ---- columns and rows ----
  void set_column_width(int c, int px) { if (c >= 0 && c < d_.cols) d_.column_widths[c] = px; }
  void set_default_column_width(int px) { d_.default_column_width = px; }
  void set_row_height(int r, int px);
  void set_default_row_height(int px) { d_.default_row_height = px; }
  void set_column_kind(int c, InputKind k) { if (c >= 0 && c < d_.cols) d_.column_kinds[c] = k; }
  InputKind column_kind(int c) const {
    return (c >= 0 && c < d_.cols) ? d_.column_kinds[c] : InputKind::Text;
  }

  // ---- editing ----
  void set_editable(bool on) { editable_ = on; }
  bool editable() const { return editable_; }
  // A check box is shown (and may toggle) in this cell.
  bool shows_check(int r, int c) const;

  // Emits one dataChanged for everything written since the last flush.
  Q_INVOKABLE void flush();

  // QAbstractTableModel
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  GridCell& at(int r, int c) { return d_.cells[std::size_t(r) * d_.cols + c]; }
  quint16 intern(const CellFormat& f);
  void rebuild_format_index();
  void mark_dirty(int r, int c);
  bool normalise(int& r1, int& c1, int& r2, int& c2) const;

  struct Paging;
  // The paged row that holds grid row r, or nullptr for a stored row.
  const GridCell* paged_cell(int r, int c) const;
  // Paged rows in [r1, r2] are read into the store first (a write is about to touch them).
  void materialise_rows(int r1, int r2);
  // Calls `on_failure` once, after the event that is under way.
  void report_failure(const std::function<void()>& on_failure);

  GridData d_;
  std::unique_ptr<Paging> paging_;
  QHash<quint64, quint16> format_index_;
  bool editable_ = true;
  // Pending change rectangle for the coalesced dataChanged.
  int dirty_r1_ = -1, dirty_c1_ = 0, dirty_r2_ = 0, dirty_c2_ = 0;
  bool flush_queued_ = false;
  bool failure_queued_ = false;
};

}  // namespace platform
