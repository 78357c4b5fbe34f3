// The settings controls as the user works them: sliders by keyboard and by dragging, the
// colour chooser behind the swatches, and a Ctrl-drag on the canvas.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/controls.h"
#include "app/lumipad.h"
#include "app/qt/canvas_widget.h"
#include "app/qt/main_window.h"
#include "app/qt/swatch_button.h"
#include "support/lumipad_access.h"

namespace lumipad {
namespace {

using test::inside;

// The event goes straight to the widget through sendEvent, so its effects are in place as soon as
// this returns. A move names no button of its own but reports `held`; a press or release names the
// left button.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Fills a slider style option from the slider's orientation, range and position, and asks the
// style for the handle's rectangle. A press at its centre then grabs the handle whatever the style
// draws.
QPoint handleCentre(QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_SliderHandle;
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

TEST(SettingsWidgets, KeyboardMovesAWidthSliderAndItsLabel) {
    MainWindow window({96, 96});
    window.show();
    QSlider* width = window.slider(kWidthSlider);
    // One Right step takes the width from 4 to 5, and both the label and the setting follow.
    QTest::keyClick(width, Qt::Key_Right);
    EXPECT_EQ(window.label(kWidthLabel)->text(), "5");
    EXPECT_EQ(inside(window.lumipad()).settings.lineWidth, 5);
    // End moves to the slider's maximum, which shows as 33.
    QTest::keyClick(width, Qt::Key_End);
    EXPECT_EQ(window.label(kWidthLabel)->text(), "33");
    QSlider* grid = window.slider(kGridSlider);
    // End on the grid slider shows 96, and the setting holds the same 96, so the label shows the
    // step itself.
    QTest::keyClick(grid, Qt::Key_End);
    EXPECT_EQ(window.label(kGridLabel)->text(), "96");
    EXPECT_EQ(inside(window.lumipad()).settings.gridStep, 96);
}

TEST(SettingsWidgets, DraggingTheRasterSliderUpdatesTheLabelBeforeTheRelease) {
    MainWindow window({96, 96});
    window.show();
    QSlider* grid = window.slider(kGridSlider);
    const QPoint start = handleCentre(grid);
    sendMouse(grid, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The drag moves a third of the slider's width with the button held, so the handle is dragged
    // rather than paged.
    sendMouse(grid, QEvent::MouseMove, start + QPoint(grid->width() / 3, 0), Qt::LeftButton);
    // Read before the release: the label must already show the new step while the button is still
    // down.
    const QString during = window.label(kGridLabel)->text();
    EXPECT_NE(during, "1") << "the label must follow the thumb while it is dragged";
    // The setting is compared with the label as text, so the two must agree on whatever step the
    // drag produced.
    EXPECT_EQ(std::to_string(inside(window.lumipad()).settings.gridStep), during.toStdString());
    sendMouse(grid, QEvent::MouseButtonRelease, start + QPoint(grid->width() / 3, 0), Qt::NoButton);
    EXPECT_EQ(std::to_string(inside(window.lumipad()).settings.gridStep),
              window.label(kGridLabel)->text().toStdString());
}

// Answers the next colour chooser that opens: looks at it, then picks or cancels.
void answerChooser(const std::function<void(QColorDialog&)>& answer) {
    // A zero-delay single shot runs when an event loop next turns. The swatch click blocks in the
    // chooser's own modal loop, so that is when this looks among the top-level widgets; without a
    // visible chooser it records a failure.
    QTimer::singleShot(0, [answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Only a visible chooser counts, so a hidden dialog left over from an earlier round is
            // skipped.
            if (auto* dialog = qobject_cast<QColorDialog*>(w); dialog && dialog->isVisible()) {
                answer(*dialog);
                return;
            }
        }
        ADD_FAILURE() << "no colour chooser opened";
    });
}

TEST(SettingsWidgets, SwatchChooserStartsAtTheColourAndKeepsItOnCancel) {
    MainWindow window({96, 96});
    window.show();
    QColor offered;
    QColor firstCustom;
    // The answer is armed before the click, because the click does not return until the chooser
    // closes.
    answerChooser([&](QColorDialog& dialog) {
        offered = dialog.currentColor();
        // customColor(0) shows whether the colour being offered was also placed in the first
        // custom slot.
        firstCustom = QColorDialog::customColor(0);
        dialog.setCurrentColor(QColor(200, 10, 20));
        dialog.accept();
    });
    QTest::mouseClick(window.swatch(kPenSwatch), Qt::LeftButton);
    EXPECT_EQ(offered, QColor(Qt::white));
    EXPECT_EQ(firstCustom, QColor(Qt::white));
    EXPECT_EQ(inside(window.lumipad()).settings.penColor, rgb(200, 10, 20));
    EXPECT_EQ(window.swatch(kPenSwatch)->image().pixelColor(3, 3), QColor(200, 10, 20));

    // This round changes the colour to blue and then cancels. The chooser must offer the red
    // accepted before, and the setting and swatch stay red.
    answerChooser([&](QColorDialog& dialog) {
        offered = dialog.currentColor();
        firstCustom = QColorDialog::customColor(0);
        dialog.setCurrentColor(Qt::blue);
        dialog.reject();
    });
    QTest::mouseClick(window.swatch(kPenSwatch), Qt::LeftButton);
    EXPECT_EQ(offered, QColor(200, 10, 20));
    EXPECT_EQ(firstCustom, QColor(200, 10, 20));
    EXPECT_EQ(inside(window.lumipad()).settings.penColor, rgb(200, 10, 20));
    EXPECT_EQ(window.swatch(kPenSwatch)->image().pixelColor(3, 3), QColor(200, 10, 20));
}

TEST(SettingsWidgets, CtrlDragWithTheBoxDrawsASquare) {
    MainWindow window({96, 96});
    window.show();
    QTest::mouseClick(window.button(kBoxTool), Qt::LeftButton);
    CanvasWidget* canvas = window.canvas();
    // Ctrl is held on every event, the moves and the release included.
    sendMouse(canvas, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::ControlModifier);
    sendMouse(canvas, QEvent::MouseMove, {130, 120}, Qt::LeftButton, Qt::ControlModifier);
    // The later move replaces the earlier one; only the final point decides the box.
    sendMouse(canvas, QEvent::MouseMove, {150, 80}, Qt::LeftButton, Qt::ControlModifier);
    sendMouse(canvas, QEvent::MouseButtonRelease, {150, 80}, Qt::NoButton, Qt::ControlModifier);
    // dx 50 and dy -20 both become 50: columns and rows 100 to 149, below the start point.
    const Raster& picture = window.lumipad().canvas();
    int white = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 480; ++x) {
            // Only the 50 × 50 square must be white. Every other pixel must not be.
            const bool inside = x >= 100 && x < 150 && y >= 100 && y < 150;
            EXPECT_EQ(picture.pixel(x, y) == kWhite, inside) << x << "," << y;
            white += picture.pixel(x, y) == kWhite;
            // Returns at the first mismatch, so a wrong picture gives one failure instead of up to
            // 230,400.
            if (::testing::Test::HasFailure()) return;
        }
    }
    // 50 × 50 = 2500 white pixels and no more.
    EXPECT_EQ(white, 2500);
    // The whole drag is one history step.
    EXPECT_EQ(inside(window.lumipad()).history.index(), 1);
}

}  // namespace
}  // namespace lumipad
