// What the user sees of the service: the availability verdict, the apology, and the result
// boxes and label of a start, on the real window (offscreen), the real request driver and the
// local stand-in service inside a private network namespace.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QJsonArray>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/program.h"
#include "platform/app/property.h"
#include "platform/kit/button_ex.h"
#include "platform/kit/display_text.h"
#include "platform/win32/gbk_literal.h"
#include "speed_up_client/main_window_units.h"
#include "speed_up_client/speed_up_client.h"
#include "tests/platform/app/gui_test_util.h"
#include "tests/speed_up_client/stand_in_service_test_util.h"

namespace speed_up_client {
namespace {

using app::testing::ClickFirstButton;
using app::testing::Script;
using app::testing::TopLevelNamed;
using app::testing::VisibleBox;
using app::testing::WaitUntil;
using stand_in::kAvailabilityPath;
using stand_in::kDownloadStartPath;
using stand_in::kUploadStartPath;
using stand_in::StandInService;

// This is null once the main window has been deleted, which TearDown and the close test rely on.
QWidget* MainWindowWidget() { return TopLevelNamed("MainWindow"); }

// Reads the caption through the runtime rather than the widget. Any value that is not text, such
// as the empty value left when the window is gone, becomes "(no label)", so a comparison fails
// visibly instead of throwing.
runtime::Text Label() {
  const app::PropertyValue caption =
      app::RuntimeReadProperty(MainWindow, 标签EX_提示, label_ex::kCaption);
  const auto* text = std::get_if<runtime::Text>(&caption);
  return text != nullptr ? *text : runtime::Text("(no label)");
}

// True only for a property that reads back as the boolean true; a missing window or a non-boolean
// value counts as false.
bool ButtonProperty(app::UnitId button, app::PropertyNumber property) {
  const app::PropertyValue value = app::RuntimeReadProperty(MainWindow, button, property);
  return std::holds_alternative<bool>(value) && std::get<bool>(value);
}

// The tests read both buttons disabled as a start handler still running, and both enabled again as
// its end.
bool BothButtonsDisabled() {
  return ButtonProperty(按钮EX_上传, button_ex::kDisabled) &&
         ButtonProperty(按钮EX_下载, button_ex::kDisabled);
}

// A left click where the window system would deliver it: at the unit's centre, through the
// main window, so a disabled button or a modal box in front has its real effect.
void ClickUnit(const char* name) {
  QWidget* window = MainWindowWidget();
  // The unit is found by its object name. mapTo turns its centre into main-window coordinates
  // because the click is sent to the window's handle, not to the unit.
  QWidget* unit = window->findChild<QWidget*>(name);
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    unit->mapTo(window, unit->rect().center()));
}

// A kit message box as the user sees it, and the window behind it at that moment.
struct BoxSeen {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
  // The label and the button state are taken while the box is still open, so a test can tell what
  // changed only after it closed.
  runtime::Text label;
  bool both_buttons_disabled = false;
};

// Captures everything at once from the open box; the brace initialiser follows the field order,
// and the buttons are filled in afterwards.
BoxSeen See(QDialog* box) {
  BoxSeen seen{box->windowTitle().toStdString(),
               app::testing::BoxMessage(box),
               {},
               Label(),
               BothButtonsDisabled()};
  // Every kit button inside the box contributes its caption, in findChildren order, converted to
  // display text.
  for (QWidget* child : box->findChildren<QWidget*>()) {
    if (auto* button = dynamic_cast<kit::ButtonEx*>(child)) {
      seen.buttons.push_back(kit::ToDisplayString(button->Caption()).toStdString());
    }
  }
  return seen;
}

// Gives the request paths in the order the service logged them, so tests check both which calls
// were made and how many.
std::vector<std::string> Paths(const StandInService& service) {
  std::vector<std::string> paths;
  for (const stand_in::LoggedRequest& request : service.Requests()) paths.push_back(request.path);
  return paths;
}

QJsonObject Availability(const char* mode) { return QJsonObject{{"availability", mode}}; }

// Builds a successful start reply. before and after each hold an upload and a download value, in
// that order, as the upload and download tests below read them.
QJsonObject Started(int32_t before_up, int32_t before_down, int32_t after_up, int32_t after_down,
                    const char* end_time) {
  return QJsonObject{{"start", "success"},
                     {"before", QJsonArray{before_up, before_down}},
                     {"after", QJsonArray{after_up, after_down}},
                     {"endtime", end_time}};
}

class DisplayTest : public ::testing::Test {
 protected:
  // The service must run inside a private network namespace, so every test stops at once outside
  // one; the message says how to launch it.
  void SetUp() override {
    app::testing::EnsureApplication();
    ASSERT_TRUE(stand_in::InServiceNamespace())
        << "run through tools/run_in_service_namespace --no-stand-in --";
    // The program's real handlers are bound, so clicks run its own request driver.
    ASSERT_TRUE(app::RuntimeInit(kDesignFolder, kHandlers));
  }

  // Deleting the top-level window makes the next test load a fresh one. When a test has already
  // destroyed it, the pointer is null and the delete does nothing.
  void TearDown() override { delete MainWindowWidget(); }

  // Starts the service, loads MainWindow with the program's handlers, closes the two notices
  // and waits until the query timer's tick has run to its end.
  void Start(const QJsonObject& scenario) {
    // The fixture owns the service, so it lives until the test ends and its request log can be
    // inspected.
    service_ = std::make_unique<StandInService>(scenario);
    ASSERT_TRUE(service_->ready());
    // The notices are modal and come during loading. The script that accepts them must therefore
    // start before RuntimeLoadWindow, which returns only once they are closed.
    notices_.Then([] { return VisibleBox() != nullptr; }, [] { VisibleBox()->accept(); });
    notices_.Then([] { return VisibleBox() != nullptr; }, [] { VisibleBox()->accept(); });
    notices_.Start();
    ASSERT_TRUE(app::RuntimeLoadWindow(MainWindow));
    // Allows up to ten seconds for the first query's answer to reach the label.
    ASSERT_TRUE(WaitUntil([this] { return QueryAnswered(); }, 10000));
  }

  // The label is empty before the query and shows the waiting text during it. Only a logged
  // request together with a different, non-empty label means the answer has been shown.
  bool QueryAnswered() const {
    const runtime::Text label = Label();
    return !service_->Requests().empty() && !label.empty() && label != win32::GbkText("查询中...");
  }

  // Clicks the button, takes note of the box the handler shows, closes it with its button and
  // waits until the handler has ended.
  BoxSeen ClickThenCloseBox(const char* button) {
    BoxSeen seen;
    Script script;
    // The box is modal, so the script, not the test's own flow, records it and presses its first
    // button while the click is being handled.
    script.Then([] { return VisibleBox() != nullptr; },
                [&seen] {
                  seen = See(VisibleBox());
                  ClickFirstButton(VisibleBox());
                });
    script.Start();
    ClickUnit(button);
    // Waiting for the script alone would not show that the handler finished after its box closed;
    // re-enabled buttons show that.
    EXPECT_TRUE(WaitUntil([&script] { return script.finished() && !BothButtonsDisabled(); }));
    return seen;
  }

  // This is null until Start, and the watch script in the availability test checks for that before
  // reading the log.
  std::unique_ptr<StandInService> service_;
  // It is kept as a member so the notice script outlives the call that starts it.
  Script notices_;
};

// Describes one availability verdict: the mode the service answers, the label text expected after
// it, and which buttons should then be visible.
struct OutcomeCase {
  const char* mode;
  const char* label;
  bool upload_visible;
  bool download_visible;
};

// gtest uses this to print a failing parameter, showing only the mode.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.mode; }

class AvailabilityDisplayTest : public DisplayTest,
                                public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(AvailabilityDisplayTest, ShowsTheVerdictAndTheUsableButtonsAfterOneQuery) {
  const OutcomeCase& c = GetParam();
  // The reply comes late enough to see the label while the query waits.
  runtime::Text label_while_waiting;
  // Started before Start so it can fire as soon as the query reaches the service, while the 0.5 s
  // reply delay keeps the label on its waiting text.
  Script watch;
  watch.Then([this] { return service_ != nullptr && !service_->Requests().empty(); },
             [&label_while_waiting] { label_while_waiting = Label(); });
  watch.Start();
  QJsonObject reply = Availability(c.mode);
  reply["delay"] = 0.5;
  Start({{kAvailabilityPath, reply}});

  EXPECT_EQ(label_while_waiting, win32::GbkText("查询中..."));
  EXPECT_EQ(Label(), win32::GbkText(c.label));
  EXPECT_EQ(ButtonProperty(按钮EX_上传, button_ex::kVisible), c.upload_visible);
  EXPECT_EQ(ButtonProperty(按钮EX_下载, button_ex::kVisible), c.download_visible);
  EXPECT_EQ(VisibleBox(), nullptr);
  // The query timer has stopped: no second query follows.
  QTest::qWait(1200);
  EXPECT_EQ(Paths(*service_), std::vector<std::string>{kAvailabilityPath});
}

// The name generator uses the mode, so the instances end in both, upload and download.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, AvailabilityDisplayTest,
    ::testing::Values(OutcomeCase{"both", "上传可以提速，下载可以提速(仅可2选1哦~)", true, true},
                      OutcomeCase{"upload", "上传可以提速，下载不能提速(仅可2选1哦~)", true, false},
                      OutcomeCase{"download", "上传不能提速，下载可以提速(仅可2选1哦~)", false,
                                  true}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.mode); });

// What the apology road showed, reported by the end-of-program routine of the child process.
// That routine also stops the child's stand-in: the program's exit skips the fixture's teardown,
// which would leave the stand-in's folder behind.
struct ApologySeen {
  BoxSeen box;
  bool buttons_hidden = false;
  // Points at the fixture's service holder, so the exit callback can read the log and reset it.
  std::unique_ptr<StandInService>* service = nullptr;
} apology;

// Runs as an end-of-program callback, so it takes no arguments and reads the global. The one line
// it prints to stderr is what EXPECT_EXIT matches.
void ReportApology() {
  const bool box_ok = apology.box.title == "抱歉:" &&
                      apology.box.message == "您所在的网络不支持提速，目前支持部分电信宽带用户" &&
                      apology.box.buttons == std::vector<std::string>{"朕知道了"};
  const bool label_ok = apology.box.label == win32::GbkText("上传不能提速，下载不能提速");
  // From the query's arrival at the service to the end of the process.
  const std::vector<stand_in::LoggedRequest> requests = (*apology.service)->Requests();
  // Logged request times are in seconds and the clock is in milliseconds, so the first request's
  // time is scaled by 1000 before subtracting.
  const double since_query_ms =
      static_cast<double>(QDateTime::currentMSecsSinceEpoch()) - requests.at(0).time * 1000;
  std::fprintf(stderr, "box=%d label=%d hidden=%d ended_after_ms=%.0f\n", box_ok, label_ok,
               apology.buttons_hidden, since_query_ms);
  apology.service->reset();
}

using DisplayDeathTest = DisplayTest;

TEST_F(DisplayDeathTest, NeitherUsableShowsTheApologyThatClosesAfterFiveSecondsThenExitsZero) {
  // The threadsafe style runs the child as a fresh execution of the test binary. Reaching exit(3)
  // would mean Start returned, which fails the expected code 0. The regex wants all three checks
  // true and the end to come 5000 to 6999 ms after the query arrived.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Everything runs in the child, the stand-in on port 80 included.
  EXPECT_EXIT(
      {
        app::RuntimeAddCallback(ReportApology);
        Script script;
        // The notices come while MainWindow is still hidden; the apology once it shows.
        script.Then(
            [] {
              return MainWindowWidget() != nullptr && MainWindowWidget()->isVisible() &&
                     VisibleBox() != nullptr;
            },
            [this] {
              // Storing the address of the fixture's holder lets ReportApology reach the service
              // later, at program end.
              apology.service = &service_;
              apology.box = See(VisibleBox());
              // Both buttons hidden is what hidden=1 in the report checks.
              apology.buttons_hidden = !ButtonProperty(按钮EX_上传, button_ex::kVisible) &&
                                       !ButtonProperty(按钮EX_下载, button_ex::kVisible);
            });
        script.Start();
        Start({{kAvailabilityPath, Availability("neither")}});
        std::fprintf(stderr, "the query returned\n");
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "box=1 label=1 hidden=1 ended_after_ms=[56][0-9][0-9][0-9]\n");
}

// Describes one upload start: the raw before and after values the service sends, the speeds the
// box should show for them, and the whole-number gain the label should show.
struct SpeedCase {
  int32_t before;
  int32_t after;
  const char* before_shown;
  const char* after_shown;
  const char* gain;
};

// Each expected speed is the sent value divided by 1024, so 1536 gives 1.5. The gain is (after -
// before) / before * 100 cut to an integer: (10 - 1.5) / 1.5 * 100 = 566.67 shows as 566.
TEST_F(DisplayTest, UploadSuccessShowsSpeedsInTheBoxAndTheGainOnlyAfterItClosed) {
  const std::vector<SpeedCase> cases = {
      {1536, 10240, "1.5", "10", "566"},
      {100, 129, "0.09765625", "0.1259765625", "28"},  // 28.999999999999996 truncated
      {4096, 2048, "4", "2", "-50"},
      {3, 1, "0.0029296875", "0.0009765625", "-66"},                  // toward zero, not -67
      {0, 5000, "0", "4.8828125", "0"},                               // an infinite gain gives 0
      {1024001, 2048002, "1000.000976563", "2000.001953125", "100"},  // halfway rounds up
  };
  QJsonArray replies;
  // The download values 7 and 9 never appear, since only upload is clicked. The array holds one
  // reply per click, in the order of the cases.
  for (const SpeedCase& c : cases) replies.append(Started(c.before, 7, c.after, 9, "T1 18:00"));
  Start({{kAvailabilityPath, Availability("both")}, {kUploadStartPath, replies}});
  const runtime::Text verdict = Label();

  // Each box must leave the label as it was before the click: the verdict for the first case, then
  // the previous gain.
  runtime::Text label_before_click = verdict;
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(c.before);
    const BoxSeen seen = ClickThenCloseBox("按钮EX_上传");
    EXPECT_EQ(seen.title, "提速成功！");
    EXPECT_EQ(seen.message, std::string("原始上传速度:") + c.before_shown +
                                "M\r\n提速后的速度:" + c.after_shown + "M\r\n结束时间:T1 18:00");
    EXPECT_EQ(seen.buttons, std::vector<std::string>{"开心O(∩_∩)O~~"});
    EXPECT_EQ(seen.label, label_before_click);
    EXPECT_TRUE(seen.both_buttons_disabled);
    EXPECT_EQ(Label(), win32::GbkText(std::string("网速提升") + c.gain + "%,结束时间:T1 18:00"));
    label_before_click = Label();
  }
  // Expects one availability query plus one upload start per case, and nothing more.
  EXPECT_EQ(service_->Requests().size(), 1 + cases.size());
}

// The download values are the second of each pair: 2048 and 10240 show as 2 and 10, and (10 - 2) /
// 2 gives the 400% gain.
TEST_F(DisplayTest, DownloadSuccessShowsTheDownloadSpeeds) {
  Start({{kAvailabilityPath, Availability("download")},
         {kDownloadStartPath, Started(1, 2048, 2, 10240, "2026-12-14 18:00:00")}});
  const BoxSeen seen = ClickThenCloseBox("按钮EX_下载");
  EXPECT_EQ(seen.title, "提速成功！");
  EXPECT_EQ(seen.message, "原始下载速度:2M\r\n提速后的速度:10M\r\n结束时间:2026-12-14 18:00:00");
  EXPECT_EQ(Label(), win32::GbkText("网速提升400%,结束时间:2026-12-14 18:00:00"));
  EXPECT_EQ(Paths(*service_), (std::vector<std::string>{kAvailabilityPath, kDownloadStartPath}));
}

// A refused start shows the service's message in the box and keeps the verdict in the label.
TEST_F(DisplayTest, RefusalShowsTheDecodedMessageAndLeavesTheLabel) {
  Start({{kAvailabilityPath, Availability("upload")},
         {kUploadStartPath, QJsonObject{{"start", "refuse"}, {"message", "今日提速次数已用完"}}}});
  const runtime::Text verdict = Label();
  const BoxSeen seen = ClickThenCloseBox("按钮EX_上传");
  EXPECT_EQ(seen.title, "失败！");
  EXPECT_EQ(seen.message, "今日提速次数已用完");
  EXPECT_EQ(seen.buttons, std::vector<std::string>{"朕知道了"});
  EXPECT_TRUE(seen.both_buttons_disabled);
  EXPECT_EQ(Label(), verdict);
  // After the box closes, the other button is enabled again.
  EXPECT_FALSE(ButtonProperty(按钮EX_下载, button_ex::kDisabled));
}

TEST_F(DisplayTest, ClicksWhileAStartIsPendingOrItsBoxIsOpenHaveNoEffect) {
  QJsonObject slow = Started(1024, 2048, 4096, 8192, "T");
  // The 1.5 s delay keeps the upload start pending long enough for the clicks in the first step.
  slow["delay"] = 1.5;
  Start({{kAvailabilityPath, Availability("both")},
         {kUploadStartPath, slow},
         {kDownloadStartPath, Started(1024, 2048, 4096, 8192, "T")}});

  bool disabled_while_pending = false;
  int boxes_seen = 0;
  Script script;
  // Two logged requests mean the upload start has reached the service and waits on its delay;
  // clicks now must not start anything.
  script.Then([this] { return service_->Requests().size() == 2; },
              [&disabled_while_pending] {
                disabled_while_pending = BothButtonsDisabled();
                ClickUnit("按钮EX_上传");
                ClickUnit("按钮EX_下载");
              });
  // With the success box open, clicks on the window behind it must not reach the buttons.
  script.Then([] { return VisibleBox() != nullptr; },
              [&boxes_seen] {
                ++boxes_seen;
                ClickUnit("按钮EX_上传");
                ClickUnit("按钮EX_下载");
              });
  // Runs right after the previous step and closes the only box.
  script.Then([] { return true; }, [] { ClickFirstButton(VisibleBox()); });
  script.Start();
  ClickUnit("按钮EX_上传");
  ASSERT_TRUE(WaitUntil([&script] { return script.finished() && !BothButtonsDisabled(); }));
  // A short pause lets any request started by the extra clicks reach the log before it is checked.
  QTest::qWait(300);

  EXPECT_TRUE(disabled_while_pending);
  // Exactly one box means none of the extra clicks led to a second start.
  EXPECT_EQ(boxes_seen, 1);
  EXPECT_EQ(VisibleBox(), nullptr);
  EXPECT_EQ(Paths(*service_), (std::vector<std::string>{kAvailabilityPath, kUploadStartPath}));
}

TEST_F(DisplayTest, ClosingTheWindowWhileAStartIsPendingEndsCleanly) {
  QJsonObject slow = Started(1024, 2048, 4096, 8192, "T");
  // The one-second delay keeps the start pending while the window is closed.
  slow["delay"] = 1.0;
  Start({{kAvailabilityPath, Availability("both")}, {kUploadStartPath, slow}});

  Script script;
  // The close button is pressed while the start is still waiting for its reply.
  script.Then(
      [this] { return service_->Requests().size() == 2; },
      [] { app::testing::ClickCloseButton(MainWindowWidget()->findChild<QWidget*>("窗口EX1")); });
  // The handler still shows a box, and the box is dismissed so the handler can finish.
  script.Then([] { return VisibleBox() != nullptr; }, [] { ClickFirstButton(VisibleBox()); });
  script.Start();
  ClickUnit("按钮EX_上传");
  ASSERT_TRUE(WaitUntil([&script] { return script.finished(); }));
  // Waits for the main window to be destroyed, not merely hidden.
  ASSERT_TRUE(WaitUntil([] { return MainWindowWidget() == nullptr; }));
  // The handler's last writes went nowhere: the window and its units are gone.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      app::RuntimeReadProperty(MainWindow, 标签EX_提示, label_ex::kCaption)));
}

}  // namespace
}  // namespace speed_up_client
