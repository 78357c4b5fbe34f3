/*
 * Carries out each Ui request on the main window's widgets, found by control number through the
 * window, and runs the program's dialogs modally over that window. Button and slider states the
 * program sets are applied with the widget's signals blocked. A caption change is passed back to
 * the window so the control's font can be fitted again.
 */
#include "app/qt/qt_ui.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSlider>

#include "app/controls.h"
#include "app/qt/accessibility.h"
#include "app/qt/canvas_widget.h"
#include "app/qt/file_dialogs.h"
#include "app/qt/main_window.h"
#include "app/qt/raster_image.h"
#include "app/qt/swatch_button.h"

namespace lumipad {

namespace {

QColor toQColor(Color c) { return QColor(red(c), green(c), blue(c)); }

}  // namespace

void QtUi::setToggleState(int control, bool pressed) {
    if (QAbstractButton* button = window_.button(control)) {
        const QSignalBlocker quiet(button);
        button->setChecked(pressed);
    }
}

void QtUi::setText(int control, const std::string& text) {
    QWidget* widget = window_.control(control);
    const QString qtext = QString::fromStdString(text);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(qtext);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const QString before = button->text();
        button->setText(qtext);
        // Only the undo counter's new text is announced, and the old text goes along with it.
        if (control == kUndoCounter) announceCounterText(button, before);
    }
    // "10" may not fit where "9" did.
    if (widget != nullptr) window_.captionChanged(widget);
}

int QtUi::sliderPosition(int control) const {
    const QSlider* slider = window_.slider(control);
    // Gives 0 when no widget was made for that number.
    return slider != nullptr ? slider->value() : 0;
}

void QtUi::setSliderPosition(int control, int position) {
    if (QSlider* slider = window_.slider(control)) {
        // setValue emits valueChanged, which the window connects to a dispatch of the slider's
        // number. With the signals blocked, a position the program sets is not handed back to it
        // as though the user had moved the slider.
        const QSignalBlocker quiet(slider);
        slider->setValue(position);
    }
}

void QtUi::setButtonImage(int control, const Raster& image) {
    // wrapRaster shares the raster's memory. The copy gives the button pixels of its own, which
    // stay valid when the raster is changed or destroyed.
    if (SwatchButton* button = window_.swatch(control)) button->setImage(wrapRaster(image).copy());
}

std::optional<Color> QtUi::chooseColor(Color initial) {
    // The first custom colour always offers the colour the chooser started from; the other
    // fifteen keep what the user stored in them during this run.
    QColorDialog::setCustomColor(0, toQColor(initial));
    const QColor chosen = QColorDialog::getColor(toQColor(initial), &window_, QString(),
                                                 QColorDialog::DontUseNativeDialog);
    // An invalid colour means the dialog was cancelled, so no colour is chosen.
    if (!chosen.isValid()) return std::nullopt;
    return rgb(chosen.red(), chosen.green(), chosen.blue());
}

std::string QtUi::openFileDialog(const FileDialogRequest& request) {
    return runFileDialog(&window_, request, FileDialogPurpose::Open);
}

std::string QtUi::saveFileDialog(const FileDialogRequest& request) {
    return runFileDialog(&window_, request, FileDialogPurpose::Save);
}

void QtUi::showMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Lumipad"), QString::fromStdString(text),
                    QMessageBox::Ok, &window_);
    box.exec();
}

bool QtUi::askYesNo(const std::string& question) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Lumipad"),
                    QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No, &window_);
    // With Yes as the default, Enter answers Yes.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void QtUi::showCanvas(const Rect& changed) { window_.canvas()->present(changed); }

}  // namespace lumipad
