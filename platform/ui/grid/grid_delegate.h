#pragma once
// Painting and editors of the grid control. Editors are made from the column's input kind and the
// grid's choice list as they stand when the editor opens.
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <optional>

class QCalendarWidget;

namespace platform {

class Grid;
class GridModel;

class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  GridDelegate(Grid* grid, GridModel* model);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
  // Puts an operator's text into an open editor, as typing would (test seam).
  static void type_into(QWidget* editor, const QString& text);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  QRect check_rect(const QStyleOptionViewItem& option) const;
  Grid* grid_;
  GridModel* model_;
};

// The font a one-line cell text is painted in: the cell's own, or, for a text a little wider than
// the cell (a date in a narrow column), the same font condensed just enough (down to 80 %) that
// the whole text shows; a text much too wide is cut at the cell's edge as before.
QFont font_to_fit(const QFont& font, const QString& text, int width);

// The cell text of a date editor's date, and the date a cell text opens the editor on.
QString date_cell_text(const QDate& date);
QDate date_for_editor(const QString& cell_text);

// The grid's date editor: the date is typed as text, in the form the cell shows (2025-03-09) or a
// short form (2025-3-9, 2025/3/9, 20250309), or picked from a calendar that its button opens. It is
// as wide as the whole date needs, also over a narrow column. A text that is no date is never
// stored: the cell keeps what it held.
class DateEditor : public QLineEdit {
  Q_OBJECT
 public:
  explicit DateEditor(QWidget* parent);
  std::optional<QDate> typed_date() const;  // nothing when the text is no date
  QSize sizeHint() const override;
  void show_calendar();
  QCalendarWidget* calendar() const { return calendar_; }

 private:
  QCalendarWidget* calendar_ = nullptr;
};

}  // namespace platform
