#include "app/qt/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QLabel>

#include "app/controls.h"
#include "app/qt/canvas_widget.h"
#include "app/qt/main_window.h"

namespace lumipad {

namespace {

struct ControlText {
    Control number;
    const char* name;
    const char* description;  // nullptr: the tooltip, if any, describes it
};

// The swatches' descriptions follow their colour; buttons with a caption keep it as their name.
constexpr ControlText kControlTexts[] = {
    {kCanvas, "Picture",
     "The 480 × 480 picture. Press the left mouse button on it and drag to draw with the chosen "
     "tool."},
    {kPenSwatch, "Pen colour", nullptr},
    {kBackgroundSwatch, "Background colour", nullptr},
    {kWidthSlider, "Line width",
     "The width of lines, of the brush and of a frame's edges, 1 to 33 pixels."},
    {kGridSlider, "Raster",
     "The snapping raster: the step in pixels that strokes snap to; 1 means none."},
    {kUndoCounter, "Steps that can be undone", nullptr},
};

// The window is the program's main window, the canvas something to draw on, and the undo
// counter a number rather than a button called "0".
class MainWindowAccessible : public QAccessibleWidget {
  public:
    explicit MainWindowAccessible(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window) {}
};

class CanvasAccessible : public QAccessibleWidget {
  public:
    explicit CanvasAccessible(QWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}
};

class UndoCounterAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit UndoCounterAccessible(QWidget* counter)
        : QAccessibleWidget(counter, QAccessible::Button) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return shown();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return shown().toInt(); }
    // The number follows the history; nothing else may set it.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 99; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

  private:
    QString shown() const {
        const auto* button = qobject_cast<const QAbstractButton*>(widget());
        return button != nullptr ? button->text() : QString();
    }
};

QAccessibleInterface* lumipadAccessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    if (dynamic_cast<MainWindow*>(widget) != nullptr) return new MainWindowAccessible(widget);
    if (dynamic_cast<CanvasWidget*>(widget) != nullptr) return new CanvasAccessible(widget);
    if (widget->objectName() == QLatin1String(kControls[kUndoCounter].name)) {
        return new UndoCounterAccessible(widget);
    }
    return nullptr;
}

// With a screen reader listening, Qt makes a widget's interface as soon as the widget is built,
// before it is a MainWindow or has its object name, and keeps it; dropping that one lets the
// next query make the right kind.
void remakeInterface(QWidget* widget) {
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    const bool right = dynamic_cast<MainWindowAccessible*>(made) != nullptr ||
                       dynamic_cast<CanvasAccessible*>(made) != nullptr ||
                       dynamic_cast<UndoCounterAccessible*>(made) != nullptr;
    if (made != nullptr && !right)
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
    for (QWidget* widget :
         {static_cast<QWidget*>(&window), window.control(kCanvas), window.control(kUndoCounter)}) {
        remakeInterface(widget);
    }
}

void announceCounterValue(QWidget* counter) {
    QAccessibleValueChangeEvent event(counter, counter->property("text").toInt());
    QAccessible::updateAccessibility(&event);
}

}  // namespace lumipad
