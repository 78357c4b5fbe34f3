// Captions in the desktop's font: whole inside their fixed controls however large that font is,
// in a smaller font only where needed, their text never changed, and at the default font
// nothing touched at all.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QSlider>

#include "app/controls.h"
#include "app/lumipad.h"
#include "app/qt/main_window.h"

namespace lumipad {
namespace {

// The desktop's font at `points` for the windows built while this lives.
class DesktopFont {
  public:
    explicit DesktopFont(double points)
        : app_(QApplication::font()), messages_(QApplication::font("QMessageBox")) {
        QFont large = app_;
        large.setPointSizeF(points);
        QApplication::setFont(large);
        QApplication::setFont(large, "QMessageBox");
    }
    ~DesktopFont() {
        QApplication::setFont(app_);
        QApplication::setFont(messages_, "QMessageBox");
    }
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

  private:
    QFont app_, messages_;
};

QString captionOf(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    return {};
}

// Whole means inside the control, and on a button clear of a one-pixel frame on every side.
void expectEveryCaptionWhole(MainWindow& window) {
    for (const ControlSpec& entry : kControls) {
        QWidget* control = window.control(entry.number);
        const QString caption = captionOf(control);
        if (caption.isEmpty()) continue;
        SCOPED_TRACE(caption.toStdString());
        const int frame = entry.kind == ControlKind::Label ? 0 : 2;
        const QFontMetrics metrics(control->font());
        EXPECT_LE(metrics.horizontalAdvance(caption), control->width() - frame);
        EXPECT_LE(metrics.height(), control->height() - frame);
    }
}

void stroke(Lumipad& app, int x) {
    app.dispatch({kCanvas, {CanvasEventKind::Press, x, 5, kLeftButton}});
    app.dispatch({kCanvas, {CanvasEventKind::Release, x, 5, 0}});
}

TEST(Captions, AtTheDefaultFontNoControlGetsAFontOfItsOwn) {
    MainWindow window({96, 96});
    window.show();
    for (const ControlSpec& entry : kControls) {
        SCOPED_TRACE(entry.name);
        EXPECT_FALSE(window.control(entry.number)->testAttribute(Qt::WA_SetFont));
        EXPECT_EQ(window.control(entry.number)->font(), window.font());
    }
    expectEveryCaptionWhole(window);
}

TEST(Captions, ALargeDesktopFontShrinksOnlyTheCaptionsThatWouldNotFit) {
    const DesktopFont font(14);
    MainWindow window({96, 96});
    window.show();
    ASSERT_EQ(window.font().pointSizeF(), 14);
    expectEveryCaptionWhole(window);
    for (const ControlSpec& entry : kControls) {
        if (entry.kind != ControlKind::Label && entry.caption != nullptr) {
            EXPECT_EQ(captionOf(window.control(entry.number)), entry.caption) << entry.name;
        }
    }
    // The wide buttons keep the desktop's font; Undo and Redo, 44 units wide, cannot.
    EXPECT_EQ(window.control(kBrushTool)->font().pointSizeF(), 14);
    EXPECT_EQ(window.control(kEllipseTool)->font().pointSizeF(), 14);
    EXPECT_LT(window.control(kUndoButton)->font().pointSizeF(), 14);
    EXPECT_LT(window.control(kRedoButton)->font().pointSizeF(), 14);

    // Two-digit numbers fit the labels and the counter as they come, and a short one takes
    // the full font again.
    Lumipad& app = window.lumipad();
    window.slider(kGridSlider)->setValue(kGridSliderMax);
    window.slider(kWidthSlider)->setValue(kWidthSliderMax);
    for (int x = 0; x < 12; ++x) stroke(app, 5 + 3 * x);
    ASSERT_EQ(window.label(kGridLabel)->text(), "96");
    ASSERT_EQ(window.button(kUndoCounter)->text(), "12");
    expectEveryCaptionWhole(window);
    window.slider(kGridSlider)->setValue(1);
    window.button(kClearButton)->click();
    ASSERT_EQ(window.button(kUndoCounter)->text(), "0");
    EXPECT_EQ(window.control(kUndoCounter)->font(), window.font());
    EXPECT_FALSE(window.control(kGridLabel)->testAttribute(Qt::WA_SetFont));
    expectEveryCaptionWhole(window);
}

}  // namespace
}  // namespace lumipad
