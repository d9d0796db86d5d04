#include "platform/kit/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "platform/kit/button_ex.h"
#include "platform/kit/display_text.h"
#include "platform/kit/label_ex.h"
#include "platform/kit/skin.h"
#include "platform/kit/skin_pictures.h"
#include "platform/kit/window_ex.h"

namespace kit {
namespace {

constexpr int kNoButton = 0;
constexpr int32_t kTopLeft = 0;

// Frameless modal dialog: a WindowEx skin, the message and a centred row of buttons.
class SkinnedBox : public QDialog {
 public:
  SkinnedBox(const runtime::Text& title, const runtime::Text& message,
             const runtime::TextArray& captions) {
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(true);
    setWindowTitle(ToDisplayString(title));

    const Skin& skin = DefaultSkin();
    const QFontMetrics metrics(DefaultFont());
    const QString text = ToDisplayString(message)
                             .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                             .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QRect text_size =
        metrics.boundingRect(QRect(0, 0, skin.box_max_text_width, 100000), Qt::TextWordWrap, text);
    const int count = static_cast<int>(captions.size());
    std::vector<int> button_widths;
    int row_width = std::max(0, count - 1) * skin.box_button_gap;
    for (const runtime::Text& caption : captions) {
      const int caption_width = metrics.horizontalAdvance(ToDisplayString(caption));
      button_widths.push_back(
          std::max(skin.box_button_width, caption_width + 2 * skin.box_button_gap));
      row_width += button_widths.back();
    }
    const int title_width = metrics.horizontalAdvance(windowTitle()) + skin.icon_left +
                            skin.icon_size + 2 * skin.title_gap + skin.close_width +
                            skin.close_right;
    const int width = std::max({skin.box_min_width, text_size.width() + 2 * skin.box_padding,
                                row_width + 2 * skin.box_padding, title_width});
    const int text_top = skin.title_bar_height + skin.box_padding / 2;
    const int row_top = text_top + text_size.height() + skin.box_padding;
    const int height = row_top + (count > 0 ? skin.box_button_height + skin.box_padding : 0);
    resize(width, height);

    auto* frame = new WindowEx(this);
    const SkinPictures& pictures = LastSkinPictures();
    frame->SetBackground(pictures.background);
    frame->SetIcon(pictures.icon);
    frame->SetCloseButtonImages(pictures.close[0], pictures.close[1], pictures.close[2]);
    frame->SetTitle(title);

    auto* label = new LabelEx(this);
    label->SetAlignment(kTopLeft);
    label->SetWordWrap(true);
    label->SetCaption(message);
    label->setGeometry(skin.box_padding, text_top, width - 2 * skin.box_padding,
                       text_size.height());

    int left = (width - row_width) / 2;
    for (int i = 0; i < count; ++i) {
      auto* button = new ButtonEx(this);
      button->SetCaption(captions[static_cast<size_t>(i)]);
      const int button_width = button_widths[static_cast<size_t>(i)];
      button->setGeometry(left, row_top, button_width, skin.box_button_height);
      button->SetClickHandler([this, i] { done(i + 1); });
      left += button_width + skin.box_button_gap;
    }
    button_count_ = count;
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        done(button_count_ > 0 ? 1 : kNoButton);
        return;
      case Qt::Key_Escape:
        done(kNoButton);
        return;
      default:
        QDialog::keyPressEvent(event);
    }
  }

 private:
  int button_count_ = 0;
};

// Over the active window when there is one, else in the middle of the primary screen.
QPoint CentredPosition(QSize size) {
  QRect area;
  if (const QWidget* active = QApplication::activeWindow(); active != nullptr) {
    area = active->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
    area = screen->availableGeometry();
  }
  return area.center() - QPoint(size.width() / 2, size.height() / 2);
}

}  // namespace

int KitMessageBox(const runtime::Text& title, const runtime::Text& message,
                  const runtime::TextArray& button_captions, std::optional<int32_t> timeout_ms) {
  SkinnedBox box(title, message, button_captions);
  box.move(CentredPosition(box.size()));
  if (timeout_ms.has_value() && *timeout_ms > 0) {
    // A coarse timer may fire up to 5% early; the box must stay up for the whole time.
    QTimer::singleShot(*timeout_ms, Qt::PreciseTimer, &box, [&box] { box.done(kNoButton); });
  }
  return box.exec();
}

}  // namespace kit
