/*
 * One table of key sequences feeds both the shortcuts installed on the window and the key lists
 * shown for buttons and in the F1 box, so those lists match the keys that work. Redo has two
 * entries. Entries with button -1 stand for no control, so keysForButton never lists them.
 */
#include "app/qt/shortcuts.h"

#include <QKeySequence>
#include <QShortcut>
#include <QStringList>
#include <QWidget>
#include <array>

#include "app/controls.h"

namespace lumipad {

namespace {

constexpr std::array<Shortcut, 8> kShortcuts = {{
    {"Ctrl+Z", ShortcutAction::Undo, "Undo", kUndoButton},
    {"Ctrl+Shift+Z", ShortcutAction::Redo, "Redo", kRedoButton},
    {"Ctrl+Y", ShortcutAction::Redo, "Redo", kRedoButton},
    {"Ctrl+S", ShortcutAction::Save, "Save", kSaveButton},
    {"Ctrl+O", ShortcutAction::Load, "Load", kLoadButton},
    {"Ctrl+C", ShortcutAction::Copy, "Copy the picture to the clipboard", -1},
    {"Ctrl+V", ShortcutAction::Paste, "Paste an image into the top-left corner", -1},
    {"F1", ShortcutAction::About, "This box", -1},
}};

}  // namespace

std::span<const Shortcut> shortcuts() { return kShortcuts; }

QStringList keysForButton(int control) {
    QStringList keys;
    for (const Shortcut& entry : kShortcuts) {
        if (entry.button != control) continue;
        // NativeText writes the keys the way the platform shows them, not in the table's portable
        // form.
        keys << QKeySequence(QString::fromLatin1(entry.keys)).toString(QKeySequence::NativeText);
    }
    return keys;
}

void installShortcuts(QWidget& window, const std::function<void(ShortcutAction)>& run) {
    for (const Shortcut& entry : kShortcuts) {
        // The window parents each QShortcut, so each one is deleted along with the window.
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(entry.keys)), &window);
        // Held down, only Undo and Redo repeat; a held Ctrl+V must not paste again and again.
        shortcut->setAutoRepeat(entry.action == ShortcutAction::Undo ||
                                entry.action == ShortcutAction::Redo);
        const ShortcutAction action = entry.action;
        // run and action are captured by value, so the function passed in need not outlive this
        // call.
        QObject::connect(shortcut, &QShortcut::activated, &window, [run, action] { run(action); });
    }
}

}  // namespace lumipad
