// Closes every dialog that opens while it lives, as a user pressing Escape would, and notes
// each one, so that a test can say which dialogs an action opened (none, too).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <vector>

namespace lumipad::test {

class ModalWatch {
  public:
    struct Seen {
        QString title;
        QString text;  // a message box's text
    };

    ModalWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { closeVisibleDialogs(); });
        timer_.start(5);
    }

    const std::vector<Seen>& seen() const { return seen_; }
    std::vector<QString> titles() const {
        std::vector<QString> out;
        for (const Seen& s : seen_) out.push_back(s.title);
        return out;
    }

  private:
    void closeVisibleDialogs() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog == nullptr || !dialog->isVisible()) continue;
            const auto* box = qobject_cast<QMessageBox*>(dialog);
            seen_.push_back({dialog->windowTitle(), box ? box->text() : QString()});
            dialog->reject();
        }
    }

    QTimer timer_;
    std::vector<Seen> seen_;
};

}  // namespace lumipad::test
