// What a screen reader finds in the window, read through Qt's accessibility interface: a name
// for every control that says what it is, descriptions, the number labels tied to their
// sliders, and the undo counter's number as a value.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include "app/controls.h"
#include "app/lumipad.h"
#include "app/pen_settings.h"
#include "app/qt/main_window.h"
#include "lumipad_access.h"

namespace lumipad {
namespace {

using test::inside;

QAccessibleInterface* accessible(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

TEST(Accessibility, EveryControlSaysWhatItIs) {
    MainWindow window({96, 96});
    window.show();
    const struct {
        int control;
        QAccessible::Role role;
        const char* name;
        const char* description;
    } expected[] = {
        {kCanvas, QAccessible::Canvas, "Picture",
         "The 480 × 480 picture. Press the left mouse button on it and drag to draw with the "
         "chosen tool."},
        {kPenSwatch, QAccessible::Button, "Pen colour", "Red 255, green 255, blue 255 (#ffffff)"},
        {kBackgroundSwatch, QAccessible::Button, "Background colour",
         "Red 0, green 0, blue 0 (#000000)"},
        {kWidthSlider, QAccessible::Slider, "Line width",
         "The width of lines, of the brush and of a frame's edges, 1 to 33 pixels."},
        {kGridSlider, QAccessible::Slider, "Raster",
         "The snapping raster: the step in pixels that strokes snap to; 1 means none."},
        {kBoxTool, QAccessible::CheckBox, "Box", "press Ctrl (Strg) to draw a Square"},
        {kUndoCounter, QAccessible::Button, "Steps that can be undone", "Number of possible Undos"},
        {kSaveButton, QAccessible::Button, "Save", "Save image (format PNG, JPG or BMP)"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        QAccessibleInterface* a = accessible(window.control(e.control));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), e.role);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(e.name));
        EXPECT_EQ(a->text(QAccessible::Description), QString::fromUtf8(e.description));
    }
    // No control is left unnamed or named by a bare number; captions and tips stay as they were.
    const QRegularExpression number(QStringLiteral("^[0-9]*$"));
    for (const ControlSpec& entry : kControls) {
        if (entry.kind == ControlKind::Label) continue;
        SCOPED_TRACE(entry.name);
        EXPECT_FALSE(number.match(accessible(window.control(entry.number))->text(QAccessible::Name))
                         .hasMatch());
        EXPECT_EQ(window.control(entry.number)->toolTip(),
                  entry.tooltip ? QString(entry.tooltip) : QString());
    }
    EXPECT_EQ(window.button(kUndoCounter)->text(), "0");

    QAccessibleInterface* main = accessible(&window);
    EXPECT_EQ(main->role(), QAccessible::Window);
    EXPECT_EQ(main->text(QAccessible::Name), window.windowTitle());
    EXPECT_TRUE(main->text(QAccessible::Description).contains("main window"));
}

TEST(Accessibility, TheNumberLabelsNameTheirSliders) {
    MainWindow window({96, 96});
    for (const auto& [label, slider] :
         {std::pair{kWidthLabel, kWidthSlider}, {kGridLabel, kGridSlider}}) {
        const auto labels = accessible(window.control(slider))->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << slider;
        EXPECT_EQ(labels[0].first->object(), window.control(label));
    }
}

TEST(Accessibility, SwatchesAndTheCounterFollowTheProgram) {
    MainWindow window({96, 96});
    window.show();
    Lumipad& app = window.lumipad();
    inside(app).settings.penColor = rgb(200, 10, 20);
    repaintPenSwatch(inside(app).pen);
    EXPECT_EQ(accessible(window.control(kPenSwatch))->text(QAccessible::Description),
              "Red 200, green 10, blue 20 (#c80a14)");

    QAccessibleInterface* counter = accessible(window.control(kUndoCounter));
    ASSERT_NE(counter->valueInterface(), nullptr);
    EXPECT_EQ(counter->valueInterface()->currentValue().toInt(), 0);
    app.dispatch({kCanvas, {CanvasEventKind::Press, 5, 5, kLeftButton}});
    app.dispatch({kCanvas, {CanvasEventKind::Release, 5, 5, 0}});
    app.dispatch({kCanvas, {CanvasEventKind::Press, 9, 9, kLeftButton}});
    app.dispatch({kCanvas, {CanvasEventKind::Release, 9, 9, 0}});
    EXPECT_EQ(counter->valueInterface()->currentValue().toInt(), 2);
    EXPECT_EQ(counter->text(QAccessible::Value), "2");
    EXPECT_EQ(counter->text(QAccessible::Name), "Steps that can be undone");
}

}  // namespace
}  // namespace lumipad
