#include "platform/kit/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>
#include <algorithm>
#include <vector>

#include "platform/kit/button_ex.h"
#include "platform/kit/display_text.h"
#include "platform/kit/label_ex.h"
#include "platform/kit/line_breaks.h"
#include "platform/kit/skin.h"
#include "platform/kit/skin_pictures.h"
#include "platform/kit/window_ex.h"

namespace kit {
namespace {

constexpr int kNoButton = 0;
constexpr int32_t kTopLeft = 0;
constexpr int kUnbounded = 1000000;

// A message too wide or too tall for a label: laid out once at a fixed width, wrapped at word
// boundaries and anywhere inside runs that offer none, and drawn only where exposed, so that
// a very long text opens and scrolls quickly. The box shows it in a scroll area.
class LongMessage : public QWidget {
 public:
  LongMessage(const QString& text, int width, QWidget* parent)
      : QWidget(parent),
        layout_(
            WithBreaksInLongRuns(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator)),
            DefaultFont()) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    layout_.setCacheEnabled(true);  // shaped once, not again on every paint
    const int leading = QFontMetrics(DefaultFont()).leading();
    qreal top = 0;
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, top));
      top += line.height() + leading;
    }
    layout_.endLayout();
    resize(width, qCeil(top));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setPen(QColor::fromRgba(DefaultSkin().box_text_color));
    layout_.draw(&painter, QPointF(), {}, event->rect());
  }

 private:
  QTextLayout layout_;
};

// A scroll area that shows nothing of its own: the box's background shines through.
QScrollArea* PlainScrollArea(QWidget* content, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setAutoFillBackground(false);
  area->viewport()->setAutoFillBackground(false);
  area->setWidget(content);
  content->setAutoFillBackground(false);  // setWidget turns it on
  return area;
}

// Frameless modal dialog: a WindowEx skin, the message and a centred row of buttons, never
// larger than room. A message that fits is a word-wrapped label; a longer one scrolls.
class SkinnedBox : public QDialog {
 public:
  SkinnedBox(const runtime::Text& title, const runtime::Text& message,
             const runtime::TextArray& captions, QSize room) {
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(true);
    setWindowTitle(ToDisplayString(title));

    const Skin& skin = DefaultSkin();
    const QFontMetrics metrics(DefaultFont());
    const QString text = ToDisplayString(message)
                             .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                             .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const int text_limit =
        std::max(1, std::min(skin.box_max_text_width, room.width() - 2 * skin.box_padding));
    const QRect text_size =
        metrics.boundingRect(QRect(0, 0, text_limit, kUnbounded), Qt::TextWordWrap, text);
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
    const int text_top = skin.title_bar_height + skin.box_padding / 2;
    const int below_text =
        skin.box_padding + (count > 0 ? skin.box_button_height + skin.box_padding : 0);
    const bool fits = text_size.width() <= text_limit &&
                      text_top + text_size.height() + below_text <= room.height();

    QSize text_box = text_size.size();
    LongMessage* long_message = nullptr;
    if (!fits) {
      const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
      long_message = new LongMessage(text, std::max(1, text_limit - scroll_bar), nullptr);
      text_box = QSize(text_limit, std::min(long_message->height(),
                                            std::max(0, room.height() - text_top - below_text)));
    }
    const int width =
        std::min({std::max({skin.box_min_width, text_box.width() + 2 * skin.box_padding,
                            row_width + 2 * skin.box_padding, title_width}),
                  room.width()});
    const int row_top = text_top + text_box.height() + skin.box_padding;
    resize(width, text_top + text_box.height() + below_text);

    auto* frame = new WindowEx(this);
    const SkinPictures& pictures = LastSkinPictures();
    frame->SetBackground(pictures.background);
    frame->SetIcon(pictures.icon);
    frame->SetCloseButtonImages(pictures.close[0], pictures.close[1], pictures.close[2]);
    frame->SetTitle(title);

    const QRect text_place(skin.box_padding, text_top, width - 2 * skin.box_padding,
                           text_box.height());
    if (fits) {
      auto* label = new LabelEx(this);
      label->SetAlignment(kTopLeft);
      label->SetWordWrap(true);
      label->SetCaption(message);
      label->setGeometry(text_place);
    } else {
      PlainScrollArea(long_message, this)->setGeometry(text_place);
    }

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

// Where a box may appear: the available area of the screen it opens on (the active window's,
// else the primary one) less the skin's margin, or all of that area when too small for one.
QRect BoxRoom() {
  const QWidget* active = QApplication::activeWindow();
  const QScreen* screen = active != nullptr && active->screen() != nullptr
                              ? active->screen()
                              : QGuiApplication::primaryScreen();
  if (screen == nullptr) return QRect(0, 0, kUnbounded, kUnbounded);
  const QRect area = screen->availableGeometry();
  const int margin = DefaultSkin().box_screen_margin;
  const QRect inner = area.adjusted(margin, margin, -margin, -margin);
  return inner.isValid() ? inner : area;
}

// Centred over the active window when there is one, else in room; moved into room wherever
// that leaves part of the box outside it.
QPoint Placement(QSize size, const QRect& room) {
  const QWidget* active = QApplication::activeWindow();
  const QRect over = active != nullptr ? active->frameGeometry() : room;
  const QPoint centred = over.center() - QPoint(size.width() / 2, size.height() / 2);
  return QPoint(
      std::clamp(centred.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())),
      std::clamp(centred.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
}

}  // namespace

int KitMessageBox(const runtime::Text& title, const runtime::Text& message,
                  const runtime::TextArray& button_captions, std::optional<int32_t> timeout_ms) {
  const QRect room = BoxRoom();
  SkinnedBox box(title, message, button_captions, room.size());
  box.move(Placement(box.size(), room));
  if (timeout_ms.has_value() && *timeout_ms > 0) {
    // A coarse timer may fire up to 5% early; the box must stay up for the whole time.
    QTimer::singleShot(*timeout_ms, Qt::PreciseTimer, &box, [&box] { box.done(kNoButton); });
  }
  return box.exec();
}

}  // namespace kit
