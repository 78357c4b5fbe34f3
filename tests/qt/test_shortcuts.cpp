// The keyboard shortcuts: the same actions as the buttons, wherever the focus is, never in the
// middle of a stroke; and the F1 box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>

#include "app/controls.h"
#include "app/lumipad.h"
#include "app/qt/canvas_widget.h"
#include "app/qt/main_window.h"
#include "app/title.h"
#include "support/modal_watch.h"
#include "support/qt_window.h"

namespace lumipad {
namespace {

using test::ModalWatch;

using test::Window;

// Sizes are compared first; the && means the bytes are compared over byteSize() only when the
// sizes match.
bool samePixels(const Raster& a, const Raster& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.data(), a.data() + a.byteSize(), b.data());
}

TEST(Shortcuts, UndoAndRedoAreTheirButtonsWhicheverControlHasTheFocus) {
    // The focus goes to a slider, a tool button and the undo counter in turn, since each could
    // take keys for itself. The int{} casts give the list a single element type.
    for (const int focused : {int{kWidthSlider}, int{kBrushTool}, int{kUndoCounter}}) {
        SCOPED_TRACE(focused);
        Window w;
        w.dab({10, 10});
        const Raster one = w.canvas();
        w.dab({50, 50});
        const Raster two = w.canvas();
        ASSERT_EQ(w.counter(), "2");
        // Focus is set after drawing, so every shortcut below is pressed while that control holds
        // it.
        w.window.control(focused)->setFocus();

        // Each step gives the counter and picture expected after its key. Ctrl+Shift+Z redoes like
        // Ctrl+Y, and a final Ctrl+Y with nothing to redo leaves both as they are.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* counter;
            const Raster* picture;
        } steps[] = {
            {Qt::Key_Z, Qt::ControlModifier, "1", &one},
            {Qt::Key_Y, Qt::ControlModifier, "2", &two},
            {Qt::Key_Z, Qt::ControlModifier, "1", &one},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "2", &two},
            {Qt::Key_Y, Qt::ControlModifier, "2", &two},  // nothing left to redo
        };
        for (const auto& step : steps) {
            w.key(step.key, step.modifiers);
            EXPECT_EQ(w.counter(), step.counter);
            EXPECT_TRUE(samePixels(w.canvas(), *step.picture));
        }
        // The focus stays where it was; no slider moved under the keys.
        EXPECT_EQ(QApplication::focusWidget(), w.window.control(focused));
        // The width slider stays at 4 even when it holds the focus.
        EXPECT_EQ(w.window.slider(kWidthSlider)->value(), 4);
    }
}

TEST(Shortcuts, SaveLoadAndF1OpenTheirBoxes) {
    Window w;
    ModalWatch watch;
    w.key(Qt::Key_S);
    w.key(Qt::Key_O);
    w.key(Qt::Key_F1, Qt::NoModifier);
    // The watch closes each box as it opens, so the three keys leave three titles in the order
    // pressed.
    ASSERT_EQ(watch.titles(), (std::vector<QString>{"Save Image...", "Load Image...", "Lumipad"}));

    // Index 2 is the F1 box, the only one whose text is checked.
    const QString about = watch.seen()[2].text;
    // The Ctrl+C, Ctrl+V and F1 entries are matched only up to their prefix.
    for (const QString& part :
         {QStringLiteral("Lumipad v" LUMIPAD_VERSION " beta"), QString::fromLatin1(buildStamp()),
          QStringLiteral("MIT licence"), QStringLiteral("Ctrl+Z: Undo"),
          QStringLiteral("Ctrl+Shift+Z or Ctrl+Y: Redo"), QStringLiteral("Ctrl+S: Save"),
          QStringLiteral("Ctrl+O: Load"), QStringLiteral("Ctrl+C: "), QStringLiteral("Ctrl+V: "),
          QStringLiteral("F1: ")}) {
        EXPECT_TRUE(about.contains(part)) << part.toStdString() << " in\n" << about.toStdString();
    }
}

TEST(Shortcuts, DoNothingWhileAMouseButtonIsHeldOnTheCanvas) {
    Window w;
    ModalWatch watch;
    w.dab({10, 10});
    // A press with no release: a stroke is under way while the keys arrive.
    QTest::mousePress(w.window.canvas(), Qt::LeftButton, Qt::NoModifier, {60, 60});
    const Raster during = w.canvas();
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Z, Qt::KeyboardModifiers(Qt::ControlModifier)},
          {Qt::Key_Y, Qt::ControlModifier},
          {Qt::Key_S, Qt::ControlModifier},
          {Qt::Key_O, Qt::ControlModifier},
          {Qt::Key_V, Qt::ControlModifier},
          {Qt::Key_F1, Qt::NoModifier}}) {
        w.key(key, modifiers);
    }
    // The counter still reads 1, so no undo ran and the unfinished stroke has not been counted.
    EXPECT_EQ(w.counter(), "1");
    EXPECT_TRUE(samePixels(w.canvas(), during));
    EXPECT_TRUE(watch.seen().empty());

    // The release ends the stroke, bringing the counter to 2, and undo works again.
    QTest::mouseRelease(w.window.canvas(), Qt::LeftButton, Qt::NoModifier, {60, 60});
    EXPECT_EQ(w.counter(), "2");
    w.key(Qt::Key_Z);
    EXPECT_EQ(w.counter(), "1");
}

}  // namespace
}  // namespace lumipad
