#include "app/qt/shortcuts.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <array>

namespace lumipad {

namespace {

constexpr std::array<Shortcut, 8> kShortcuts = {{
    {"Ctrl+Z", ShortcutAction::Undo, "Undo"},
    {"Ctrl+Shift+Z", ShortcutAction::Redo, "Redo"},
    {"Ctrl+Y", ShortcutAction::Redo, "Redo"},
    {"Ctrl+S", ShortcutAction::Save, "Save"},
    {"Ctrl+O", ShortcutAction::Load, "Load"},
    {"Ctrl+C", ShortcutAction::Copy, "Copy the picture to the clipboard"},
    {"Ctrl+V", ShortcutAction::Paste, "Paste an image into the top-left corner"},
    {"F1", ShortcutAction::About, "This box"},
}};

}  // namespace

std::span<const Shortcut> shortcuts() { return kShortcuts; }

void installShortcuts(QWidget& window, const std::function<void(ShortcutAction)>& run) {
    for (const Shortcut& entry : kShortcuts) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(entry.keys)), &window);
        // Held down, only Undo and Redo repeat; a held Ctrl+V must not paste again and again.
        shortcut->setAutoRepeat(entry.action == ShortcutAction::Undo ||
                                entry.action == ShortcutAction::Redo);
        const ShortcutAction action = entry.action;
        QObject::connect(shortcut, &QShortcut::activated, &window, [run, action] { run(action); });
    }
}

}  // namespace lumipad
