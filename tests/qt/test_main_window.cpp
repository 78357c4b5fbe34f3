// The main window's controls, their placement at 96 and 144 DPI, and keyboard focus order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include "app/controls.h"
#include "app/lumipad.h"
#include "app/qt/canvas_widget.h"
#include "app/qt/main_window.h"
#include "app/qt/swatch_button.h"
#include "support/lumipad_access.h"

namespace lumipad {
namespace {

using test::inside;

// Rounds each of x, y, width and height on its own. At factor 1.5, x 13 becomes 20 (19.5 rounds
// away from zero) and width 25 becomes 38 (37.5).
QRect scaled(const ControlSpec& c, double factor) {
    auto s = [factor](int v) { return static_cast<int>(std::round(v * factor)); };
    return {s(c.x), s(c.y), s(c.width), s(c.height)};
}

TEST(MainWindow, EveryControlHasItsPlaceCaptionAndTooltip) {
    // Both DPI values run against the same control table, so a control placed right at only one
    // scale still fails. 144 DPI gives factor 1.5.
    for (const double dpi : {96.0, 144.0}) {
        MainWindow window({dpi, dpi});
        const double factor = dpi / 96;
        // At 96 DPI the window is 608 × 488. At 144 DPI it is 912 × 732, the size the canvas test
        // also expects.
        EXPECT_EQ(window.size(), QSize(std::lround(608 * factor), std::lround(488 * factor)));
        // Equal minimum and maximum sizes are how the test sees that the window is fixed in size.
        EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window is not resizable";
        for (const ControlSpec& entry : kControls) {
            SCOPED_TRACE(entry.name);
            const QWidget* w = window.control(entry.number);
            // The assertion ends this test at a missing control, so the next line never
            // dereferences null.
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->geometry(), scaled(entry, factor));
            // An entry with no tooltip expects an empty tooltip.
            EXPECT_EQ(w->toolTip(), entry.tooltip ? QString(entry.tooltip) : QString());
            // Only the two button kinds have their captions checked. Every other kind is checked
            // for place and tooltip alone.
            if (entry.kind == ControlKind::ToggleButton || entry.kind == ControlKind::PushButton) {
                // The undo counter shows the history position, "0" at start.
                EXPECT_EQ(window.button(entry.number)->text(), QString(entry.caption));
            }
        }
    }
}

TEST(MainWindow, At144DpiThePictureStaysInTheCanvasTopLeft) {
    MainWindow window({144, 144});
    EXPECT_EQ(window.size(), QSize(912, 732));
    // The canvas control grows to 720 = 480 × 1.5, while the picture's surface stays 480 × 480, so
    // the picture is not scaled with the control.
    EXPECT_EQ(window.canvas()->size(), QSize(720, 720));
    EXPECT_EQ(window.swatch(kPenSwatch)->size(), QSize(63, 63));
    // The swatch image is 24 pixels narrower than its 63-pixel button, leaving 12 on each side.
    EXPECT_EQ(window.swatch(kPenSwatch)->image().size(), QSize(39, 39));
    const Raster& surface = window.lumipad().canvas();
    EXPECT_EQ(surface.width(), 480);
    EXPECT_EQ(surface.height(), 480);
    // Black picture in the top-left 480 × 480, the rest of the control white.
    const QImage shown = window.canvas()->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(720, 720));
    // Pixel 479 is the picture's last. Column 480, row 480 and the far corner 719 lie outside it
    // and must show white.
    EXPECT_EQ(surface.pixel(479, 479), kBlack);
    EXPECT_EQ(shown.pixelColor(479, 479), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(480, 100), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(100, 480), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(719, 719), QColor(Qt::white));
}

TEST(MainWindow, StartsWithSettingsShownAndNoToolPressed) {
    MainWindow window({96, 96});
    EXPECT_EQ(window.label(kWidthLabel)->text(), "4");
    EXPECT_EQ(window.label(kGridLabel)->text(), "1");
    EXPECT_EQ(window.slider(kWidthSlider)->value(), 4);
    // Slider position 0 shows a grid step of 1, so the slider and its label do not hold the same
    // number.
    EXPECT_EQ(window.slider(kGridSlider)->value(), 0);
    EXPECT_EQ(window.button(kUndoCounter)->text(), "0");
    // The tools form one contiguous range of control numbers. None is pressed, although the
    // settings name the brush as the current tool.
    for (int tool = kFirstTool; tool <= kLastTool; ++tool) {
        EXPECT_FALSE(window.button(tool)->isChecked()) << tool;
    }
    EXPECT_EQ(window.swatch(kPenSwatch)->image().pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(window.swatch(kBackgroundSwatch)->image().pixelColor(5, 5), QColor(Qt::black));
    // inside() reads the program state directly, since no pressed button shows the current tool.
    EXPECT_EQ(inside(window.lumipad()).settings.currentTool, kBrushTool);
    EXPECT_EQ(window.canvas()->cursor().shape(), Qt::CrossCursor);
    const QImage icon = window.windowIcon().pixmap(48, 48).toImage();
    EXPECT_EQ(icon.size(), QSize(48, 48));
    EXPECT_TRUE(icon.hasAlphaChannel());
    // The window decodes its icon itself; the pixels are those Qt's own reader finds.
    const QImage file(QStringLiteral(":/icons/lumipad-48.png"));
    ASSERT_FALSE(file.isNull());
    // Both sides are converted to ARGB32 so that a difference in storage format alone cannot fail
    // the comparison.
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32),
              file.convertToFormat(QImage::Format_ARGB32));
}

TEST(MainWindow, ClickingToolButtonsKeepsExactlyOnePressed) {
    MainWindow window({96, 96});
    window.show();
    const struct {
        int click;
        int pressed;
    } steps[] = {{kLineTool, kLineTool},
                 {kLineTool, kLineTool},
                 {kBoxTool, kBoxTool},
                 {kFillTool, kFillTool}};
    for (const auto& step : steps) {
        QTest::mouseClick(window.button(step.click), Qt::LeftButton);
        for (int tool = kFirstTool; tool <= kLastTool; ++tool) {
            // Every tool button is checked after each click, so the test sees that exactly one is
            // pressed, not merely that the clicked one is.
            EXPECT_EQ(window.button(tool)->isChecked(), tool == step.pressed)
                << "after clicking " << step.click << ", tool " << tool;
        }
        EXPECT_EQ(inside(window.lumipad()).settings.currentTool, step.pressed);
    }
}

TEST(MainWindow, TabWalksTheControlsInNumberOrderAndWraps) {
    MainWindow window({96, 96});
    window.show();
    window.activateWindow();
    // Tab is sent to the application's focus widget, so the test stops here if the window never
    // becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::vector<int> focusable;
    for (const ControlSpec& entry : kControls) {
        // Canvas and labels are left out; they must not take focus from Tab.
        if (entry.kind != ControlKind::Canvas && entry.kind != ControlKind::Label) {
            focusable.push_back(entry.number);
        }
    }
    window.control(focusable.front())->setFocus();
    // Maps the focus widget back to its control number by scanning every number, giving -1 when no
    // control has focus.
    auto focusedNumber = [&window]() {
        for (int n = 0; n < kControlCount; ++n) {
            if (window.control(n) == QApplication::focusWidget()) return n;
        }
        return -1;
    };
    // i reaches focusable.size(), so the last Tab wraps. With 10 focusable controls, the tenth
    // press expects focusable[0] again.
    for (std::size_t i = 1; i <= focusable.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focusedNumber(), focusable[i % focusable.size()]);
    }
    // After the wrap the focus is on the first control, so Backtab must land on the last one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(focusedNumber(), focusable.back());
}

}  // namespace
}  // namespace lumipad
