#include "platform/kit/line_breaks.h"

#include <QStringView>
#include <QTextBoundaryFinder>

namespace kit {

QString WithBreaksInLongRuns(const QString& text) {
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
  QString result;
  result.reserve(text.size());
  qsizetype start = 0;
  for (qsizetype end = breaks.toNextBoundary(); end != -1; end = breaks.toNextBoundary()) {
    if (end - start <= kLongestUnbrokenRun) {
      result += QStringView(text).sliced(start, end - start);
    } else {
      characters.setPosition(start);
      qsizetype from = start;
      for (qsizetype to = characters.toNextBoundary(); to != -1 && to <= end;
           to = characters.toNextBoundary()) {
        result += QStringView(text).sliced(from, to - from);
        if (to < end) result += kAddedBreak;
        from = to;
      }
    }
    start = end;
  }
  return result;
}

}  // namespace kit
