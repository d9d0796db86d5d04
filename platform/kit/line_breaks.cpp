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
    // A line may break inside a cluster (after a space that a combining mark follows, or
    // after a prepended mark); such a run goes on to the next break between clusters, so
    // that every run ends on a cluster's end and is copied whole.
    characters.setPosition(end);
    if (!characters.isAtBoundary()) continue;
    if (end - start <= kLongestUnbrokenRun) {
      result += QStringView(text).sliced(start, end - start);
    } else {
      characters.setPosition(start);
      for (qsizetype from = start; from < end;) {
        const qsizetype to = characters.toNextBoundary();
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
