/*
 * Tests kit::LoadPackagePart against the design files in KIT_DESIGN_DIR. The function takes
 * package bytes, a group name and a part name, and returns that part's pictures as QImages. One
 * test checks the close-button part, and another checks the sizes and alpha channels of the
 * committed PNG files. An empty vector is the only failure result, and the last test checks it for
 * unknown names, empty input, input that is not JSON, a wrong format tag, a part that is not a
 * list and an entry that is not PNG.
 */
#include "platform/kit/picture_package.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// The path comes from the compile-time KIT_DESIGN_DIR. An unreadable file yields an empty array,
// so a missing file shows up as a failed size or decode check.
QByteArray ReadDesignFile(const char* name) {
  QFile file(QStringLiteral(KIT_DESIGN_DIR "/") + QLatin1String(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PicturePackageTest, CommittedPackageHoldsTheCloseButtonStates) {
  const QByteArray package = ReadDesignFile("control_buttons.kitpkg");
  const std::vector<QImage> states = kit::LoadPackagePart(package, "控制按钮", "控制按钮关闭");
  // The close button has three state pictures, each 39x20 with alpha.
  ASSERT_EQ(states.size(), 3u);
  for (const QImage& image : states) {
    EXPECT_EQ(image.size(), QSize(39, 20));
    EXPECT_TRUE(image.hasAlphaChannel());
  }
  // Only neighbouring states are compared; the first and the third may match.
  EXPECT_NE(states[0], states[1]);
  EXPECT_NE(states[1], states[2]);
}

TEST(PicturePackageTest, CommittedPicturesHaveTheirSizesAndFormats) {
  const QImage background = QImage::fromData(ReadDesignFile("background.png"), "PNG");
  EXPECT_EQ(background.size(), QSize(1600, 1200));
  EXPECT_FALSE(background.hasAlphaChannel());
  const QImage icon = QImage::fromData(ReadDesignFile("icon.png"), "PNG");
  EXPECT_EQ(icon.size(), QSize(200, 200));
  EXPECT_TRUE(icon.hasAlphaChannel());
}

TEST(PicturePackageTest, MissingOrBrokenGivesNothing) {
  const QByteArray package = ReadDesignFile("control_buttons.kitpkg");
  struct Row {
    const char* name;
    QByteArray bytes;
    const char* group;
    const char* part;
  };
  // The JSON rows show the layout the loader expects: "format" must be "kit-pictures/1" and
  // "groups" maps a group to parts to lists of pictures. The "other format" row is otherwise well
  // formed, so the tag alone rejects it.
  const Row rows[] = {
      {"unknown part", package, "控制按钮", "控制按钮最大化"},
      {"unknown group", package, "按钮", "控制按钮关闭"},
      {"empty package", QByteArray(), "控制按钮", "控制按钮关闭"},
      {"not json", QByteArray("\x89PNG garbage"), "控制按钮", "控制按钮关闭"},
      {"other format", R"({"format":"x","groups":{"g":{"p":[]}}})", "g", "p"},
      {"part not a list", R"({"format":"kit-pictures/1","groups":{"g":{"p":"x"}}})", "g", "p"},
      {"picture not png", R"({"format":"kit-pictures/1","groups":{"g":{"p":["AAAA"]}}})", "g", "p"},
  };
  for (const Row& row : rows) {
    // Streaming the row name identifies which case failed.
    EXPECT_TRUE(kit::LoadPackagePart(row.bytes, row.group, row.part).empty()) << row.name;
  }
}

}  // namespace
