// Break opportunities added to text whose runs are too long to wrap at word boundaries. Safe
// on any thread.
#pragma once

#include <QChar>
#include <QString>

namespace kit {

// What WithBreaksInLongRuns inserts: a zero-width space, a break opportunity that draws
// nothing.
inline constexpr QChar kAddedBreak{0x200B};

// Runs without a line break opportunity longer than this many UTF-16 units get one between
// every two characters; shorter ones fit any line the message box draws.
inline constexpr int kLongestUnbrokenRun = 16;

// The text with kAddedBreak between every two characters (grapheme clusters) of each run
// longer than kLongestUnbrokenRun that offers no line break opportunity between clusters, so
// that wrapping at word boundaries breaks such runs too, and in linear time (Qt's own fallback
// of breaking anywhere takes time quadratic in the run's length). Every character of the text
// is kept, in order, and no cluster is split. Shorter runs and the empty text stay as they are.
// Example: 17 'x' become x, kAddedBreak, x, ... x (16 breaks).
[[nodiscard]] QString WithBreaksInLongRuns(const QString& text);

}  // namespace kit
