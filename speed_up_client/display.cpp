#include "speed_up_client/display.h"

#include <cstdint>
#include <string_view>
#include <variant>

#include "platform/app/program.h"
#include "platform/app/property.h"
#include "platform/kit/message_box.h"
#include "platform/runtime/text.h"
#include "platform/win32/gbk_literal.h"
#include "speed_up_client/main_window.h"
#include "speed_up_client/main_window_units.h"
#include "speed_up_client/service_client.h"

namespace speed_up_client {
namespace {

// The texts the user sees, as UTF-8; they become GBK Text where they are used.
constexpr std::string_view kQuerying = "查询中...";
constexpr std::string_view kUploadUsable = "上传可以提速";
constexpr std::string_view kUploadNotUsable = "上传不能提速";
constexpr std::string_view kDownloadUsable = "，下载可以提速";
constexpr std::string_view kDownloadNotUsable = "，下载不能提速";
constexpr std::string_view kChooseOne = "(仅可2选1哦~)";
constexpr std::string_view kApologyTitle = "抱歉:";
constexpr std::string_view kApologyMessage = "您所在的网络不支持提速，目前支持部分电信宽带用户";
constexpr std::string_view kSuccessTitle = "提速成功！";
constexpr std::string_view kUploadSpeedBefore = "原始上传速度:";
constexpr std::string_view kDownloadSpeedBefore = "原始下载速度:";
constexpr std::string_view kSpeedAfter = "M\r\n提速后的速度:";
constexpr std::string_view kEndTime = "M\r\n结束时间:";
constexpr std::string_view kSuccessButton = "开心O(∩_∩)O~~";
constexpr std::string_view kGainBefore = "网速提升";
constexpr std::string_view kGainAfter = "%,结束时间:";
constexpr std::string_view kFailureTitle = "失败！";
// The apology and failure boxes share the notices' button, "朕知道了".
constexpr std::string_view kAcknowledgeButton = kNoticeButton;

constexpr int32_t kApologyTimeoutMs = 5000;
// The service's speeds are shown divided by this, followed by "M".
constexpr double kSpeedDivisor = 1024.0;

runtime::Text LabelCaption() {
  const app::PropertyValue caption =
      app::RuntimeReadProperty(MainWindow, 标签EX_提示, label_ex::kCaption);
  const auto* text = std::get_if<runtime::Text>(&caption);
  return text != nullptr ? *text : runtime::Text();
}

void SetLabelCaption(const runtime::Text& caption) {
  app::RuntimeWriteProperty(MainWindow, 标签EX_提示, label_ex::kCaption, caption);
}

// The label is read back from the unit each time, never kept in a variable.
void AppendToLabelCaption(std::string_view utf8) {
  SetLabelCaption(LabelCaption() + win32::GbkText(utf8));
}

void ShowButton(app::UnitId button) {
  app::RuntimeWriteProperty(MainWindow, button, button_ex::kVisible, true);
}

// Upload first, when disabling and when enabling.
void SetButtonsDisabled(bool disabled) {
  app::RuntimeWriteProperty(MainWindow, 按钮EX_上传, button_ex::kDisabled, disabled);
  app::RuntimeWriteProperty(MainWindow, 按钮EX_下载, button_ex::kDisabled, disabled);
}

void QueryAndShowAvailability() {
  SetLabelCaption(win32::GbkText(kQuerying));
  int32_t upload_usable = 0;
  int32_t download_usable = 0;
  runtime::Text service_message;
  QuerySpeedUpAvailability(&upload_usable, &download_usable, &service_message);
  SetLabelCaption(runtime::Text());
  if (upload_usable == 1) {
    SetLabelCaption(win32::GbkText(kUploadUsable));
    ShowButton(按钮EX_上传);
  } else {
    SetLabelCaption(win32::GbkText(kUploadNotUsable));
  }
  if (download_usable == 1) {
    AppendToLabelCaption(kDownloadUsable);
    ShowButton(按钮EX_下载);
  } else {
    AppendToLabelCaption(kDownloadNotUsable);
  }
  if (upload_usable == 0 && download_usable == 0) {
    kit::KitMessageBox(win32::GbkText(kApologyTitle), win32::GbkText(kApologyMessage),
                       {win32::GbkText(kAcknowledgeButton)}, kApologyTimeoutMs);
    app::RuntimeExit(0);
  }
  AppendToLabelCaption(kChooseOne);
}

using StartOperation = bool (*)(int32_t* speed_before, int32_t* speed_after,
                                runtime::Text* end_time, runtime::Text* service_message);

runtime::Text SpeedText(int32_t speed) {
  return runtime::ValueToText(static_cast<double>(speed) / kSpeedDivisor);
}

// Both buttons stay disabled for the request and its box, so no second start can begin while
// events are handled during either.
void StartAndShow(StartOperation start, std::string_view speed_before_words) {
  SetButtonsDisabled(true);
  int32_t speed_before = 0;
  int32_t speed_after = 0;
  runtime::Text end_time;
  runtime::Text service_message;
  if (start(&speed_before, &speed_after, &end_time, &service_message)) {
    const runtime::Text message = win32::GbkText(speed_before_words) + SpeedText(speed_before) +
                                  win32::GbkText(kSpeedAfter) + SpeedText(speed_after) +
                                  win32::GbkText(kEndTime) + end_time;
    kit::KitMessageBox(win32::GbkText(kSuccessTitle), message, {win32::GbkText(kSuccessButton)});
    // Divide before multiplying: 100 -> 129 gives 28.999999999999996, so 28.
    const double before = static_cast<double>(speed_before);
    const double after = static_cast<double>(speed_after);
    const int32_t gain = runtime::ToInteger((after - before) / before * 100.0);
    SetLabelCaption(win32::GbkText(kGainBefore) + runtime::ValueToText(gain) +
                    win32::GbkText(kGainAfter) + end_time);
  } else {
    kit::KitMessageBox(win32::GbkText(kFailureTitle), service_message,
                       {win32::GbkText(kAcknowledgeButton)});
  }
  SetButtonsDisabled(false);
}

}  // namespace

void OnQueryTimerTick() {
  // Stopped before the query, whose wait handles events, so no second Tick can start another.
  app::RuntimeWriteProperty(MainWindow, 时钟1, timer::kInterval, 0);
  QueryAndShowAvailability();
}

void OnUploadButtonClick() { StartAndShow(StartUploadSpeedUp, kUploadSpeedBefore); }

void OnDownloadButtonClick() { StartAndShow(StartDownloadSpeedUp, kDownloadSpeedBefore); }

}  // namespace speed_up_client
