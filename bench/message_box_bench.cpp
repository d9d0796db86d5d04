// How long a message box takes to open, lay out and paint its message, from a short notice to
// service messages of hundreds of thousands of characters, on Qt's offscreen platform, beside
// the plain Qt box of bench/minimal_qt_window.cpp (a QDialog with a QLabel and a QPushButton)
// showing the short notice. Every box, on both sides, closes once its first paint is done.
// After a warm-up the two sides alternate in pairs, each pair with the other side first; the
// Time column is the kit box's mean, box_ms and plain_ms are the two sides' medians, and
// ratio, ratio_min and ratio_max the median, least and largest of the per-pair ratios kit box
// over plain box.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit/message_box.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kShortNotice[] = "short notice\r\nsecond line";
constexpr int kWarmUpPairs = 3;

// While it lives, closes the modal window being shown once a widget of it has had its first
// paint: the close is queued, so the whole paint pass (children included) happens first.
class CloseAfterFirstPaint : public QObject {
 public:
  CloseAfterFirstPaint() { qApp->installEventFilter(this); }
  ~CloseAfterFirstPaint() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !closing_ && watched->isWidgetType()) {
      QWidget* window = static_cast<QWidget*>(watched)->window();
      if (window == QApplication::activeModalWidget()) {
        closing_ = true;
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
      }
    }
    return false;
  }

 private:
  bool closing_ = false;
};

// Seconds from the call until the modal box that show opens has been painted once and closed.
double SecondsToPaint(const std::function<void()>& show) {
  const CloseAfterFirstPaint closer;
  const Clock::time_point start = Clock::now();
  show();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The plain Qt box: as bench/minimal_qt_window.cpp builds it, with the kit box's title, short
// notice and button caption, as plain text.
void ShowPlainBox() {
  QDialog notice;
  notice.setWindowTitle(QStringLiteral("t"));
  auto* layout = new QVBoxLayout(&notice);
  auto* label = new QLabel(QString::fromLatin1(kShortNotice).remove(QLatin1Char('\r')));
  label->setTextFormat(Qt::PlainText);
  layout->addWidget(label);
  auto* button = new QPushButton(QStringLiteral("ok"));
  QObject::connect(button, &QPushButton::clicked, &notice, &QDialog::accept);
  layout->addWidget(button);
  notice.exec();
}

// The middle value; for an even count, the mean of the two middle ones.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Compare(benchmark::State& state, const std::string& message) {
  const runtime::Text text(message);
  const auto show_kit_box = [&text] {
    benchmark::DoNotOptimize(kit::KitMessageBox("t", text, {"ok"}));
  };
  for (int i = 0; i < kWarmUpPairs; ++i) {
    SecondsToPaint(show_kit_box);
    SecondsToPaint(ShowPlainBox);
  }
  std::vector<double> kit_seconds;
  std::vector<double> plain_seconds;
  std::vector<double> ratios;
  bool kit_first = true;
  for (auto _ : state) {
    double kit = 0;
    double plain = 0;
    if (kit_first) {
      kit = SecondsToPaint(show_kit_box);
      plain = SecondsToPaint(ShowPlainBox);
    } else {
      plain = SecondsToPaint(ShowPlainBox);
      kit = SecondsToPaint(show_kit_box);
    }
    kit_first = !kit_first;
    state.SetIterationTime(kit);
    kit_seconds.push_back(kit);
    plain_seconds.push_back(plain);
    ratios.push_back(kit / plain);
  }
  state.counters["characters"] = static_cast<double>(message.size());
  state.counters["box_ms"] = Median(kit_seconds) * 1e3;
  state.counters["plain_ms"] = Median(plain_seconds) * 1e3;
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}

void BM_ShortNotice(benchmark::State& state) { Compare(state, kShortNotice); }

void BM_Words240000(benchmark::State& state) {
  std::string text;
  while (text.size() < 240000) text += "service message words ";
  Compare(state, text.substr(0, 240000));
}

void BM_Lines60000(benchmark::State& state) {
  std::string text;
  while (text.size() < 240000) text += "line\r\n";
  Compare(state, text.substr(0, 240000));
}

void BM_OneWord300000(benchmark::State& state) { Compare(state, std::string(300000, 'x')); }

BENCHMARK(BM_ShortNotice)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words240000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines60000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneWord300000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
