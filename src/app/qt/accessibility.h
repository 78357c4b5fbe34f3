// What a screen reader learns about the window: a name for every control that says what it is,
// descriptions where they help, the number labels tied to their sliders, and the undo counter's
// number as a value.
#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace lumipad {

class MainWindow;

// Names and describes the window and its controls; call once its controls exist.
void describeForScreenReaders(MainWindow& window);

// "Red 255, green 128, blue 0 (#ff8000)": a swatch's description.
QString colourDescription(const QColor& colour);

// Tells screen readers that the undo counter shows a new number.
void announceCounterValue(QWidget* counter);

}  // namespace lumipad
