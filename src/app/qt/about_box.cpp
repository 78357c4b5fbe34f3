/*
 * Builds the about text from the version, the build stamp, the licence and the shortcut table, and
 * shows it in a modal message box. Shortcuts that share an action are merged into one line.
 */
#include "app/qt/about_box.h"

#include <QMessageBox>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "app/qt/shortcuts.h"
#include "app/title.h"

namespace lumipad {

namespace {

// One line per action, its keys joined: "Ctrl+Shift+Z or Ctrl+Y: Redo".
QStringList shortcutLines() {
    QStringList lines;
    std::vector<ShortcutAction> listed;
    for (const Shortcut& entry : shortcuts()) {
        // Actions keep the order of their first entry; later entries of a listed action are
        // skipped, because their keys were already gathered below.
        if (std::find(listed.begin(), listed.end(), entry.action) != listed.end()) continue;
        listed.push_back(entry.action);
        QStringList keys;
        for (const Shortcut& same : shortcuts()) {
            if (same.action == entry.action) keys << QString::fromLatin1(same.keys);
        }
        // The description comes from the action's first entry.
        lines << keys.join(QStringLiteral(" or ")) + QStringLiteral(": ") +
                     QString::fromUtf8(entry.does);
    }
    return lines;
}

}  // namespace

QString aboutText() {
    QStringList lines;
    // The empty strings become blank lines once everything is joined with newlines.
    lines << QStringLiteral("Lumipad ") + QString::fromUtf8(kVersion.data(), kVersion.size())
          << QStringLiteral("Built ") + QString::fromLatin1(buildStamp())
          << QStringLiteral("MIT licence, copyright the Lumipad developers.") << QString()
          << QStringLiteral("Keyboard shortcuts:") << shortcutLines() << QString()
          << QStringLiteral("Drop one picture file on the window to load it.");
    return lines.join(QLatin1Char('\n'));
}

void showAboutBox(QWidget* parent) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Lumipad"), aboutText(), QMessageBox::Ok,
                    parent);
    box.exec();
}

}  // namespace lumipad
