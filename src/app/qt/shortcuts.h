// The keyboard shortcuts: window-wide, whichever control has the focus. Each is one more way
// into something the window already does.
#pragma once

#include <QStringList>
#include <functional>
#include <span>

class QWidget;

namespace lumipad {

enum class ShortcutAction { Undo, Redo, Save, Load, Copy, Paste, About };

struct Shortcut {
    const char* keys;  // as QKeySequence reads them, and as the F1 box shows them
    ShortcutAction action;
    const char* does;  // what the F1 box says the keys do
    int button;        // the control whose click the keys stand for; -1 for none
};

// In the order the F1 box lists them; an action may have more than one entry.
std::span<const Shortcut> shortcuts();

// The keys that stand for a click on `control`, in the F1 box's order and as Qt shows them.
QStringList keysForButton(int control);

// Makes every shortcut call `run` with its action while `window` is the active window.
void installShortcuts(QWidget& window, const std::function<void(ShortcutAction)>& run);

}  // namespace lumipad
