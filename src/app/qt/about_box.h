// F1: a short box with the version, the build date, the licence and the keyboard shortcuts.
#pragma once

#include <QString>

class QWidget;

namespace lumipad {

QString aboutText();
// Modal, titled "Lumipad", over `parent`.
void showAboutBox(QWidget* parent);

}  // namespace lumipad
