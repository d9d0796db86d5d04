// Helpers for in-process GUI tests on Qt's offscreen platform: the application object,
// waiting on the event loop, and scripts that act while a modal loop blocks the test.
// Live on the test's main thread.
#pragma once

#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace app::testing {

// Creates the process's QApplication (offscreen unless QT_QPA_PLATFORM says otherwise) once;
// it lives until the process ends.
void EnsureApplication();

// Handles events, deferred deletions included, until done() holds or timeout_ms has passed;
// returns done().
bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 5000);

// The top-level widget of that object name, visible or not; nullptr when there is none.
[[nodiscard]] QWidget* TopLevelNamed(const QString& object_name);

// The visible top-level dialog (a kit message box); nullptr when none is shown.
[[nodiscard]] QDialog* VisibleBox();

// The message text of a kit message box, as UTF-8.
[[nodiscard]] std::string BoxMessage(QDialog* box);

// Clicks the box's first button with the left mouse button.
void ClickFirstButton(QDialog* box);

// Clicks the close button of a WindowEx skin in its title bar.
void ClickCloseButton(QWidget* skin);

// Steps run from a timer, so that they also run inside modal loops the test is blocked in.
// Each step waits until its condition holds, then acts, then the next step waits.
class Script {
 public:
  Script();
  void Then(std::function<bool()> ready, std::function<void()> act);
  // Starts polling every 5 ms.
  void Start();
  [[nodiscard]] bool finished() const { return next_ == steps_.size(); }

 private:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void Poll();

  QTimer timer_;
  std::vector<Step> steps_;
  size_t next_ = 0;
};

}  // namespace app::testing
