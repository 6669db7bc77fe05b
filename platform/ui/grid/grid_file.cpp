// The grid's own file. Layout (QDataStream, Qt 6.4 format, little-endian):
//   "GRDF", quint32 version 1
//   qint32 rows, qint32 columns, qint32 default column width
//   columns x qint32 width (-1: default), columns x quint8 input kind
//   qint32 default row height, quint32 n, n x (qint32 row, qint32 height)
//   quint32 n, n x format (qint32 bgr, quint8 align, quint8 borders, quint8 masked); entry 0 is the default
//   quint32 n, n x cell (qint32 row, qint32 column, quint8 kind, quint16 format,
//                        then QString text for a text cell or quint8 ticked for a check cell)
//   quint32 n, n x span (qint32 row, qint32 column, qint32 height, qint32 width)
// Only cells that differ from an empty default cell are written, row by row. The format table is
// written compacted in the order of first use, so saving a loaded grid gives the same bytes.
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <cstring>

#include "platform/core/files.h"
#include "platform/ui/grid/grid_model.h"

namespace platform {
namespace {

constexpr char MAGIC[4] = {'G', 'R', 'D', 'F'};
constexpr quint32 VERSION = 1;
// Far beyond any grid of the office (the usage-log history reaches about 2 million cells).
constexpr qint64 MAX_CELLS = 64LL * 1024 * 1024;

void prepare(QDataStream& s) {
  s.setVersion(QDataStream::Qt_6_4);
  s.setByteOrder(QDataStream::LittleEndian);
}

void write_to(QDataStream& s, const GridData& d) {
  prepare(s);
  s.writeRawData(MAGIC, 4);
  s << VERSION << qint32(d.rows) << qint32(d.cols) << qint32(d.default_column_width);
  for (int w : d.column_widths) s << qint32(w);
  for (InputKind k : d.column_kinds) s << quint8(k);
  s << qint32(d.default_row_height);
  quint32 n = 0;
  for (int h : d.row_heights) n += h > 0 ? 1 : 0;
  s << n;
  for (int r = 0; r < d.rows; ++r)
    if (d.row_heights[r] > 0) s << qint32(r) << qint32(d.row_heights[r]);

  // Compact the format table in order of first use.
  std::vector<int> remap(d.formats.size(), -1);
  std::vector<CellFormat> used{CellFormat{}};
  remap[0] = 0;
  quint32 cell_count = 0;
  for (const GridCell& cell : d.cells) {
    if (cell.is_default()) continue;
    ++cell_count;
    if (remap[cell.fmt] < 0) {
      remap[cell.fmt] = int(used.size());
      used.push_back(d.formats[cell.fmt]);
    }
  }
  s << quint32(used.size());
  for (const CellFormat& f : used)
    s << qint32(f.bgr) << quint8(f.align) << quint8(f.borders) << quint8(f.masked ? 1 : 0);

  s << cell_count;
  for (int r = 0; r < d.rows; ++r)
    for (int c = 0; c < d.cols; ++c) {
      const GridCell& cell = d.cells[std::size_t(r) * d.cols + c];
      if (cell.is_default()) continue;
      s << qint32(r) << qint32(c) << quint8(cell.kind) << quint16(remap[cell.fmt]);
      if (cell.kind == CellKind::Text) s << cell.text;
      else s << quint8(cell.checked ? 1 : 0);
    }

  s << quint32(d.spans.size());
  for (const QRect& sp : d.spans)
    s << qint32(sp.top()) << qint32(sp.left()) << qint32(sp.height()) << qint32(sp.width());
}

bool valid_kind(quint8 k) { return k == 1 || k == 3 || k == 4 || k == 5; }

}  // namespace

QByteArray grid_file_bytes(const GridData& data) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QDataStream s(&buffer);
  write_to(s, data);
  return bytes;
}

bool write_grid_file(const GridData& data, const QString& path) {
  // Through the one file writer, so that a sheet is the office's like every other file it shares.
  const QByteArray bytes = grid_file_bytes(data);
  return write_whole_file(path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool read_grid_file(const QString& path, GridData& out) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QDataStream s(&file);
  prepare(s);
  char magic[4];
  if (s.readRawData(magic, 4) != 4 || std::memcmp(magic, MAGIC, 4) != 0) return false;
  quint32 version = 0;
  qint32 rows = 0, cols = 0, default_width = 0;
  s >> version >> rows >> cols >> default_width;
  if (s.status() != QDataStream::Ok || version != VERSION || rows < 0 || cols < 0 ||
      rows > MAX_CELLS || cols > 0xFFFF || qint64(rows) * cols > MAX_CELLS)
    return false;

  GridData d;
  d.rows = rows;
  d.cols = cols;
  d.default_column_width = default_width;
  d.column_widths.resize(cols);
  d.column_kinds.resize(cols);
  for (int c = 0; c < cols; ++c) {
    qint32 w;
    s >> w;
    if (w < -1) return false;
    d.column_widths[c] = w;
  }
  for (int c = 0; c < cols; ++c) {
    quint8 k;
    s >> k;
    if (!valid_kind(k)) return false;
    d.column_kinds[c] = InputKind(k);
  }
  qint32 default_height = 0;
  quint32 n = 0;
  s >> default_height >> n;
  if (s.status() != QDataStream::Ok || n > quint32(rows)) return false;
  d.default_row_height = default_height;
  d.row_heights.assign(rows, 0);
  for (quint32 i = 0; i < n; ++i) {
    qint32 r, h;
    s >> r >> h;
    if (s.status() != QDataStream::Ok || r < 0 || r >= rows || h <= 0) return false;
    d.row_heights[r] = h;
  }

  s >> n;
  if (s.status() != QDataStream::Ok || n < 1 || n > 0xFFFF) return false;
  d.formats.clear();
  for (quint32 i = 0; i < n; ++i) {
    qint32 bgr;
    quint8 align, borders, masked;
    s >> bgr >> align >> borders >> masked;
    if (s.status() != QDataStream::Ok || masked > 1) return false;
    d.formats.push_back(CellFormat{bgr, align, borders, masked == 1});
  }
  if (!(d.formats[0] == CellFormat{})) return false;

  s >> n;
  if (s.status() != QDataStream::Ok || qint64(n) > qint64(rows) * cols) return false;
  d.cells.resize(std::size_t(rows) * cols);
  for (quint32 i = 0; i < n; ++i) {
    qint32 r, c;
    quint8 kind;
    quint16 fmt;
    s >> r >> c >> kind >> fmt;
    if (s.status() != QDataStream::Ok || r < 0 || r >= rows || c < 0 || c >= cols ||
        fmt >= d.formats.size() || (kind != quint8(CellKind::Text) && kind != quint8(CellKind::Check)))
      return false;
    GridCell& cell = d.cells[std::size_t(r) * cols + c];
    cell.kind = CellKind(kind);
    cell.fmt = fmt;
    if (cell.kind == CellKind::Text) {
      s >> cell.text;
    } else {
      quint8 ticked;
      s >> ticked;
      cell.checked = ticked != 0;
    }
  }

  s >> n;
  if (s.status() != QDataStream::Ok || n > quint32(rows) * quint32(std::max(cols, 1))) return false;
  for (quint32 i = 0; i < n; ++i) {
    qint32 r, c, h, w;
    s >> r >> c >> h >> w;
    if (s.status() != QDataStream::Ok || r < 0 || c < 0 || h < 1 || w < 1 || r + h > rows ||
        c + w > cols)
      return false;
    d.spans.push_back(QRect(c, r, w, h));
  }
  if (s.status() != QDataStream::Ok || !s.atEnd()) return false;
  out = std::move(d);
  return true;
}

}  // namespace platform
