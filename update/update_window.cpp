/*
 * Builds the update window's controls and serves as the run's display on them. The constructor
 * places a background label, a drawn picture, the status line, a hidden file list and a hidden
 * progress bar. It then sets on_first_shown to start the run, which ends the program itself.
 * set_status fits the status line's height to its wrapped caption, between 32 pixels and the top
 * of the bar, and repaints at once; the bar methods likewise repaint at once. StatusLine lays out
 * its own text with QTextLayout, so measuring and painting wrap the same way.
 */
#include "update/update_window.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

namespace update {
namespace {

// Reads the std::string as UTF-8, the encoding of listed_file::name.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The decoration beside the status line: a globe above an arrow pointing down.
QPixmap update_picture(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(0x2b, 0x6c, 0xb0));
  sky.setColorAt(1, QColor(0xd6, 0xe8, 0xf8));
  p.setPen(Qt::NoPen);
  p.setBrush(sky);
  p.drawRoundedRect(QRectF(0, 0, width, height), 8, 8);
  // A square of 70% of the width, 15% in from the left: for the 120 by 240 picture, 84 by 84 at
  // (18, 24).
  const QRectF globe(width * 0.15, height * 0.1, width * 0.7, width * 0.7);
  p.setBrush(QColor(0xf4, 0xf8, 0xfc));
  p.setPen(QPen(QColor(0x1d, 0x4e, 0x80), 2));
  p.drawEllipse(globe);
  p.setBrush(Qt::NoBrush);
  // The same ellipse narrowed by 30% of the globe's width on each side, a meridian 33.6 pixels
  // wide.
  p.drawEllipse(globe.adjusted(globe.width() * 0.3, 0, -globe.width() * 0.3, 0));
  p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
  // For 120 by 240, the arrow runs from 19.2 pixels below the globe (y 127.2) to y 211.2, with a
  // 24-pixel shaft and a 60-pixel head 30 pixels tall.
  const qreal x = width / 2.0, top = globe.bottom() + height * 0.08, bottom = height * 0.88;
  QPainterPath arrow;
  arrow.moveTo(x - 12, top);
  arrow.lineTo(x + 12, top);
  arrow.lineTo(x + 12, bottom - 30);
  arrow.lineTo(x + 30, bottom - 30);
  arrow.lineTo(x, bottom);
  arrow.lineTo(x - 30, bottom - 30);
  arrow.lineTo(x - 12, bottom - 30);
  arrow.closeSubpath();
  p.setPen(QPen(QColor(0x1d, 0x4e, 0x80), 2));
  p.setBrush(QColor(0xf0, 0xa0, 0x30));
  p.drawPath(arrow);
  return pixmap;
}

// The status line. A caption wraps at its blanks and, where one word (a long file name) is wider
// than the line, inside that word, so no part of it is cut at the edge.
class StatusLine : public QLabel {
 public:
  using QLabel::QLabel;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    QTextLayout layout;
    // The margins beside the contents: the width given is turned into a contents width, and the
    // height returned gets the vertical margins back.
    const int frame = this->width() - contentsRect().width();
    return static_cast<int>(std::ceil(lay_out(layout, width - frame))) + height() - contentsRect().height();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    QTextLayout layout;
    lay_out(layout, contentsRect().width());
    // Drawn at the contents' corner, with the same width heightForWidth measures with.
    layout.draw(&p, contentsRect().topLeft());
  }

 private:
  // Lays the caption out in lines of `width` pixels; gives their height.
  qreal lay_out(QTextLayout& layout, qreal width) const {
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setFont(font());
    layout.setText(text());
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // Keeps each line at least one pixel wide when the width is zero or less.
      line.setLineWidth(std::max<qreal>(width, 1));
      line.setPosition(QPointF(0, y));
      // y sums the line heights, so after the loop it is the whole caption's height.
      y += line.height();
    }
    layout.endLayout();
    return y;
  }
};

}  // namespace

update_window::update_window(QWidget* parent) : platform::Window(parent) {
  setObjectName("update_window");
  setWindowTitle("Merovane更新");
  resize(439, 321);

  background_ = new QLabel(client());
  platform::set_control_name(background_, "标签1");
  background_->setGeometry(0, 0, 433, 296);
  picture_ = new QLabel(client());
  platform::set_control_name(picture_, "标签2");
  picture_->setGeometry(24, 24, 120, 240);
  picture_->setPixmap(update_picture(120, 240));
  picture_->setAccessibleName("更新");
  status_line_ = new StatusLine("检查网络连接……", client());
  platform::set_control_name(status_line_, "标签3");
  status_line_->setGeometry(192, 88, 192, 32);
  // A long file name wraps onto the free lines above the bar rather than being cut.
  status_line_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  file_list_ = new platform::ListBox(client());
  platform::set_control_name(file_list_, "列表框1");
  file_list_->setGeometry(352, 24, 48, 48);
  file_list_->hide();
  progress_bar_ = new platform::ProgressBar(client());
  platform::set_control_name(progress_bar_, "多功能条1");
  progress_bar_->setGeometry(161, 152, 256, 32);
  progress_bar_->hide();

  // Never returns: the run ends the program.
  on_first_shown = [this] { run_update(); };
}

void update_window::run_update() { update::run_update(*this); }

void update_window::set_status(const std::string& caption) {
  status_line_->setText(q(caption));
  // The status line sits at y 88 and the bar at y 152, so a caption gets 32 to 64 pixels; a layout
  // 80 pixels tall is cut to 64.
  const int height =
      std::clamp(status_line_->heightForWidth(status_line_->width()), 32, progress_bar_->y() - status_line_->y());
  if (height == status_line_->height()) {
    // Same height: only the status line needs repainting.
    platform::refresh_display(status_line_);
  } else {
    // The lines a longer caption took are painted over too.
    status_line_->resize(status_line_->width(), height);
    platform::refresh_display(client());
  }
}

void update_window::refresh_status() { platform::refresh_display(status_line_); }

void update_window::list_files(const std::vector<std::string>& names) {
  QStringList items;
  items.reserve(static_cast<qsizetype>(names.size()));
  for (const auto& name : names) items << q(name);
  // The list stays hidden; it only holds the names.
  file_list_->list_add_items(items);
}

void update_window::show_bar(int maximum) {
  progress_bar_->set_maximum(maximum);
  progress_bar_->set_position(0);
  progress_bar_->show();
  platform::refresh_display(progress_bar_);
}

void update_window::set_bar_position(int position) {
  progress_bar_->set_position(position);
  platform::refresh_display(progress_bar_);
}

void update_window::hide_bar() { progress_bar_->hide(); }

}  // namespace update
