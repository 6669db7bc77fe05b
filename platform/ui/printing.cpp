#include "platform/ui/printing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <map>

#include "platform/ui/controls.h"
#include "platform/ui/messages.h"

namespace platform {
namespace {

PrintSink* current_sink = nullptr;
int job_counter = 0;

// Text of the printer unit: 10 mm margins, the default print font at 10.5 pt.
constexpr double MARGIN_PX = 10.0 / 25.4 * 96.0;
constexpr double TENTH_MM_PX = 96.0 / 254.0;
const QSizeF A4_PX(210.0 / 25.4 * 96.0, 297.0 / 25.4 * 96.0);

QFont text_font() {
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(14);
  return f;
}

QString pdf_path() {
  QString path = QString::fromStdString(setting(settings::print_to_pdf));
  if (path.contains(QLatin1String("%n"))) path.replace(QLatin1String("%n"), QString::number(job_counter));
  return path;
}

QStringList split_lines(const QString& text) {
  static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
  return text.split(breaks);
}

// The pieces of one line that each fit `width` (pixels), breaking where the line-breaking rules
// allow: between Chinese characters, at the blanks between Latin words, never before a closing
// mark. A word wider than the whole width is cut between its characters. Blanks at a break stay
// with the piece before it and are not printed.
QStringList wrap_line(const QString& line, const QFontMetricsF& fm, double width) {
  auto fits = [&](qsizetype from, qsizetype to) {
    qsizetype end = to;
    while (end > from && line.at(end - 1).isSpace()) --end;
    return fm.horizontalAdvance(line.mid(from, end - from)) <= width;
  };
  auto piece = [&](qsizetype from, qsizetype to) {
    qsizetype end = to;
    while (end > from && line.at(end - 1).isSpace()) --end;
    return line.mid(from, end - from);
  };
  if (fits(0, line.size())) return {line};

  std::vector<qsizetype> breaks;  // allowed break positions, in order, the end included
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, line);
  for (qsizetype b = finder.toNextBoundary(); b > 0; b = finder.toNextBoundary()) breaks.push_back(b);
  if (breaks.empty() || breaks.back() != line.size()) breaks.push_back(line.size());

  QStringList out;
  qsizetype start = 0;
  std::size_t i = 0;
  while (start < line.size()) {
    qsizetype fit = -1;
    while (i < breaks.size() && (breaks[i] <= start || fits(start, breaks[i]))) {
      if (breaks[i] > start) fit = breaks[i];
      ++i;
    }
    if (fit < 0) {
      // Not even the next word fits: as many characters as do, and at least one.
      QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, line);
      chars.setPosition(start);
      qsizetype end = chars.toNextBoundary();
      for (qsizetype next = chars.toNextBoundary(); next > 0 && fits(start, next);
           next = chars.toNextBoundary())
        end = next;
      fit = end;
    }
    out << piece(start, fit);
    start = fit;
  }
  return out;
}

}  // namespace

QStringList PrintedPage::lines() const {
  std::map<int, std::vector<const PrintedText*>> by_line;
  int last = -1;
  for (const PrintedText& t : texts) {
    by_line[t.line].push_back(&t);
    last = std::max(last, t.line);
  }
  QStringList out;
  for (int l = 0; l <= last; ++l) {
    auto pieces = by_line[l];
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const PrintedText* a, const PrintedText* b) { return a->x < b->x; });
    QString line;
    for (const PrintedText* p : pieces) line += p->text;
    out << line;
  }
  return out;
}

void set_print_sink(PrintSink* sink) { current_sink = sink; }
PrintSink* print_sink() { return current_sink; }

// ---- PrintJob -----------------------------------------------------------------------------------

std::unique_ptr<PrintJob> PrintJob::start(const QString& document_name, bool preview) {
  install_font_substitutions();
  if (current_sink && current_sink->refuse_start) return nullptr;
  ++job_counter;
  std::unique_ptr<PrintJob> job(new PrintJob());
  QString pdf = pdf_path();
  if (!pdf.isEmpty()) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setFullPage(true);
    printer->setDocName(document_name);
    job->owned_printer_ = std::move(printer);
  } else if (!current_sink) {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setDocName(document_name);
    job->owned_printer_ = std::move(printer);
  }
  if (job->owned_printer_) {
    job->begin_device(job->owned_printer_.get());
    if (!job->painter_) return nullptr;
  }
  job->open_sink_record(document_name, preview);
  return job;
}

PrintJob::PrintJob(QPrinter* printer, const QString& document_name, bool preview) {
  install_font_substitutions();
  begin_device(printer);
  open_sink_record(document_name, preview);
}

// A job dropped unfinished was given up by its caller, who has nothing left to report.
PrintJob::~PrintJob() { (void)finish(); }

void PrintJob::open_sink_record(const QString& name, bool preview) {
  if (!current_sink) return;
  PrintedJob j;
  j.document_name = name;
  j.preview = preview;
  current_sink->jobs.push_back(std::move(j));
  sink_index_ = int(current_sink->jobs.size()) - 1;
}

void PrintJob::begin_device(QPrinter* printer) {
  printer->setFullPage(true);
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(printer)) return;
  double s = printer->resolution() / 96.0;
  painter->scale(s, s);
  printer_ = printer;
  painter_ = std::move(painter);
}

PrintedJob* PrintJob::record() {
  if (current_sink && sink_index_ >= 0 && sink_index_ < int(current_sink->jobs.size()))
    return &current_sink->jobs[sink_index_];
  return nullptr;
}

QSizeF PrintJob::paper() const {
  if (!printer_) return A4_PX;
  QRectF inch = printer_->pageLayout().fullRect(QPageLayout::Inch);
  return QSizeF(inch.width() * 96.0, inch.height() * 96.0);
}

void PrintJob::ensure_page() {
  if (page_open_) return;
  if (painter_ && pages_ > 0) printer_->newPage();
  ++pages_;
  page_open_ = true;
  y_ = 0;
  line_ = 0;
  if (PrintedJob* r = record()) r->pages.emplace_back();
}

void PrintJob::write_piece(double x_px, int x, const QString& text) {
  ensure_page();
  QFontMetricsF fm(text_font());
  double height = paper().height() - 2 * MARGIN_PX;
  if (line_ > 0 && y_ + fm.lineSpacing() > height) {
    page_open_ = false;
    ensure_page();
  }
  if (text.isEmpty()) return;
  if (painter_) {
    painter_->setFont(text_font());
    painter_->setPen(Qt::black);
    painter_->drawText(QPointF(MARGIN_PX + x_px, MARGIN_PX + y_ + fm.ascent()), text);
  }
  if (PrintedJob* r = record()) r->pages.back().texts.push_back(PrintedText{line_, x, text});
}

void PrintJob::advance_line() {
  ensure_page();
  QFontMetricsF fm(text_font());
  y_ += fm.lineSpacing();
  ++line_;
  if (y_ + fm.lineSpacing() > paper().height() - 2 * MARGIN_PX) page_open_ = false;
}

void PrintJob::print_text_at(int x, const QString& text) {
  // Lines too long for the paper go on over the next lines, beginning at x again.
  const QFontMetricsF fm(text_font());
  const double width = paper().width() - 2 * MARGIN_PX - x * TENTH_MM_PX;
  bool first = true;
  for (const QString& line : split_lines(text)) {
    for (const QString& piece : wrap_line(line, fm, width)) {
      if (!first) advance_line();
      first = false;
      write_piece(x * TENTH_MM_PX, x, piece);
    }
  }
}

void PrintJob::print_line(const QString& text) {
  print_text_at(0, text);
  advance_line();
}

void PrintJob::new_page() { page_open_ = false; }

void PrintJob::print_pages(const PagedPrintout& layout) {
  page_open_ = false;
  for (int i = 0; i < layout.page_count(); ++i) {
    ensure_page();
    if (i == 0)
      if (PrintedJob* r = record()) r->pages.back().grids.push_back(layout.record());
    if (painter_) layout.paint_page(*painter_, i);
    page_open_ = false;
  }
}

bool PrintJob::finish() {
  if (finished_) return !failed_;
  finished_ = true;
  if (painter_ && !painter_->end()) failed_ = true;
  if (PrintedJob* r = record()) {
    r->ended = true;
    if (current_sink->fail_end) failed_ = true;
  }
  return !failed_;
}

void show_print_preview(const QString& document_name, QWidget* parent,
                        const std::function<void(PrintJob&)>& render) {
  if (current_sink || !QString::fromStdString(setting(settings::print_to_pdf)).isEmpty()) {
    if (auto job = PrintJob::start(document_name, true)) {
      render(*job);
      // A preview is looked at, not kept: the operator sees what it shows, and nothing is printed.
      (void)job->finish();
    }
    return;
  }
  install_font_substitutions();
  QPrinter printer(QPrinter::HighResolution);
  printer.setFullPage(true);
  printer.setDocName(document_name);
  // The dialog is its parent window's: a close of that window waits until the preview is closed.
  const BoxUp up;
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowModality(Qt::ApplicationModal);
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* p) {
    PrintJob job(p, document_name, true);
    render(job);
    (void)job.finish();  // drawn into the preview dialog, which shows what came of it
  });
  dialog.exec();
}

// ---- PrinterUnit --------------------------------------------------------------------------------

PrinterUnit::PrinterUnit() = default;

// A job still running at the end was abandoned by its window (closed while it printed).
PrinterUnit::~PrinterUnit() { (void)end_printing(); }

bool PrinterUnit::start_printing() {
  // A job left running was abandoned by the window that started it; the new one starts clean.
  (void)end_printing();
  job_ = PrintJob::start(document_name_, false);
  return job_ != nullptr;
}

void PrinterUnit::print_line(const QString& text) {
  if (job_) job_->print_line(text);
}

void PrinterUnit::print_text_at(int x, const QString& text) {
  if (job_) job_->print_text_at(x, text);
}

void PrinterUnit::new_page() {
  if (job_) job_->new_page();
}

bool PrinterUnit::end_printing() {
  if (!job_) return false;
  const bool finished = job_->finish();
  job_.reset();
  return finished;
}

}  // namespace platform
