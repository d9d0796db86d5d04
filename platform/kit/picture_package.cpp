/*
 * Reads one part of a picture package: the JSON is parsed and its format tag checked, then the
 * array under groups, group and part is looked up, and each entry is base64-decoded as a PNG
 * image.
 */
#include "platform/kit/picture_package.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kit {
namespace {

constexpr char kFormat[] = "kit-pictures/1";

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::vector<QImage> LoadPackagePart(const QByteArray& package, std::string_view group,
                                    std::string_view part) {
  const QJsonDocument document = QJsonDocument::fromJson(package);
  if (!document.isObject() || document.object().value("format").toString() != kFormat) {
    return {};
  }
  // A missing key at any level gives an empty object or an undefined value, so all such cases end
  // at the isArray check below.
  const QJsonValue pictures = document.object()
                                  .value("groups")
                                  .toObject()
                                  .value(FromUtf8(group))
                                  .toObject()
                                  .value(FromUtf8(part));
  if (!pictures.isArray()) return {};
  std::vector<QImage> images;
  for (const QJsonValue& entry : pictures.toArray()) {
    const QImage image =
        QImage::fromData(QByteArray::fromBase64(entry.toString().toLatin1()), "PNG");
    // One entry that fails to decode, including a non-string one, discards the whole part, so
    // callers get every picture or none.
    if (image.isNull()) return {};
    images.push_back(image);
  }
  return images;
}

}  // namespace kit
