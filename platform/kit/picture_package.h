// Picture packages: several named pictures in one file, grouped into parts under groups.
// The format is a UTF-8 JSON object {"format": "kit-pictures/1", "groups": {group: {part:
// [base64 PNG, ...]}}}. Safe on any thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <string_view>
#include <vector>

namespace kit {

// The pictures of part (UTF-8 name) under group in package, in stored order; empty when the
// package is malformed, the part is missing or any of its pictures does not decode.
// LoadPackagePart(bytes, "控制按钮", "控制按钮关闭") gives the close button's normal, hover and
// pressed pictures.
[[nodiscard]] std::vector<QImage> LoadPackagePart(const QByteArray& package, std::string_view group,
                                                  std::string_view part);

}  // namespace kit
