#include "app/qt/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QLabel>
#include <QSlider>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/controls.h"
#include "app/pen_settings.h"
#include "app/qt/canvas_widget.h"
#include "app/qt/main_window.h"
#include "app/qt/shortcuts.h"

namespace lumipad {

namespace {

struct ControlText {
    Control number;
    const char* name;
    const char* description;  // nullptr: the tooltip, if any, describes it
};

// The swatches' descriptions follow their colour and the canvas's the tool in use; buttons
// with a caption keep it as their name.
constexpr ControlText kControlTexts[] = {
    {kCanvas, "Picture", nullptr},
    {kPenSwatch, "Pen colour", nullptr},
    {kBackgroundSwatch, "Background colour", nullptr},
    {kWidthSlider, "Line width",
     "The width of lines, of the brush and of a frame's edges, 1 to 33 pixels."},
    {kGridSlider, "Raster",
     "The snapping raster: the step in pixels that strokes snap to; 1 means none."},
    {kUndoCounter, "Steps that can be undone", nullptr},
};

// Marks the interfaces made here, so that one Qt made earlier can be told apart.
class Ours {
  public:
    virtual ~Ours() = default;
};

// The window is the program's main window, the canvas something to draw on.
class MainWindowAccessible : public QAccessibleWidget, public Ours {
  public:
    explicit MainWindowAccessible(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window) {}
};

class CanvasAccessible : public QAccessibleWidget, public Ours {
  public:
    explicit CanvasAccessible(QWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}
};

// The undo counter is a number to read, not a button called "0" nor a value to set: a label
// whose text is the number, with nothing to do on it.
class UndoCounterAccessible : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public Ours {
  public:
    explicit UndoCounterAccessible(QWidget* counter)
        : QAccessibleWidget(counter, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return shown();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {}; }
    void doAction(const QString&) override {}

    // The number as read-only text without a caret or selection.
    QString text(int start, int end) const override {
        return shown().mid(start, std::max(0, end - start));
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

  private:
    QString shown() const {
        const auto* button = qobject_cast<const QAbstractButton*>(widget());
        return button != nullptr ? button->text() : QString();
    }
};

// The raster slider's position is only an index; what its label shows, and what a screen
// reader must read, is the raster step that position stands for.
class GridSliderAccessible : public QAccessibleWidget,
                             public QAccessibleValueInterface,
                             public Ours {
  public:
    explicit GridSliderAccessible(QWidget* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(step());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return step(); }
    // A step between two of the slider's moves on to the next one in the direction asked for,
    // so that any increase or decrease moves the slider.
    void setCurrentValue(const QVariant& value) override {
        const double wanted = value.toDouble();
        const int now = step();
        int position = slider()->value();
        if (wanted > static_cast<double>(now)) {
            while (position < kGridSliderMax && stepAt(position) < wanted) {
                ++position;
            }
        } else if (wanted < static_cast<double>(now)) {
            while (position > kGridSliderMin && stepAt(position) > wanted) {
                --position;
            }
        }
        slider()->setValue(position);
    }
    QVariant maximumValue() const override { return stepAt(kGridSliderMax); }
    QVariant minimumValue() const override { return stepAt(kGridSliderMin); }
    QVariant minimumStepSize() const override { return 1; }

  private:
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }
    static int stepAt(int position) { return static_cast<int>(gridStepForPosition(position)); }
    int step() const { return stepAt(slider()->value()); }
};

// A push button with keyboard shortcuts: Qt's own reads a button's key binding only from a
// shortcut the button grabs itself, and ours belong to the window.
class ShortcutButtonAccessible : public QAccessibleWidget, public Ours {
  public:
    ShortcutButtonAccessible(QWidget* button, QStringList keys)
        : QAccessibleWidget(button, QAccessible::Button), keys_(std::move(keys)) {}

    // The keys belong to pressing, not to the other actions (the bus would lend them to any
    // action without keys of its own if they stood here as the accelerator).
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? button()->text() : name;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
        } else if (button()->isEnabled()) {
            button()->animateClick();
        }
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        return action == pressAction() ? keys_ : QStringList();
    }

  private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    QStringList keys_;
};

bool isControl(const QWidget* widget, Control number) {
    return widget->objectName() == QLatin1String(kControls[number].name);
}

// The keys of the button a widget is, if it is one that has them.
QStringList shortcutKeys(const QWidget* widget) {
    if (qobject_cast<const QAbstractButton*>(widget) == nullptr) return {};
    for (const ControlSpec& entry : kControls) {
        if (isControl(widget, entry.number)) return keysForButton(entry.number);
    }
    return {};
}

enum class Kind { Qts, Window, Canvas, Counter, GridSlider, ShortcutButton };

Kind kindOf(QWidget* widget) {
    if (dynamic_cast<MainWindow*>(widget) != nullptr) return Kind::Window;
    if (dynamic_cast<CanvasWidget*>(widget) != nullptr) return Kind::Canvas;
    if (isControl(widget, kUndoCounter)) return Kind::Counter;
    if (isControl(widget, kGridSlider) && qobject_cast<QSlider*>(widget) != nullptr)
        return Kind::GridSlider;
    if (!shortcutKeys(widget).isEmpty()) return Kind::ShortcutButton;
    return Kind::Qts;
}

QAccessibleInterface* lumipadAccessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    switch (kindOf(widget)) {
        case Kind::Window:
            return new MainWindowAccessible(widget);
        case Kind::Canvas:
            return new CanvasAccessible(widget);
        case Kind::Counter:
            return new UndoCounterAccessible(widget);
        case Kind::GridSlider:
            return new GridSliderAccessible(widget);
        case Kind::ShortcutButton:
            return new ShortcutButtonAccessible(widget, shortcutKeys(widget));
        case Kind::Qts:
            break;
    }
    return nullptr;
}

// With a screen reader listening, Qt makes a widget's interface as soon as the widget is built,
// before it is a MainWindow or has its object name, and keeps it; dropping that one lets the
// next query make the right kind.
void remakeInterface(QWidget* widget) {
    if (kindOf(widget) == Kind::Qts) return;
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made != nullptr && dynamic_cast<Ours*>(made) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace

QString colourDescription(const QColor& colour) {
    return QStringLiteral("Red %1, green %2, blue %3 (%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.name());
}

QString canvasDescription(std::int64_t tool) {
    const QString picture = QStringLiteral("The 480 × 480 picture. ");
    if (tool < kFirstTool || tool > kLastTool) {
        return picture + QStringLiteral(
                             "No tool is selected, so dragging on it draws nothing: choose a tool "
                             "first.");
    }
    return picture +
           QStringLiteral("Press the left mouse button on it and drag to draw with the %1.")
               .arg(QString::fromUtf8(kControls[static_cast<std::size_t>(tool)].caption));
}

void describeForScreenReaders(MainWindow& window) {
    static const bool installed = [] {
        QAccessible::installFactory(lumipadAccessible);
        return true;
    }();
    (void)installed;

    window.setAccessibleName(window.windowTitle());
    window.setAccessibleDescription(QStringLiteral(
        "Lumipad's main window: the picture on the left, the tools and settings on the right."));
    for (const ControlText& entry : kControlTexts) {
        QWidget* control = window.control(entry.number);
        control->setAccessibleName(QString::fromUtf8(entry.name));
        if (entry.description != nullptr) {
            control->setAccessibleDescription(QString::fromUtf8(entry.description));
        }
    }
    window.label(kWidthLabel)->setBuddy(window.control(kWidthSlider));
    window.label(kGridLabel)->setBuddy(window.control(kGridSlider));
    remakeInterface(&window);
    for (const ControlSpec& entry : kControls) remakeInterface(window.control(entry.number));
}

void describeToolInUse(QWidget* canvas, std::int64_t tool) {
    // Qt tells screen readers of the new description, but only when it differs.
    canvas->setAccessibleDescription(canvasDescription(tool));
}

void announceCounterText(QWidget* counter, const QString& before) {
    QAccessibleTextUpdateEvent event(counter, 0, before, counter->property("text").toString());
    QAccessible::updateAccessibility(&event);
}

}  // namespace lumipad
