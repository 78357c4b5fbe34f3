// The canvas widget shows exactly the program's canvas pixels, however they were changed.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <random>

#include "app/controls.h"
#include "app/lumipad.h"
#include "app/qt/canvas_widget.h"
#include "app/qt/main_window.h"
#include "app/screen_mirror.h"
#include "support/lumipad_access.h"

namespace lumipad {
namespace {

using test::inside;

// Packs each grabbed pixel's red, green and blue with rgb() and compares it with the raster. Only
// the raster's width × height is compared, so a larger image's extra area is ignored.
int differingPixels(const QImage& shown, const Raster& surface) {
    int wrong = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            wrong += rgb(qRed(p), qGreen(p), qBlue(p)) != surface.pixel(x, y);
        }
    }
    return wrong;
}

// Sixty strokes cycle through six tools from kFirstTool, widths 1 to 33 and four colours, with an
// Undo after strokes 9, 19 and so on up to 59. The final 480 × 480 grab must then equal the
// program's canvas exactly.
TEST(CanvasWidget, ShowsTheSurfaceAfterEveryKindOfStroke) {
    MainWindow window({96, 96});
    window.show();
    QWidget* canvas = window.canvas();
    // The fixed seed 7 gives the same points on every run.
    std::mt19937 random(7);
    auto point = [&random] {
        // Coordinates 0 to 479 plus 0.5 land on pixel centres inside the picture; toPoint() rounds
        // them for press and release.
        return QPointF(std::uniform_int_distribution<int>(0, 479)(random) + 0.5,
                       std::uniform_int_distribution<int>(0, 479)(random) + 0.5);
    };
    const Color colours[] = {rgb(250, 20, 20), rgb(20, 250, 20), kWhite, rgb(1, 2, 3)};
    for (int stroke = 0; stroke < 60; ++stroke) {
        window.lumipad().dispatch({kFirstTool + stroke % 6, {}});
        inside(window.lumipad()).settings.lineWidth = 1 + stroke % 33;
        inside(window.lumipad()).settings.penColor = colours[stroke % 4];
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, point().toPoint());
        for (int move = 0; move < 3; ++move) {
            // Move events with no changed button but the left one held, as in a drag; they are
            // sent straight to the widget.
            QMouseEvent event(QEvent::MouseMove, point(), canvas->mapToGlobal(point()),
                              Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &event);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, point().toPoint());
        if (stroke % 10 == 9) window.lumipad().dispatch({kUndoButton, {}});
    }
    const QImage shown = canvas->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(480, 480));
    EXPECT_EQ(differingPixels(shown, window.lumipad().canvas()), 0);
}

// Scaled, the control is larger than the picture: strokes that reach past the picture are
// drawn up to its edge, and the control beyond it stays white through previews and Undo.
TEST(CanvasWidget, At144DpiNothingIsDrawnBeyondThePicture) {
    MainWindow window({144, 144});
    window.show();
    Lumipad& app = window.lumipad();
    inside(app).settings.penColor = rgb(250, 20, 20);
    QWidget* canvas = window.canvas();
    // Selects the tool, presses at the first point, moves through every point including the first,
    // and releases at the last.
    auto drag = [&](int tool, std::initializer_list<QPoint> points) {
        app.dispatch({tool, {}});
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, *points.begin());
        for (const QPoint& p : points) {
            QMouseEvent event(QEvent::MouseMove, QPointF(p), canvas->mapToGlobal(QPointF(p)),
                              Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &event);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, *(points.end() - 1));
    };
    // Counts non-white pixels where x or y is at least 480, the control's area outside the
    // picture.
    auto inkBeyond = [&] {
        const QImage shown = canvas->grab().toImage();
        int ink = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (x >= 480 || y >= 480) ink += shown.pixelColor(x, y) != QColor(Qt::white);
            }
        }
        return ink;
    };
    // A box preview swept far past the picture and back, ending past its corner.
    drag(kBoxTool, {{400, 400}, {710, 700}, {300, 650}, {600, 600}});
    EXPECT_EQ(inkBeyond(), 0);
    // The box from (400, 400) to (600, 600) is cut at the edge, so the corner (479, 479) gets the
    // pen colour. Column 399 lies left of the box and stays background black.
    EXPECT_EQ(app.canvas().pixel(479, 479), rgb(250, 20, 20));
    EXPECT_EQ(app.canvas().pixel(399, 479), kBlack);
    // A line from inside to beyond reaches the picture's edge.
    drag(kLineTool, {{10, 200}, {700, 200}});
    EXPECT_EQ(inkBeyond(), 0);
    EXPECT_EQ(app.canvas().pixel(479, 200), rgb(250, 20, 20));
    drag(kEllipseTool, {{470, 100}, {715, 300}});
    drag(kBrushTool, {{470, 10}, {600, 20}, {700, 700}});
    EXPECT_EQ(inkBeyond(), 0);

    // Three undos remove the brush, ellipse and line strokes in that order, so row 200 at x 479 is
    // black again while the box stays.
    window.lumipad().dispatch({kUndoButton, {}});
    window.lumipad().dispatch({kUndoButton, {}});
    window.lumipad().dispatch({kUndoButton, {}});
    EXPECT_EQ(inkBeyond(), 0);
    EXPECT_EQ(app.canvas().pixel(479, 200), kBlack);
    EXPECT_EQ(differingPixels(canvas->grab().toImage(), app.canvas()), 0);
}

// Changes in a claimed region are reported as bands: the changed columns by 16-row strips. Pixel
// (30, 5) gives {30, 0, 31, 16} and (70, 40) gives {70, 32, 71, 48}. A second update finds
// nothing, because the mirror has taken the new pixels.
TEST(ScreenMirror, RepaintsOnlyBandsThatReallyChanged) {
    Raster surface(100, 100);
    ScreenMirror mirror;
    mirror.reset(surface);
    // Claimed changed everywhere, but only two pixels differ, in rows 5 and 40.
    surface.setPixel(30, 5, kWhite);
    surface.setPixel(70, 40, kWhite);
    const std::vector<Rect> bands = mirror.update(surface, {0, 0, 100, 100});
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0], (Rect{30, 0, 31, 16}));
    EXPECT_EQ(bands[1], (Rect{70, 32, 71, 48}));
    EXPECT_EQ(mirror.shown().pixel(70, 40), kWhite);
    EXPECT_TRUE(mirror.update(surface, {0, 0, 100, 100}).empty());
}

}  // namespace
}  // namespace lumipad
