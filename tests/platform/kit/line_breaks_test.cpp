#include "platform/kit/line_breaks.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTextBoundaryFinder>
#include <string>

namespace {

// The text cut into grapheme clusters (user-perceived characters).
QStringList Clusters(const QString& text) {
  QStringList clusters;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype from = 0;
  for (qsizetype to = finder.toNextBoundary(); to != -1; to = finder.toNextBoundary()) {
    if (to > from) clusters.append(text.sliced(from, to - from));
    from = to;
  }
  return clusters;
}

// The pieces with '|' between them and every character outside printable ASCII as <U+XXXX>,
// so that a failure shows which character went missing or where a cluster was cut.
std::string Spelled(const QStringList& pieces) {
  std::string spelled;
  for (const QString& piece : pieces) {
    if (!spelled.empty()) spelled += '|';
    for (const char32_t c : piece.toUcs4()) {
      spelled += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c))
                                       : QStringLiteral("<U+%1>")
                                             .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'))
                                             .toUpper()
                                             .toStdString();
    }
  }
  return spelled;
}

struct LongRunCase {
  const char* name;
  QString text;
  friend void PrintTo(const LongRunCase& c, std::ostream* out) { *out << c.name; }
};

class LongRunClusterTest : public testing::TestWithParam<LongRunCase> {};

// Every cluster of the text comes out whole and in order, with only the added breaks between
// clusters; and the long run does get breaks.
TEST_P(LongRunClusterTest, AddsBreaksOnlyBetweenWholeClusters) {
  const QString& text = GetParam().text;
  const QString shown = kit::WithBreaksInLongRuns(text);
  EXPECT_EQ(Spelled({QString(shown).remove(kit::kAddedBreak)}), Spelled({text}));
  QStringList shown_clusters = Clusters(shown);
  shown_clusters.removeAll(QString(kit::kAddedBreak));
  EXPECT_EQ(Spelled(shown_clusters), Spelled(Clusters(text)));
  EXPECT_TRUE(shown.contains(kit::kAddedBreak));
}

// A word longer than kit::kLongestUnbrokenRun.
QString LongWord(char letter) { return QString(20, QLatin1Char(letter)); }

INSTANTIATE_TEST_SUITE_P(
    Cases, LongRunClusterTest,
    testing::Values(
        // A line break opportunity after the space falls inside the cluster space + mark.
        LongRunCase{"SpaceThenCombiningMark",
                    LongWord('a') + QStringLiteral(u" \u0301") + LongWord('b')},
        // A prepended concatenation mark joins the ideograph after it into one cluster, while
        // a line may break between them.
        LongRunCase{"PrependedMarkBeforeIdeograph",
                    LongWord('a') + QStringLiteral(u"\u0600\u4E2D\u6587")},
        LongRunCase{"DecomposedAccentsInOneWord", QStringLiteral(u"e\u0301").repeated(12)},
        LongRunCase{"EmojiWithSkinToneAfterALongWord",
                    LongWord('a') + QStringLiteral(u"\U0001F44D\U0001F3FD") + LongWord('b')}),
    [](const testing::TestParamInfo<LongRunCase>& info) { return info.param.name; });

TEST(LineBreaksTest, ShortRunsStayAsTheyAre) {
  for (const QString& text :
       {QString(), QString(kit::kLongestUnbrokenRun, QLatin1Char('x')),
        QStringLiteral("service message words that wrap"), QStringLiteral(u"中文中文 \u0301")}) {
    EXPECT_EQ(kit::WithBreaksInLongRuns(text), text) << text.toStdString();
  }
}

}  // namespace
