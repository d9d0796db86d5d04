// How long a message box takes to open, lay out and paint its message, from a short notice to
// service messages of hundreds of thousands of characters, on Qt's offscreen platform. Each
// box is closed as soon as it has been painted once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <string>

#include "platform/kit/message_box.h"

namespace {

// Closes the modal box once it is on screen (polled from the event loop, after its paint).
void CloseWhenShown() {
  QTimer::singleShot(0, [] {
    QWidget* box = QApplication::activeModalWidget();
    if (box != nullptr && box->isVisible()) {
      box->close();
    } else {
      CloseWhenShown();
    }
  });
}

void Open(benchmark::State& state, const std::string& message) {
  const runtime::Text text(message);
  for (auto _ : state) {
    CloseWhenShown();
    benchmark::DoNotOptimize(kit::KitMessageBox("t", text, {"ok"}));
  }
  state.counters["characters"] = static_cast<double>(message.size());
}

void BM_ShortNotice(benchmark::State& state) { Open(state, "short notice\r\nsecond line"); }

void BM_Words240000(benchmark::State& state) {
  std::string text;
  while (text.size() < 240000) text += "service message words ";
  Open(state, text.substr(0, 240000));
}

void BM_Lines60000(benchmark::State& state) {
  std::string text;
  while (text.size() < 240000) text += "line\r\n";
  Open(state, text.substr(0, 240000));
}

void BM_OneWord300000(benchmark::State& state) { Open(state, std::string(300000, 'x')); }

BENCHMARK(BM_ShortNotice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words240000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneWord300000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
