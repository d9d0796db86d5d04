/*
 * Drives in-process GUI tests: it sets up one QApplication, spins the event loop until a condition
 * holds, finds top-level widgets and kit message boxes, clicks their buttons, and runs a Script of
 * steps from a QTimer. Script queues (ready, act) pairs with Then, and Start begins polling. Each
 * Poll checks only the next step's condition and launches its action from a zero-delay single
 * shot, so a modal loop the action opens still lets the timer fire. EnsureApplication has to run
 * before the other helpers, since they rely on the application's event loop and widget lists.
 */
#include "tests/platform/app/gui_test_util.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>

#include "platform/kit/button_ex.h"
#include "platform/kit/display_text.h"
#include "platform/kit/label_ex.h"
#include "platform/kit/skin.h"

namespace app::testing {
namespace {

// Walks all descendants, not only direct children, in findChildren order and returns the first one
// dynamic_cast accepts; returns nullptr when none matches, so callers check.
template <typename Widget>
Widget* FirstChildOfType(QWidget* parent) {
  // The kit's widgets carry no meta-object of their own, so qobject_cast cannot tell them.
  for (QWidget* child : parent->findChildren<QWidget*>()) {
    if (auto* widget = dynamic_cast<Widget*>(child)) return widget;
  }
  return nullptr;
}

}  // namespace

void EnsureApplication() {
  // Returns at once when any application object already exists, so every test may call this.
  if (QApplication::instance() != nullptr) return;
  // An explicit, non-empty QT_QPA_PLATFORM is left alone; only an unset or empty one becomes
  // offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // argc and argv are static because QApplication keeps references to them for its whole life;
  // locals would dangle once this function returns.
  static int argc = 1;
  static char name[] = "gui_test";
  static char* argv[] = {name, nullptr};
  // Never deleted, so it lasts until the process ends and instance() finds it on later calls.
  new QApplication(argc, argv);
}

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  // done() is checked before the deadline, so a condition that already holds returns true even
  // with timeout_ms of 0.
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // processEvents leaves deleteLater's DeferredDelete events undelivered, so they are sent here;
    // without this, widgets waiting for deletion would linger and such waits would time out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qSleep(1);
  }
  return true;
}

QWidget* TopLevelNamed(const QString& object_name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == object_name) return widget;
  }
  return nullptr;
}

// Only a visible QDialog counts; the first in topLevelWidgets order wins when several are shown.
QDialog* VisibleBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QDialog*>(widget); box != nullptr && box->isVisible()) {
      return box;
    }
  }
  return nullptr;
}

std::string BoxMessage(QDialog* box) {
  const kit::LabelEx* label = FirstChildOfType<kit::LabelEx>(box);
  // A box without a LabelEx yields an empty string.
  return label == nullptr ? std::string() : kit::ToDisplayString(label->Caption()).toStdString();
}

void ClickFirstButton(QDialog* box) {
  if (auto* button = FirstChildOfType<kit::ButtonEx>(box)) {
    QTest::mouseClick(button, Qt::LeftButton);
  }
}

// The centre is measured from the skin's right edge: for a 400-wide skin with close_right 10 and
// close_width 20, x is 400 - 10 - 10 = 380.
void ClickCloseButton(QWidget* skin) {
  const kit::Skin& look = kit::DefaultSkin();
  const QPoint centre(skin->width() - look.close_right - look.close_width / 2,
                      look.close_top + look.close_height / 2);
  QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, centre);
}

Script::Script() {
  timer_.setInterval(5);
  // The timer is the connection's context, so the lambda's use of this ends with the timer the
  // Script owns.
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Poll(); });
}

void Script::Then(std::function<bool()> ready, std::function<void()> act) {
  steps_.push_back({std::move(ready), std::move(act)});
}

void Script::Start() { timer_.start(); }

void Script::Poll() {
  // finished() turns true as soon as the last action is scheduled, not once it has run; the next
  // tick stops the timer.
  if (finished()) {
    timer_.stop();
    return;
  }
  // A step whose condition never holds stalls every later step while the timer keeps firing.
  if (!steps_[next_].ready()) return;
  // Acting from a timer of its own: an action may run a nested loop, in which this timer
  // must go on firing (Qt does not re-enter a timer whose handler is still running).
  QTimer::singleShot(0, &timer_, steps_[next_++].act);
}

}  // namespace app::testing
