// Our side against its anchor, timed in pairs that alternate which side goes first, and the
// median and spread of the per-pair ratios, printed once the benchmarks have run; also each
// side's peak memory. Thread: the benchmark's.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/hardening/process_figures.h"

namespace bench {

// The seconds that one call of `work` takes.
template <typename Work>
double SecondsOf(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The seconds that one call of `work` takes; raises *peak_kib to the resident memory the call
// took above what was resident before it, when that is higher.
template <typename Work>
double SecondsAndPeak(Work&& work, int64_t* peak_kib) {
  hardening::ResetPeakResident();
  const int64_t base_kib = hardening::ResidentKiB();
  const double seconds = SecondsOf(work);
  *peak_kib = std::max(*peak_kib, hardening::PeakResidentKiB() - base_kib);
  return seconds;
}

// The seconds each side of one pair took.
struct PairSeconds {
  double ours = 0;
  double anchor = 0;
};

// Two sides, each a callable that does its work once and returns the seconds it counts. The
// constructor runs one untimed warm-up pair; each TimeNext runs both sides, ours first in even
// pairs and the anchor first in odd ones, so neither side always meets the caches and free
// memory the other has just left.
template <typename Ours, typename Anchor>
class AlternatingPairs {
 public:
  AlternatingPairs(Ours ours, Anchor anchor) : ours_(std::move(ours)), anchor_(std::move(anchor)) {
    ours_();
    anchor_();
  }

  void TimeNext() {
    PairSeconds pair;
    if (pairs_.size() % 2 == 0) {
      pair.ours = ours_();
      pair.anchor = anchor_();
    } else {
      pair.anchor = anchor_();
      pair.ours = ours_();
    }
    pairs_.push_back(pair);
  }

  // Mean seconds of one side over the timed pairs; 0 before the first.
  double MeanOursSeconds() const { return Mean(&PairSeconds::ours); }
  double MeanAnchorSeconds() const { return Mean(&PairSeconds::anchor); }

  // Per pair, ours / anchor of the times: above 1 means ours is slower.
  std::vector<double> TimeRatios() const {
    std::vector<double> ratios;
    for (const PairSeconds& pair : pairs_) ratios.push_back(pair.ours / pair.anchor);
    return ratios;
  }
  // Per pair, ours / anchor of the throughputs: above 1 means ours is faster.
  std::vector<double> ThroughputRatios() const {
    std::vector<double> ratios;
    for (const PairSeconds& pair : pairs_) ratios.push_back(pair.anchor / pair.ours);
    return ratios;
  }

 private:
  double Mean(double PairSeconds::*side) const {
    double sum = 0;
    for (const PairSeconds& pair : pairs_) sum += pair.*side;
    return pairs_.empty() ? 0 : sum / static_cast<double>(pairs_.size());
  }

  Ours ours_;
  Anchor anchor_;
  std::vector<PairSeconds> pairs_;
};

// The value below which the fraction `q` of `sorted` lies, interpolated between neighbours.
// `sorted` must not be empty.
inline double Quantile(const std::vector<double>& sorted, double q) {
  const double position = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<size_t>(std::floor(position));
  const size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (position - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

// The summary lines recorded so far, printed by PrintRatioSummaries.
inline std::vector<std::string>& RatioSummaries() {
  static std::vector<std::string> lines;
  return lines;
}

// Records the median, interquartile range and min..max of `ratios` under `what`, which names
// the figure and which way round the ratio is (e.g. "small GET latency, ours / curl").
inline void RecordRatios(const std::string& what, std::vector<double> ratios) {
  if (ratios.empty()) return;
  std::sort(ratios.begin(), ratios.end());
  char figures[160];
  std::snprintf(figures, sizeof figures,
                ": median %.2f, IQR %.2f..%.2f, min..max %.2f..%.2f over %zu pairs",
                Quantile(ratios, 0.5), Quantile(ratios, 0.25), Quantile(ratios, 0.75),
                ratios.front(), ratios.back(), ratios.size());
  RatioSummaries().push_back(what + figures);
}

// Prints every recorded summary, one a line.
inline void PrintRatioSummaries() {
  for (const std::string& line : RatioSummaries()) std::printf("%s\n", line.c_str());
}

}  // namespace bench
