#pragma once
// Where the words of a printed PDF lie, as poppler's pdftotext finds them: for checks that a text
// is not only in the file but inside its place on the page (a text cut at a cell's edge is still in
// the PDF's text, beyond the edge).
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

namespace test_support {

// Points from the page's top left corner; pages follow each other (`page` counts from 0).
struct PdfWord {
  QString text;
  double left = 0, top = 0, right = 0, bottom = 0;
  int page = 0;
};

inline std::vector<PdfWord> pdf_words(const std::string& pdf) {
  const std::string html = pdf + ".words.html";
  EXPECT_EQ(std::system(("pdftotext -bbox -enc UTF-8 '" + pdf + "' '" + html + "'").c_str()), 0);
  const QString text = QString::fromStdString(read_bytes(html));
  static const QRegularExpression tag(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<PdfWord> words;
  int page = -1;
  for (auto it = tag.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0) == "<page ") {
      ++page;
      continue;
    }
    words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble(), page});
  }
  return words;
}

// A4 in points, as the print jobs lay out their pages.
inline constexpr double a4_width_pt = 595.28, a4_height_pt = 841.89;

}  // namespace test_support
