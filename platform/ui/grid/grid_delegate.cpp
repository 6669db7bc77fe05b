/*
 * Paints the grid's cells and makes, fills and reads back their editors; the grid control and its
 * model call these as Qt's view machinery needs them. Each paint reads a copy of its cell from the
 * model and draws a check box or the shown text, then its own right and bottom grid lines. Editors
 * are chosen by the column's input kind: a DateEditor for dates, an editable combo box filled from
 * the grid's choices, or a line edit. Cells that show a check box get no editor; editorEvent turns
 * their mouse release and Space into the grid's operator_toggle.
 */
#include "platform/ui/grid/grid_delegate.h"

#include <QApplication>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "platform/core/dates.h"
#include "platform/ui/grid/grid.h"
#include "platform/ui/grid/grid_model.h"

namespace platform {

QString date_cell_text(const QDate& date) {
  DateTime d;
  d.year = date.year();
  d.month = date.month();
  d.day = date.day();
  return QString::fromStdString(date_time_text(d, true));
}

QDate date_for_editor(const QString& cell_text) {
  if (auto d = to_date_time(cell_text.toStdString())) {
    QDate date(d->year, d->month, d->day);
    if (date.isValid()) return date;
  }
  // Any text that gives no valid calendar date opens the editor on today.
  DateTime now = current_time();
  return QDate(now.year, now.month, now.day);
}

DateEditor::DateEditor(QWidget* parent) : QLineEdit(parent) {
  // The trailing arrow action is the calendar button that sizeHint reserves room for.
  QAction* pick = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  pick->setToolTip(QStringLiteral("选择日期"));
  connect(pick, &QAction::triggered, this, &DateEditor::show_calendar);
}

std::optional<QDate> DateEditor::typed_date() const {
  const auto d = platform::typed_date(text().toStdString());
  if (!d) return std::nullopt;
  return QDate(d->year, d->month, d->day);
}

QSize DateEditor::sizeHint() const {
  QSize size = QLineEdit::sizeHint();
  // The whole date, the calendar button and the text margins.
  const int text = fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00"));
  const int button = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 8;
  size.setWidth(text + button + 12);
  return size;
}

void DateEditor::show_calendar() {
  // The calendar is made on the first opening only; later openings reuse it.
  if (!calendar_) {
    // A child of the editor, so that the grid does not take the focus moving into it for the end
    // of the edit.
    calendar_ = new QCalendarWidget(this);
    calendar_->setWindowFlags(Qt::Popup);
    calendar_->setGridVisible(true);
    connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate date) {
      setText(date_cell_text(date));
      calendar_->hide();
      setFocus();
    });
    // Activation (double click or Enter in the calendar) is forwarded to clicked, so it also
    // writes the date and closes the popup.
    connect(calendar_, &QCalendarWidget::activated, calendar_, &QCalendarWidget::clicked);
  }
  // Opens on the typed date when there is one, otherwise on the date an empty cell opens the
  // editor on.
  calendar_->setSelectedDate(typed_date().value_or(date_for_editor(QString())));
  calendar_->adjustSize();
  calendar_->move(mapToGlobal(QPoint(0, height())));
  calendar_->show();
  calendar_->setFocus();
}

QFont font_to_fit(const QFont& font, const QString& text, int width) {
  constexpr int narrowest = 80;  // percent of the font's own width
  const int natural = QFontMetrics(font).horizontalAdvance(text);
  // Example: a text 100 px wide in a 90 px cell is condensed (8000 ≤ 9000) from stretch 90 down;
  // in a 70 px cell 8000 > 7000, so the font stays and the text is clipped.
  if (natural <= width || width <= 0 || natural * narrowest > width * 100) return font;
  QFont condensed(font);
  // Starts at the stretch that would fit if width scaled linearly, and steps down one percent at a
  // time because real glyph widths round differently.
  for (int stretch = width * 100 / natural; stretch >= narrowest; --stretch) {
    condensed.setStretch(stretch);
    if (QFontMetrics(condensed).horizontalAdvance(text) <= width) return condensed;
  }
  return font;
}

GridDelegate::GridDelegate(Grid* grid, GridModel* model)
    : QStyledItemDelegate(grid), grid_(grid), model_(model) {}

QRect GridDelegate::check_rect(const QStyleOptionViewItem& option) const {
  const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget);
  int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
  // Centres the style's indicator in the cell; editorEvent uses the same rectangle to decide
  // whether a click hit the box.
  return QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  const GridData& d = model_->data_store();
  int r = index.row(), c = index.column();
  const GridCell* found = model_->cell(r, c);
  if (!found) return;
  // Copies: reading a neighbour of a paged row may drop the page that holds this one.
  const GridCell cell_copy = *found;
  const GridCell* cell = &cell_copy;
  const CellFormat f = model_->format_of(*cell);
  const QRect rect = option.rect;

  // Selection is a flat fill, not the style's highlight, so the text keeps its own stored colour.
  if (option.state & QStyle::State_Selected)
    painter->fillRect(rect, QColor(204, 228, 247));

  if (model_->shows_check(r, c)) {
    QStyleOptionViewItem box(option);
    box.rect = check_rect(option);
    box.state = QStyle::State_Enabled |
                ((cell->kind == CellKind::Check && cell->checked) ? QStyle::State_On : QStyle::State_Off);
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
  } else {
    QString text = model_->shown_text(r, c);
    if (!text.isEmpty()) {
      // CRLF becomes LF so a Windows line break draws as one break.
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      painter->save();
      // The stored integer is blue-green-red: 0x0000FF gives pure red.
      painter->setPen(QColor(f.bgr & 0xFF, (f.bgr >> 8) & 0xFF, (f.bgr >> 16) & 0xFF));
      const QRect inside = rect.adjusted(3, 0, -3, 0);
      // Only a one-line text is condensed; multi-line text keeps the cell font.
      painter->setFont(text.contains(QLatin1Char('\n')) ? option.font
                                                         : font_to_fit(option.font, text, inside.width()));
      Qt::Alignment h = f.align == 2 ? Qt::AlignHCenter : f.align == 3 ? Qt::AlignRight : Qt::AlignLeft;
      // The clip is the full cell, so a too-wide text is cut at the cell's edge rather than
      // spilling into neighbours.
      painter->setClipRect(rect);
      painter->drawText(inside, h | Qt::AlignVCenter, text);
      painter->restore();
    }
  }

  // Grid lines: each cell draws its right and bottom edge (the view's own grid is off), black
  // where this cell or its neighbour has a border there, so that bordered cells share one line.
  auto borders_at = [&](int rr, int cc) {
    // A cell covered by a merge reads the borders of the region's top-left cell, which holds the
    // region's format.
    const GridCell* other = model_->cell(rr, cc);
    if (!other) return 0;
    QRect s = d.span_at(rr, cc);
    if (!s.isNull()) other = model_->cell(s.top(), s.left());
    return int(model_->format_of(*other).borders);
  };
  QRect span = d.span_at(r, c);
  // For a merged region the neighbour tested is the one just past the region's right and bottom
  // edges.
  int right_col = span.isNull() ? c : span.right();
  int bottom_row = span.isNull() ? r : span.bottom();
  const QColor light(208, 208, 208);
  painter->save();
  bool right = (f.borders & BORDER_RIGHT) || (borders_at(r, right_col + 1) & BORDER_LEFT);
  bool bottom = (f.borders & BORDER_BOTTOM) || (borders_at(bottom_row + 1, c) & BORDER_TOP);
  painter->setPen(right ? QColor(Qt::black) : light);
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->setPen(bottom ? QColor(Qt::black) : light);
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  painter->setPen(Qt::black);
  // Left and top edges are drawn only in the first column and row; elsewhere the neighbour's right
  // or bottom line covers them.
  if (c == 0 && (f.borders & BORDER_LEFT)) painter->drawLine(rect.topLeft(), rect.bottomLeft());
  if (r == 0 && (f.borders & BORDER_TOP)) painter->drawLine(rect.topLeft(), rect.topRight());
  painter->restore();

  if (option.state & QStyle::State_HasFocus) {
    painter->save();
    painter->setPen(QPen(QColor(0, 90, 200), 2));
    painter->drawRect(rect.adjusted(1, 1, -1, -1));
    painter->restore();
  }
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  int r = index.row(), c = index.column();
  const GridCell* cell = model_->cell(r, c);
  // No editor outside the grid, and none for check-box columns: those cells change by toggling.
  if (!cell) return nullptr;
  QWidget* editor = nullptr;
  switch (model_->column_kind(c)) {
    case InputKind::CheckBox:
      return nullptr;
    case InputKind::Date: {
      auto* e = new DateEditor(parent);
      e->setFrame(false);
      editor = e;
      break;
    }
    case InputKind::DropDown: {
      auto* e = new QComboBox(parent);
      e->setEditable(true);
      e->setInsertPolicy(QComboBox::NoInsert);
      // Qt's completer matches without regard to letter case and would change typed names.
      e->setCompleter(nullptr);
      e->setFrame(false);
      // The combo takes the choices as they stand now, after any change made by the edit-begins
      // handler.
      e->addItems(grid_->cell_choices());  // a copy: later changes of the list leave it alone
      editor = e;
      break;
    }
    case InputKind::Text:
    default: {
      auto* e = new QLineEdit(parent);
      e->setFrame(false);
      // A masked cell edits with hidden characters, matching its painted dots.
      if (model_->data_store().format_of(*cell).masked) e->setEchoMode(QLineEdit::Password);
      editor = e;
      break;
    }
  }
  editor->setFont(option.font);
  // Lets the grid track the open editor so that it can commit or report it.
  grid_->editor_created(editor);
  return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const GridCell* cell = model_->cell(index.row(), index.column());
  QString text = cell ? cell->text : QString();
  // DateEditor is a QLineEdit, so it must be tested before the plain line edit in this chain.
  if (auto* e = qobject_cast<DateEditor*>(editor)) {
    // The editor opens on the cell's date rewritten in the cell form, or on today when the cell
    // holds no date.
    e->setText(date_cell_text(date_for_editor(text)));
  } else if (auto* e = qobject_cast<QComboBox*>(editor)) {
    // No list entry is preselected; only the cell's text shows, even when it is not among the
    // choices.
    e->setCurrentIndex(-1);
    e->setEditText(text);
  } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
    e->setText(text);
  }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
  QString text;
  if (auto* e = qobject_cast<DateEditor*>(editor)) {
    const auto date = e->typed_date();
    if (!date) return;  // no date: refused, the cell keeps its value
    text = date_cell_text(*date);
  } else if (auto* e = qobject_cast<QComboBox*>(editor)) text = e->currentText();
  else if (auto* e = qobject_cast<QLineEdit*>(editor)) text = e->text();
  else return;
  model->setData(index, text, Qt::EditRole);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const {
  QRect r = option.rect;
  // Example: a 60 px cell at x 500 in a 560 px viewport with a 120 px hint gets width 120, its
  // right edge 619 is past 559, so it moves to span 440–559.
  if (qobject_cast<DateEditor*>(editor) && r.width() < editor->sizeHint().width()) {
    // Wider than a narrow cell, kept inside the grid where the grid is wide enough.
    r.setWidth(editor->sizeHint().width());
    if (const QWidget* area = editor->parentWidget(); area && r.right() >= area->width())
      r.moveRight(std::max(area->width() - 1, r.width() - 1));
  }
  editor->setGeometry(r);
}

void GridDelegate::type_into(QWidget* editor, const QString& text) {
  QLineEdit* line = qobject_cast<QLineEdit*>(editor);
  // A combo box is typed into through its own line edit.
  if (auto* combo = qobject_cast<QComboBox*>(editor)) line = combo->lineEdit();
  if (!line) return;
  // insert() counts as typing (textEdited), so completion would act on it as on keys.
  line->selectAll();
  line->insert(text);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
  // Only checkable cells are handled here; everything else goes to the view's own editing.
  if (!(index.flags() & Qt::ItemIsUserCheckable)) return false;
  switch (event->type()) {
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() != Qt::LeftButton || !check_rect(option).contains(me->position().toPoint()))
        return false;
      grid_->operator_toggle(index);
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(event);
      // A double click on the box is consumed so the view does not act on it as well.
      return me->button() == Qt::LeftButton && check_rect(option).contains(me->position().toPoint());
    }
    case QEvent::KeyPress: {
      int key = static_cast<QKeyEvent*>(event)->key();
      if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
      grid_->operator_toggle(index);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace platform
