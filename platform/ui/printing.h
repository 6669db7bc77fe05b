#pragma once
// Printing: the printer unit of the windows (a job with lines of text, text at a horizontal position,
// new pages and grids) and the jobs that grids print on their own.
//
// Where output goes:
//   - the PDF file named by the setting print_to_pdf (environment OFFICE_PRINT_TO_PDF) when it is
//     set; "%n" in it is replaced by the job's number, so that several jobs keep their own files.
//     A preview then writes the file as well instead of opening a window;
//   - otherwise the system's default printer, without a dialog (no printer: the job does not start).
// A print sink installed by a test records every job (document name, pages, texts with their
// positions, grids with their cells); with a sink and no PDF file nothing reaches a printer.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include <QSizeF>
#include <map>

#include "platform/core/settings.h"

class QPrinter;
class QPainter;
class QWidget;

namespace platform {

namespace settings {
inline constexpr SettingKey print_to_pdf{"print_to_pdf", "OFFICE_PRINT_TO_PDF", ""};
}

// ---- the sink tests read ----------------------------------------------------------------------

struct PrintedText {
  int line = 0;  // line on the page, from 0
  int x = 0;     // horizontal position in 0.1 mm from the left margin
  QString text;
};

// What a printed grid looked like, as the sink keeps it.
struct PrintedGrid {
  QString title, title_font;
  int title_size = 0;
  bool title_bold = false;
  int title_align = 2;
  std::map<int, int> page_settings;
  std::vector<int> column_widths;  // as printed, before any scaling
  std::vector<int> row_heights;     // as printed: a row grows where a cell's text needs more lines
  std::vector<QStringList> cells;  // texts as printed: masked cells as bullets, check cells ☑/☐
  int pages = 0;
};

struct PrintedPage {
  std::vector<PrintedText> texts;
  std::vector<PrintedGrid> grids;  // a grid is recorded on the page where it begins
  // The texts of each line, pieces joined in order of position (for easy comparison).
  QStringList lines() const;
};

struct PrintedJob {
  QString document_name;
  bool preview = false;
  bool ended = false;
  std::vector<PrintedPage> pages;
};

struct PrintSink {
  std::vector<PrintedJob> jobs;
  bool refuse_start = false;  // start_printing answers as if the operator cancelled
  bool fail_end = false;      // jobs end as if their output could not be completed (a full disk)
};

// nullptr removes the sink.
void set_print_sink(PrintSink* sink);
PrintSink* print_sink();

// Something laid out on pages of its own (a grid), for PrintJob::print_pages.
class PagedPrintout {
 public:
  virtual int page_count() const = 0;
  // The painter's coordinates are 1/96 inch from the paper's top-left corner.
  virtual void paint_page(QPainter& painter, int page) const = 0;
  // What the sink records on the page where the printout begins.
  virtual PrintedGrid record() const = 0;

 protected:
  ~PagedPrintout() = default;
};

// ---- one job ------------------------------------------------------------------------------------

class PrintJob {
 public:
  // A job on the PDF file, the default printer or only the sink (see above). Nothing when the
  // sink refuses, no printer is there or the file cannot be written.
  static std::unique_ptr<PrintJob> start(const QString& document_name, bool preview);
  // A job on a printer set up by someone else (the preview window's).
  PrintJob(QPrinter* printer, const QString& document_name, bool preview);
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Units: x in 0.1 mm from the left margin.
  void print_line(const QString& text);
  void print_text_at(int x, const QString& text);
  // The next output begins a new page; a page without output is never printed.
  void new_page();
  // A printout on pages of its own (a grid, laid out for paper()); text printed afterwards begins
  // a new page.
  void print_pages(const PagedPrintout& pages);
  // The paper size in 1/96 inch.
  QSizeF paper() const;
  // Ends the job; false when the output could not be completed. Further calls change nothing.
  [[nodiscard]] bool finish();

 private:
  PrintJob() = default;
  void open_sink_record(const QString& name, bool preview);
  void begin_device(QPrinter* printer);
  void ensure_page();
  void write_piece(double x_px, int x, const QString& text);
  void advance_line();
  PrintedJob* record();

  std::unique_ptr<QPrinter> owned_printer_;
  QPrinter* printer_ = nullptr;
  std::unique_ptr<QPainter> painter_;
  int sink_index_ = -1;
  bool page_open_ = false;  // the current page has output
  int pages_ = 0;           // pages begun on the device
  double y_ = 0;            // top of the current line, from the top margin
  int line_ = 0;
  bool finished_ = false;
  bool failed_ = false;
};

// Shows a modal print preview of what `render` prints (or, with a sink or a PDF file, runs it as a
// job marked as a preview).
void show_print_preview(const QString& document_name, QWidget* parent,
                        const std::function<void(PrintJob&)>& render);

// ---- the printer unit of a window ----------------------------------------------------------------

class PrinterUnit {
 public:
  PrinterUnit();
  ~PrinterUnit();  // ends a job left running
  PrinterUnit(const PrinterUnit&) = delete;
  PrinterUnit& operator=(const PrinterUnit&) = delete;

  void set_document_name(const QString& name) { document_name_ = name; }
  const QString& document_name() const { return document_name_; }
  // True when the job may go on; false when it was cancelled or could not start.
  [[nodiscard]] bool start_printing();
  // Prints `text` on the current line and moves to the next line.
  void print_line(const QString& text = {});
  // Prints `text` at horizontal position x (0.1 mm from the left margin) on the current line; the
  // line stays current. Each further line of a multi-line text begins at x too, and so does the
  // rest of a line too long for the paper (broken between Chinese characters or at the blanks
  // between words), on the next lines and pages.
  void print_text_at(int x, const QString& text);
  void new_page();
  // Ends the job; false when its output could not be completed (nothing, or not all of it, printed).
  [[nodiscard]] bool end_printing();
  bool is_printing() const { return job_ != nullptr; }
  PrintJob* job() { return job_.get(); }

 private:
  QString document_name_;
  std::unique_ptr<PrintJob> job_;
};

}  // namespace platform
