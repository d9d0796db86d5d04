/*
 * Turns each unit design into a live unit. CreateUnit picks the unit class by type, binds the Tick
 * or Click handler found in the handler map, and places the widget on the window. It then replays
 * the design's stored settings through Unit::Write. Write asks the subclass for the property's
 * kind through KindOf, converts the value with AsInt, AsBool or AsText, and hands it to Set;
 * numbers of unknown kind go to a side map instead. Read mirrors this and asks Get for known
 * numbers, so the answer reflects the widget's current state. Widgets are the window's children,
 * while the timer is owned by its unit.
 */
#include "platform/app/units.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <algorithm>
#include <string>

#include "platform/kit/button_ex.h"
#include "platform/kit/label_ex.h"
#include "platform/kit/picture_package.h"
#include "platform/kit/window_ex.h"
#include "platform/runtime/text.h"

namespace app {
namespace {

// The event names that HasEvent reports and that CreateUnit looks up in the handler map; the
// program's handler keys have to match them.
constexpr std::string_view kTick = "Tick";
constexpr std::string_view kClick = "Click";

// Turns any stored value into a number: a bool gives 1 or 0, a text is parsed as a number and made
// an integer, and any other alternative gives 0. AsBool and AsColour build on it, so a text counts
// as true when it parses to a nonzero number.
int32_t AsInt(const PropertyValue& value) {
  if (const auto* number = std::get_if<int32_t>(&value)) return *number;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
  if (const auto* text = std::get_if<runtime::Text>(&value)) {
    return runtime::ToInteger(runtime::ParseNumber(*text));
  }
  return 0;
}

bool AsBool(const PropertyValue& value) { return AsInt(value) != 0; }

// Numbers and bools become text through the runtime's ValueToText; any other alternative gives the
// empty text.
runtime::Text AsText(const PropertyValue& value) {
  if (const auto* number = std::get_if<int32_t>(&value)) return runtime::ValueToText(*number);
  if (const auto* flag = std::get_if<bool>(&value)) return runtime::ValueToText(*flag);
  if (const auto* text = std::get_if<runtime::Text>(&value)) return *text;
  return {};
}

// Colour values travel as int32 and reach the kit as the unsigned 0x00BBGGRR they are.
uint32_t AsColour(const PropertyValue& value) { return static_cast<uint32_t>(AsInt(value)); }
// Reverses AsColour by reading the same 32 bits back as int32, so a colour reads back as it was
// written: ColourValue(255, 0, 0) = 255 goes out as 0xFF and returns as 255.
int32_t FromColour(uint32_t colour) { return static_cast<int32_t>(colour); }

// Returns the routine bound to event, or an empty Routine when none is. The map's transparent
// comparator lets a string_view be looked up without building a std::string.
Routine HandlerOf(const EventHandlers& handlers, std::string_view event) {
  const auto it = handlers.find(event);
  return it == handlers.end() ? nullptr : it->second;
}

// Names the widget as the design does, so that it can be found by its unit name.
void Name(QWidget* widget, const UnitDesign& design) {
  widget->setObjectName(QString::fromStdString(design.name));
}

// Names the widget and sets its geometry from the design; the coordinates are relative to the
// window, because the widget is the window's child.
void Place(QWidget* widget, const UnitDesign& design) {
  Name(widget, design);
  const Geometry& geometry = design.geometry;
  widget->setGeometry(geometry.left, geometry.top, geometry.width, geometry.height);
}

// A unit with no widget. Its only known property is Interval, and Tick is the timer's timeout
// signal wired straight to the bound routine.
class TimerUnit final : public Unit {
 public:
  explicit TimerUnit(Routine on_tick) {
    // A coarse timer may fire up to 5% early; a Tick must never come before its Interval.
    timer_.setTimerType(Qt::PreciseTimer);
    // The timer itself is the connection's context, so the connection ends when the unit and its
    // timer are destroyed. Without a handler no connection is made, and the timer runs without
    // raising anything.
    if (on_tick) QObject::connect(&timer_, &QTimer::timeout, &timer_, on_tick);
  }

 protected:
  Kind KindOf(PropertyNumber property) const override {
    return property == timer::kInterval ? Kind::kInt : Kind::kUnknown;
  }

  // A negative interval counts as 0. Writing the current value does nothing, so a repeated write
  // keeps the running period. A new value restarts timing: writing 500 after 1000 stops the old
  // period and starts a 500 ms one, and writing 0 only stops the timer.
  void Set(PropertyNumber, const PropertyValue& value) override {
    const int32_t interval = std::max(AsInt(value), 0);
    if (interval == interval_) return;
    timer_.stop();
    interval_ = interval;
    if (interval > 0) timer_.start(interval);
  }

  // Read calls Get only for known numbers, and Interval is the only one here. The value returned
  // is the clamped one, so writing -5 reads back 0.
  PropertyValue Get(PropertyNumber) const override { return interval_; }

 private:
  QTimer timer_;
  int32_t interval_ = 0;
};

// Binds the button_ex property numbers to a ButtonEx widget. Click is delivered through the
// widget's own handler, not through a Qt signal.
class ButtonUnit final : public Unit {
 public:
  ButtonUnit(QWidget* window, const UnitDesign& design, Routine on_click)
      : button_(new kit::ButtonEx(window)) {
    Place(button_, design);
    // An empty routine is never passed on, so the button keeps its empty function and raises
    // nothing.
    if (on_click) button_->SetClickHandler(on_click);
  }

 protected:
  Kind KindOf(PropertyNumber property) const override {
    switch (property) {
      case button_ex::kCaption:
        return Kind::kText;
      case button_ex::kCaptionColour:
      case button_ex::kOpacity:
        return Kind::kInt;
      case button_ex::kVisible:
      case button_ex::kDisabled:
        return Kind::kBool;
      default:
        return Kind::kUnknown;
    }
  }

  // Write has already converted value to the kind KindOf gives, so AsText, AsColour and the other
  // helpers here only unwrap it.
  void Set(PropertyNumber property, const PropertyValue& value) override {
    switch (property) {
      case button_ex::kCaption:
        button_->SetCaption(AsText(value));
        break;
      case button_ex::kCaptionColour:
        button_->SetCaptionColor(AsColour(value));
        break;
      case button_ex::kVisible:
        button_->setVisible(AsBool(value));
        break;
      case button_ex::kOpacity:
        button_->SetOpacity(AsInt(value));
        break;
      case button_ex::kDisabled:
        button_->SetDisabled(AsBool(value));
        break;
      default:
        break;
    }
  }

  PropertyValue Get(PropertyNumber property) const override {
    switch (property) {
      case button_ex::kCaption:
        return button_->Caption();
      case button_ex::kCaptionColour:
        return FromColour(button_->CaptionColor());
      case button_ex::kVisible:
        // Visible reads isHidden rather than isVisible, so a button that is shown reads true even
        // while its window is still hidden.
        return !button_->isHidden();
      case button_ex::kOpacity:
        return button_->Opacity();
      case button_ex::kDisabled:
        return button_->Disabled();
      default:
        return {};
    }
  }

 private:
  kit::ButtonEx* button_;  // owned by the window
};

// Works like ButtonUnit for the label_ex numbers. Labels have no event, so no handler is taken.
class LabelUnit final : public Unit {
 public:
  LabelUnit(QWidget* window, const UnitDesign& design) : label_(new kit::LabelEx(window)) {
    Place(label_, design);
  }

 protected:
  Kind KindOf(PropertyNumber property) const override {
    switch (property) {
      case label_ex::kCaption:
        return Kind::kText;
      case label_ex::kAlignment:
      case label_ex::kCaptionColour:
      case label_ex::kOpacity:
      case label_ex::kHoverColour:
      case label_ex::kPressedColour:
        return Kind::kInt;
      case label_ex::kWordWrap:
      case label_ex::kVisible:
      case label_ex::kStateColours:
      case label_ex::kDisabled:
        return Kind::kBool;
      default:
        return Kind::kUnknown;
    }
  }

  void Set(PropertyNumber property, const PropertyValue& value) override {
    switch (property) {
      case label_ex::kCaption:
        label_->SetCaption(AsText(value));
        break;
      case label_ex::kAlignment:
        label_->SetAlignment(AsInt(value));
        break;
      case label_ex::kWordWrap:
        label_->SetWordWrap(AsBool(value));
        break;
      case label_ex::kCaptionColour:
        label_->SetCaptionColor(AsColour(value));
        break;
      case label_ex::kVisible:
        label_->setVisible(AsBool(value));
        break;
      case label_ex::kOpacity:
        label_->SetOpacity(AsInt(value));
        break;
      case label_ex::kStateColours:
        label_->SetStateColors(AsBool(value));
        break;
      case label_ex::kHoverColour:
        label_->SetHoverColor(AsColour(value));
        break;
      case label_ex::kPressedColour:
        label_->SetPressedColor(AsColour(value));
        break;
      // Disabled is stored as the inverse of the widget's enabled state, and Get inverts it back.
      case label_ex::kDisabled:
        label_->setEnabled(!AsBool(value));
        break;
      default:
        break;
    }
  }

  PropertyValue Get(PropertyNumber property) const override {
    switch (property) {
      case label_ex::kCaption:
        return label_->Caption();
      case label_ex::kAlignment:
        return label_->Alignment();
      case label_ex::kWordWrap:
        return label_->WordWrap();
      case label_ex::kCaptionColour:
        return FromColour(label_->CaptionColor());
      case label_ex::kVisible:
        return !label_->isHidden();
      case label_ex::kOpacity:
        return label_->Opacity();
      case label_ex::kStateColours:
        return label_->StateColors();
      case label_ex::kHoverColour:
        return FromColour(label_->HoverColor());
      case label_ex::kPressedColour:
        return FromColour(label_->PressedColor());
      case label_ex::kDisabled:
        return !label_->isEnabled();
      default:
        return {};
    }
  }

 private:
  kit::LabelEx* label_;  // owned by the window
};

// The window skin. Title goes straight to the widget. The three picture properties are resource
// names that are both remembered and loaded, so reading one returns the name, not the picture.
class SkinUnit final : public Unit {
 public:
  // The skin covers the whole window; its stored geometry only places it in the designer.
  SkinUnit(QWidget* window, const UnitDesign& design) : skin_(new kit::WindowEx(window)) {
    Name(skin_, design);
  }

 protected:
  Kind KindOf(PropertyNumber property) const override {
    switch (property) {
      case window_ex::kBackground:
      case window_ex::kIcon:
      case window_ex::kControlButtons:
      case window_ex::kTitle:
        return Kind::kText;
      default:
        return Kind::kUnknown;
    }
  }

  void Set(PropertyNumber property, const PropertyValue& value) override {
    if (property == window_ex::kTitle) {
      skin_->SetTitle(AsText(value));
      return;
    }
    // Every other known number has Kind::kText, and Write converts the value to a Text before
    // calling Set, so this get holds for every number that reaches here.
    const runtime::Text& name = std::get<runtime::Text>(value);
    // The name is stored before loading, so it reads back even when the resource is missing or
    // cannot be loaded.
    picture_names_[property] = name;
    // Resource names are ASCII.
    const QString resource = QString::fromLatin1(name.c_str());
    switch (property) {
      case window_ex::kBackground:
        skin_->SetBackgroundFile(resource);
        break;
      case window_ex::kIcon:
        skin_->SetIcon(QImage(resource));
        break;
      case window_ex::kControlButtons:
        SetControlButtons(resource);
        break;
      default:
        break;
    }
  }

  PropertyValue Get(PropertyNumber property) const override {
    if (property == window_ex::kTitle) return skin_->Title();
    const auto it = picture_names_.find(property);
    // A picture that was never set reads as the empty text.
    return it == picture_names_.end() ? runtime::Text() : it->second;
  }

 private:
  // Only the close button's part is taken from the package. A package that cannot be opened is
  // passed on as empty bytes.
  void SetControlButtons(const QString& package_name) {
    QFile package(package_name);
    const QByteArray bytes = package.open(QIODevice::ReadOnly) ? package.readAll() : QByteArray();
    std::vector<QImage> close = kit::LoadPackagePart(bytes, "控制按钮", "控制按钮关闭");
    // Pads a shorter list with null images and cuts a longer one down to the normal, hover and
    // pressed three. A part holding one picture gives that picture plus two nulls.
    close.resize(3);  // null pictures select the built-in look
    skin_->SetCloseButtonImages(close[0], close[1], close[2]);
  }

  kit::WindowEx* skin_;  // owned by the window
  std::map<PropertyNumber, runtime::Text> picture_names_;
};

}  // namespace

// Normalises value to the kind the subclass declares before calling Set. A text written to Opacity
// reaches Set as the number AsInt parses from it, and true written to Caption reaches it as text.
// Unknown numbers are kept as given, replacing any earlier value for the same number.
void Unit::Write(PropertyNumber property, const PropertyValue& value) {
  switch (KindOf(property)) {
    case Kind::kInt:
      Set(property, AsInt(value));
      break;
    case Kind::kBool:
      Set(property, AsBool(value));
      break;
    case Kind::kText:
      Set(property, AsText(value));
      break;
    case Kind::kUnknown:
      unknown_[property] = value;
      break;
  }
}

// Known numbers come from Get, which reads the widget's present state, so a clamped value reads
// back clamped. Unknown numbers return what was last written, or an empty PropertyValue if nothing
// was.
PropertyValue Unit::Read(PropertyNumber property) const {
  if (KindOf(property) != Kind::kUnknown) return Get(property);
  const auto it = unknown_.find(property);
  return it == unknown_.end() ? PropertyValue() : it->second;
}

// Each type has at most one event: Tick for timers and Click for buttons. The final return covers
// a type value outside the enumerators.
bool HasEvent(UnitType type, std::string_view event) {
  switch (type) {
    case UnitType::kTimer:
      return event == kTick;
    case UnitType::kButtonEx:
      return event == kClick;
    case UnitType::kLabelEx:
    case UnitType::kWindowEx:
      return false;
  }
  return false;
}

// The settings are written only after the unit exists and its handler is bound, in the order
// design.settings yields them. A timer whose settings hold a positive Interval therefore starts
// here.
std::unique_ptr<Unit> CreateUnit(const UnitDesign& design, QWidget* window,
                                 const EventHandlers& handlers) {
  std::unique_ptr<Unit> unit;
  switch (design.type) {
    case UnitType::kTimer:
      unit = std::make_unique<TimerUnit>(HandlerOf(handlers, kTick));
      break;
    case UnitType::kButtonEx:
      unit = std::make_unique<ButtonUnit>(window, design, HandlerOf(handlers, kClick));
      break;
    case UnitType::kLabelEx:
      unit = std::make_unique<LabelUnit>(window, design);
      break;
    case UnitType::kWindowEx:
      unit = std::make_unique<SkinUnit>(window, design);
      break;
  }
  for (const auto& [property, value] : design.settings) unit->Write(property, value);
  return unit;
}

}  // namespace app
