// What a screen reader learns about the window: a name for every control that says what it is,
// descriptions where they help (the canvas's says which tool draws), the number labels tied to
// their sliders, the raster slider's step and the undo counter's number as what they read, and
// the keys of the buttons that have them.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

class QWidget;

namespace lumipad {

class MainWindow;

// Names and describes the window and its controls; call once its controls exist.
void describeForScreenReaders(MainWindow& window);

// "Red 255, green 128, blue 0 (#ff8000)": a swatch's description.
QString colourDescription(const QColor& colour);

// The canvas's description: the tool a stroke draws with (a tool button's number), or none.
QString canvasDescription(std::int64_t tool);
// Describes the canvas with `tool`; screen readers hear of it when that changes the description.
void describeToolInUse(QWidget* canvas, std::int64_t tool);

// Tells screen readers that the undo counter shows a new number instead of `before`.
void announceCounterText(QWidget* counter, const QString& before);

}  // namespace lumipad
