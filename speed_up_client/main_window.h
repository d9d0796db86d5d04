// The handlers of MainWindow's start: the two notices, then the query timer; and the title,
// rewritten every second. UI thread only.
#pragma once

#include <string_view>

namespace speed_up_client {

// The program's constant texts, as UTF-8; they become GBK Text where they are used.
inline constexpr std::string_view kFirstNotice =
    "本工具通过运营商的提速服务临时提升宽带上下行速度，请在已登录宽带账号的网络环境下使用";
inline constexpr std::string_view kSecondNotice = "目前仅支持部分地区电信宽带提速";
inline constexpr std::string_view kNoticeTitle = "提示:";
inline constexpr std::string_view kNoticeButton = "朕知道了";
// Byte for byte the Title stored for 窗口EX1 in design/main_window.json.
inline constexpr std::string_view kWindowTitle = "Zel电信宽带提速 By:Zel丶Tarn speedup.example.org";

// Handler of MainWindow's Created: shows the two notices one after the other (each waits
// until closed), then starts 时钟1 with Interval 500.
void OnMainWindowCreated();

// Handler of 时钟2's Tick: calls RefreshWindowTitle.
void OnTitleTimerTick();

// Writes kWindowTitle as the Title of 窗口EX1.
void RefreshWindowTitle();

}  // namespace speed_up_client
