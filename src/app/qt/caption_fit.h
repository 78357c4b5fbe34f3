// Captions that always fit their controls. The controls have fixed sizes, in layout units, while
// the font follows the desktop: where a caption would not fit in the window's font, that control
// alone shows it in a smaller one. The text itself never changes.
#pragma once

class QWidget;

namespace lumipad {

// Gives a button or label the largest font up to the window's in which its caption fits; with
// room enough, it keeps the window's font untouched. Call again whenever the caption changes.
void fitCaption(QWidget* control);

}  // namespace lumipad
