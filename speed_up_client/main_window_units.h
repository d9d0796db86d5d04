// MainWindow and its units as the design data names them, and the property numbers of their
// unit types (defined once in platform/app/unit_types.h).
#pragma once

#include "platform/app/unit_types.h"

namespace speed_up_client {

inline constexpr app::WindowId MainWindow = 0x52010001;

inline constexpr app::UnitId 时钟2 = 0x16012875;        // title timer
inline constexpr app::UnitId 时钟1 = 0x16012872;        // query timer, fires once
inline constexpr app::UnitId 按钮EX_下载 = 0x1601283d;  // download button
inline constexpr app::UnitId 按钮EX_上传 = 0x16012836;  // upload button
inline constexpr app::UnitId 标签EX_提示 = 0x1601281b;  // status label
inline constexpr app::UnitId 窗口EX1 = 0x160127e2;      // skin of the whole window

namespace timer = app::timer;
namespace button_ex = app::button_ex;
namespace label_ex = app::label_ex;
namespace window_ex = app::window_ex;

}  // namespace speed_up_client
