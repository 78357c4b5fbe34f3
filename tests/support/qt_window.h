// The main window in widget tests: shown, active and driven as a user would, and a wait that
// keeps Qt's event loop running. For targets that link lumipad_qt and Qt6::Test.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <QTest>
#include <chrono>
#include <functional>

#include "app/controls.h"
#include "app/lumipad.h"
#include "app/qt/canvas_widget.h"
#include "app/qt/main_window.h"
#include "support/eventually.h"

namespace lumipad::test {

// Runs the event loop until `done` or `timeout` has passed; false if `done` never held.
inline bool eventuallyWithEvents(const std::function<bool()>& done,
                                 std::chrono::milliseconds timeout) {
    return eventually(done, timeout, [] { QTest::qWait(5); });
}

struct Window {
    Window() : window({96, 96}) {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A brush dab on the canvas, pressed and released with the mouse.
    void dab(QPoint at) {
        QTest::mousePress(window.canvas(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(window.canvas(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // A key pressed where the user's keys go: to the control with the focus.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        // A dialog that closed may leave no window active.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &window, key, modifiers);
    }
    QString counter() const { return window.button(kUndoCounter)->text(); }
    Lumipad& app() { return window.lumipad(); }
    const Raster& canvas() { return window.lumipad().canvas(); }

    MainWindow window;
};

}  // namespace lumipad::test
