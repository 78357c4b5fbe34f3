// What a screen reader finds in the window, read through Qt's accessibility interface: a name
// for every control that says what it is, descriptions (the canvas's names the tool that
// draws), the number labels tied to their sliders, the raster step and the undo counter's number
// as what they read, and the keys of the buttons that have them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "app/controls.h"
#include "app/lumipad.h"
#include "app/pen_settings.h"
#include "app/qt/main_window.h"
#include "support/lumipad_access.h"
#include "support/picture_bytes.h"
#include "support/qt_window.h"
#include "support/temp_dir.h"

namespace lumipad {
namespace {

using namespace std::chrono_literals;
using test::eventuallyWithEvents;
using test::inside;
using test::TempDir;

// Returns the accessibility interface Qt gives a screen reader for this widget; most callers use
// the result without a null check, and only some tests assert it is non-null first.
QAccessibleInterface* accessible(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

// Checks role, name and description for a chosen set of controls. It then walks every non-label
// entry of kControls: each must have an accessible name that is neither empty nor all digits, and
// a tooltip equal to its table entry.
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
         "Brush."},
        {kPenSwatch, QAccessible::Button, "Pen colour", "Red 255, green 255, blue 255 (#ffffff)"},
        {kBackgroundSwatch, QAccessible::Button, "Background colour",
         "Red 0, green 0, blue 0 (#000000)"},
        {kWidthSlider, QAccessible::Slider, "Line width",
         "The width of lines, of the brush and of a frame's edges, 1 to 33 pixels."},
        {kGridSlider, QAccessible::Slider, "Raster",
         "The snapping raster: the step in pixels that strokes snap to; 1 means none."},
        {kBoxTool, QAccessible::CheckBox, "Box", "press Ctrl (Strg) to draw a Square"},
        {kUndoCounter, QAccessible::StaticText, "Steps that can be undone",
         "Number of possible Undos"},
        {kSaveButton, QAccessible::Button, "Save", "Save image (format PNG, JPG or BMP)"},
    };
    // SCOPED_TRACE tags any failure with the row's name, so a mismatch shows which control broke.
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
        // The pattern ^[0-9]*$ matches the empty string as well as "12", so this fails a control
        // with no name and one named only by a number.
        EXPECT_FALSE(number.match(accessible(window.control(entry.number))->text(QAccessible::Name))
                         .hasMatch());
        // A null tooltip in the table means the widget's tooltip must be empty.
        EXPECT_EQ(window.control(entry.number)->toolTip(),
                  entry.tooltip ? QString(entry.tooltip) : QString());
    }
    // The undo counter shows its count as button text; a fresh window has nothing to undo.
    EXPECT_EQ(window.button(kUndoCounter)->text(), "0");

    // The top-level window reports the Window role, its title as its name, and a description
    // containing "main window".
    QAccessibleInterface* main = accessible(&window);
    EXPECT_EQ(main->role(), QAccessible::Window);
    EXPECT_EQ(main->text(QAccessible::Name), window.windowTitle());
    EXPECT_TRUE(main->text(QAccessible::Description).contains("main window"));
}

// Each slider must carry exactly one Label relation, and that relation's object must be the number
// label widget paired with it here.
TEST(Accessibility, TheNumberLabelsNameTheirSliders) {
    MainWindow window({96, 96});
    for (const auto& [label, slider] :
         {std::pair{kWidthLabel, kWidthSlider}, {kGridLabel, kGridSlider}}) {
        const auto labels = accessible(window.control(slider))->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << slider;
        EXPECT_EQ(labels[0].first->object(), window.control(label));
    }
}

// Sends Press then Release at one point straight to the program, without Qt mouse events; each
// call adds one undo step (index 1 after one, counter "2" after two).
void stroke(Lumipad& app, int x, int y) {
    app.dispatch({kCanvas, {CanvasEventKind::Press, x, y, kLeftButton}});
    app.dispatch({kCanvas, {CanvasEventKind::Release, x, y, 0}});
}

TEST(Accessibility, SwatchesAndTheCounterFollowTheProgram) {
    MainWindow window({96, 96});
    window.show();
    Lumipad& app = window.lumipad();
    // The colour is changed in the settings and the swatch is repainted by hand; the description
    // then follows. 200, 10, 20 is c8, 0a, 14 in hex.
    inside(app).settings.penColor = rgb(200, 10, 20);
    repaintPenSwatch(inside(app).pen);
    EXPECT_EQ(accessible(window.control(kPenSwatch))->text(QAccessible::Description),
              "Red 200, green 10, blue 20 (#c80a14)");

    // The counter is a number to read: no value to set, nothing to do on it.
    QAccessibleInterface* counter = accessible(window.control(kUndoCounter));
    // With no value interface a screen reader cannot set the counter. The action interface exists
    // but lists no actions.
    EXPECT_EQ(counter->valueInterface(), nullptr);
    ASSERT_NE(counter->actionInterface(), nullptr);
    EXPECT_TRUE(counter->actionInterface()->actionNames().isEmpty());
    ASSERT_NE(counter->textInterface(), nullptr);
    // The text interface reads the first character, "0" before any stroke.
    EXPECT_EQ(counter->textInterface()->text(0, 1), "0");

    stroke(app, 5, 5);
    stroke(app, 9, 9);
    // After two strokes the Value text and the whole text (0 to characterCount) both read "2",
    // while the Name stays the fixed phrase.
    EXPECT_EQ(counter->text(QAccessible::Value), "2");
    EXPECT_EQ(counter->textInterface()->text(0, counter->textInterface()->characterCount()), "2");
    EXPECT_EQ(counter->text(QAccessible::Name), "Steps that can be undone");
}

// The accessible value is the step the label shows, not the slider position. Position 3 gives 6,
// 28 gives 56, then 29 to 32 give 60, 64, 80 and 96, with 1 to 96 as the range.
TEST(Accessibility, TheRasterSliderReadsTheStepItsLabelShows) {
    MainWindow window({96, 96});
    window.show();
    QSlider* slider = window.slider(kGridSlider);
    QAccessibleInterface* raster = accessible(slider);
    ASSERT_NE(raster->valueInterface(), nullptr);
    EXPECT_EQ(raster->role(), QAccessible::Slider);
    EXPECT_EQ(raster->valueInterface()->minimumValue().toInt(), 1);
    EXPECT_EQ(raster->valueInterface()->maximumValue().toInt(), 96);
    for (const auto& [position, step] :
         {std::pair{0, 1}, {3, 6}, {28, 56}, {29, 60}, {30, 64}, {31, 80}, {32, 96}}) {
        SCOPED_TRACE(position);
        slider->setValue(position);
        EXPECT_EQ(window.label(kGridLabel)->text(), QString::number(step));
        EXPECT_EQ(raster->valueInterface()->currentValue().toInt(), step);
        EXPECT_EQ(raster->text(QAccessible::Value), QString::number(step));
    }

    // A screen reader setting a value between two steps gets the next step its way, as the user
    // would by moving the slider; any increase or decrease moves it.
    const struct {
        // Slider position set before the screen reader's request.
        int from;  // position
        // The value asked for; it may lie between steps or outside 1 to 96.
        double wanted;
        // The step expected afterwards, in the label, the accessible value and the settings.
        int step;
    } sets[] = {
        {3, 7, 8},    {3, 5, 4},    {3, 6, 6},     {0, 2, 2},   {28, 57, 60},
        {29, 59, 56}, {31, 81, 96}, {0, 1000, 96}, {32, -5, 1}, {4, 1.5, 1},
    };
    // Worked cases: from position 3 (step 6), asking 7 goes up to 8 and asking 5 goes down to 4.
    // From 29 (step 60), asking 59 goes down to 56. Asking 1000 ends at 96 and -5 at 1.
    for (const auto& s : sets) {
        SCOPED_TRACE(testing::Message() << s.from << " to " << s.wanted);
        slider->setValue(s.from);
        raster->valueInterface()->setCurrentValue(s.wanted);
        EXPECT_EQ(raster->valueInterface()->currentValue().toInt(), s.step);
        EXPECT_EQ(window.label(kGridLabel)->text(), QString::number(s.step));
        // The request must reach the program's gridStep, not just the widget and its label.
        EXPECT_EQ(inside(window.lumipad()).settings.gridStep, s.step);
    }
}

TEST(Accessibility, TheCanvasSaysWhichToolDraws) {
    TempDir folder;
    const std::string picture = folder / "picture.bmp";
    // An 8 × 8 white BMP in a temporary folder, dropped on the window further down.
    test::writeBmp(picture, 8, 8, [](int, int) { return kWhite; });
    MainWindow window({96, 96});
    window.show();
    Lumipad& app = window.lumipad();
    QWidget* canvas = window.control(kCanvas);
    const auto described = [&] { return accessible(canvas)->text(QAccessible::Description); };
    const QString drawsWith =
        "The 480 × 480 picture. Press the left mouse button on it and drag to draw with the ";
    const QString noTool =
        "The 480 × 480 picture. No tool is selected, so dragging on it draws nothing: choose a "
        "tool first.";
    EXPECT_EQ(described(), drawsWith + "Brush.") << "no button is pressed, yet the Brush draws";

    QTest::mouseClick(window.button(kLineTool), Qt::LeftButton);
    EXPECT_EQ(described(), drawsWith + "Line.");
    // Clicking the already pressed Line tool again leaves Line as the drawing tool.
    QTest::mouseClick(window.button(kLineTool), Qt::LeftButton);
    EXPECT_EQ(described(), drawsWith + "Line.");
    QTest::mouseClick(window.button(kEllipseTool), Qt::LeftButton);
    EXPECT_EQ(described(), drawsWith + "Ellipse.");

    // Reset makes the Brush the tool while the Ellipse stays pressed.
    QTest::mouseClick(window.button(kResetButton), Qt::LeftButton);
    EXPECT_TRUE(window.button(kEllipseTool)->isChecked());
    EXPECT_EQ(described(), drawsWith + "Brush.");

    // After a load (here a dropped file) no tool draws until one is chosen.
    QMimeData data;
    // The drag-enter event is sent before the drop, with both at the same window point and the
    // same mime data.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(picture))});
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // The test processes events for up to 5 s until currentTool() is 0, the state in which no tool
    // draws.
    ASSERT_TRUE(eventuallyWithEvents([&] { return app.currentTool() == 0; }, 5s));
    EXPECT_EQ(described(), noTool);
    QTest::mouseClick(window.button(kFillTool), Qt::LeftButton);
    EXPECT_EQ(described(), drawsWith + "Fill.");
}

// Reads the key bindings of each button's first accessible action. Undo, Redo, Load and Save list
// theirs in order; Clear and the Brush tool list none.
TEST(Accessibility, ButtonsWithKeysExposeThemAndStillPress) {
    MainWindow window({96, 96});
    window.show();
    const struct {
        int control;
        QStringList keys;
    } expected[] = {
        {kUndoButton, {"Ctrl+Z"}}, {kRedoButton, {"Ctrl+Shift+Z", "Ctrl+Y"}},
        {kLoadButton, {"Ctrl+O"}}, {kSaveButton, {"Ctrl+S"}},
        {kClearButton, {}},        {kBrushTool, {}},
    };
    for (const auto& e : expected) {
        QAbstractButton* button = window.button(e.control);
        SCOPED_TRACE(button->text().toStdString());
        QAccessibleInterface* a = accessible(button);
        ASSERT_NE(a->actionInterface(), nullptr);
        const QStringList actions = a->actionInterface()->actionNames();
        ASSERT_FALSE(actions.isEmpty());
        QStringList keys = a->actionInterface()->keyBindingsForAction(actions.front());
        // Empty strings are dropped so that a button without keys compares equal to an empty list.
        keys.removeAll(QString());
        EXPECT_EQ(keys, e.keys);
        EXPECT_EQ(a->text(QAccessible::Name), button->text());
        // The Brush tool's role is not checked; the Box tool above reports CheckBox rather than
        // Button.
        if (e.control != kBrushTool) {
            EXPECT_EQ(a->role(), QAccessible::Button);
        }
        // kControls is indexed by the control number here, so each button's tooltip must match its
        // own table row.
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(kControls[e.control].tooltip));
    }

    // Pressed by a screen reader, Undo still undoes.
    Lumipad& app = window.lumipad();
    stroke(app, 5, 5);
    ASSERT_EQ(inside(app).history.index(), 1);
    QAccessibleInterface* undo = accessible(window.button(kUndoButton));
    // pressAction goes through the same interface a screen reader uses. The history index is
    // polled with events processed, then the counter must read "0" again.
    undo->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(eventuallyWithEvents([&] { return inside(app).history.index() == 0; }, 5s));
    EXPECT_EQ(window.button(kUndoCounter)->text(), "0");
}

}  // namespace
}  // namespace lumipad
