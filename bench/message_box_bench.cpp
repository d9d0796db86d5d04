// How long a message box takes to open, lay out and paint its message, from a short notice to
// service messages of hundreds of thousands of characters, on Qt's offscreen platform, beside a
// plain Qt box doing the same job: a QDialog with the same title, the same message as plain
// text in a word-wrapped QLabel (inside a QScrollArea when it does not fit), an "ok"
// QPushButton, and the kit box's maximum size. Every box, on both sides, closes once its first
// paint is done. After a warm-up pair the two sides alternate in pairs; the Time column is one
// pair (both boxes), box_ms and plain_ms are the two sides' means, and the lines printed at the
// end give the median and spread of the per-pair ratios kit box / plain box.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <string>

#include "bench/paired_ratios.h"
#include "platform/kit/display_text.h"
#include "platform/kit/message_box.h"
#include "platform/kit/skin.h"

namespace {

constexpr char kTitle[] = "t";
constexpr char kCaption[] = "ok";
constexpr char kShortNotice[] = "short notice\r\nsecond line";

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

// Seconds from the call until the modal box that `show` opens has been painted once and closed.
template <typename Show>
double SecondsToPaint(Show&& show) {
  const CloseAfterFirstPaint closer;
  return bench::SecondsOf(show);
}

// The most a box may take: the primary screen's available area less the skin's margin, or all
// of that area when too small for one, as the kit box keeps to when no window is active.
QSize BoxRoom() {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const int margin = kit::DefaultSkin().box_screen_margin;
  const QRect inner = area.adjusted(margin, margin, -margin, -margin);
  return (inner.isValid() ? inner : area).size();
}

// The plain Qt box: the texts converted as the kit converts them, CR LF and lone CR shown as
// line breaks as the kit shows them; a label whose natural size exceeds the room scrolls.
void ShowPlainBox(const runtime::Text& title, const runtime::Text& message,
                  const runtime::Text& caption) {
  const QSize room = BoxRoom();
  QDialog box;
  box.setWindowTitle(kit::ToDisplayString(title));
  box.setMaximumSize(room);
  auto* layout = new QVBoxLayout(&box);
  auto* label = new QLabel(kit::ToDisplayString(message)
                               .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                               .replace(QLatin1Char('\r'), QLatin1Char('\n')));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  const QSize natural = label->sizeHint();
  if (natural.boundedTo(room) == natural) {
    layout->addWidget(label);
  } else {
    auto* scroll_area = new QScrollArea;
    scroll_area->setWidgetResizable(true);
    scroll_area->setWidget(label);
    layout->addWidget(scroll_area);
  }
  auto* button = new QPushButton(kit::ToDisplayString(caption));
  QObject::connect(button, &QPushButton::clicked, &box, &QDialog::accept);
  layout->addWidget(button);
  box.exec();
}

// Times the two boxes showing `message` in pairs; `what` names the case in the ratio summary.
void Compare(benchmark::State& state, const std::string& what, const std::string& message) {
  const runtime::Text title(kTitle);
  const runtime::Text text(message);
  const runtime::Text caption(kCaption);
  bench::AlternatingPairs pairs(
      [&] {
        return SecondsToPaint(
            [&] { benchmark::DoNotOptimize(kit::KitMessageBox(title, text, {caption})); });
      },
      [&] { return SecondsToPaint([&] { ShowPlainBox(title, text, caption); }); });
  for (auto _ : state) pairs.TimeNext();
  state.counters["characters"] = static_cast<double>(message.size());
  state.counters["box_ms"] = pairs.MeanOursSeconds() * 1e3;
  state.counters["plain_ms"] = pairs.MeanAnchorSeconds() * 1e3;
  bench::RecordRatios(what +
                          ", open to first paint and close, kit box / plain Qt box (above 1: "
                          "kit box slower)",
                      pairs.TimeRatios());
}

void BM_ShortNotice(benchmark::State& state) { Compare(state, "short notice", kShortNotice); }

void BM_Words240000(benchmark::State& state) {
  std::string text;
  while (text.size() < 240000) text += "service message words ";
  Compare(state, "240 000 characters of words", text.substr(0, 240000));
}

void BM_Lines40000(benchmark::State& state) {
  std::string text;
  while (text.size() < 240000) text += "line\r\n";
  Compare(state, "40 000 short lines", text.substr(0, 240000));
}

void BM_OneWord300000(benchmark::State& state) {
  Compare(state, "one word of 300 000 characters", std::string(300000, 'x'));
}

BENCHMARK(BM_ShortNotice)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words240000)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines40000)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneWord300000)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  bench::PrintRatioSummaries();
  benchmark::Shutdown();
  return 0;
}
