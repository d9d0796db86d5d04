#include "speed_up_client/main_window.h"

#include "platform/app/property.h"
#include "platform/kit/message_box.h"
#include "platform/win32/gbk_literal.h"
#include "speed_up_client/main_window_units.h"

namespace speed_up_client {
namespace {

// Shows one notice box and returns once it has been closed, however it was closed.
void ShowNotice(std::string_view message) {
  kit::KitMessageBox(win32::GbkText(kNoticeTitle), win32::GbkText(message),
                     {win32::GbkText(kNoticeButton)});
}

}  // namespace

void OnMainWindowCreated() {
  ShowNotice(kFirstNotice);
  ShowNotice(kSecondNotice);
  app::RuntimeWriteProperty(MainWindow, 时钟1, timer::kInterval, 500);
}

void OnTitleTimerTick() { RefreshWindowTitle(); }

void RefreshWindowTitle() {
  app::RuntimeWriteProperty(MainWindow, 窗口EX1, window_ex::kTitle, win32::GbkText(kWindowTitle));
}

}  // namespace speed_up_client
