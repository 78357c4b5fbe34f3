#include "app/qt/caption_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace lumipad {

namespace {

// Smaller captions could not be read anyway: one that needs less stays this size, cut.
constexpr double kSmallestPoints = 4;
constexpr int kSmallestPixels = 5;

// Where the control's style draws the caption.
QRect captionRoom(const QWidget* control) {
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
        const QStyle* style = button->style();
        QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // A button held down or checked may draw its caption shifted.
        return room.adjusted(0, 0, -style->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option),
                             -style->pixelMetric(QStyle::PM_ButtonShiftVertical, &option));
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        const int margin = label->margin();
        return label->contentsRect().adjusted(margin, margin, -margin, -margin);
    }
    return {};
}

QString captionOf(const QWidget* control) {
    if (const auto* button = qobject_cast<const QPushButton*>(control)) return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    return {};
}

bool fits(const QFont& font, const QString& caption, const QRect& room) {
    const QFontMetrics metrics(font);
    return metrics.size(Qt::TextShowMnemonic, caption).width() <= room.width() &&
           metrics.height() <= room.height();
}

// The largest font below `full`, in steps of a quarter point (or a pixel), that fits.
QFont reducedFont(const QFont& full, const QString& caption, const QRect& room) {
    QFont font = full;
    if (full.pointSizeF() > 0) {
        const double step = 0.25;
        double points = full.pointSizeF();
        do {
            points = std::max(kSmallestPoints, points - step);
            font.setPointSizeF(points);
        } while (points > kSmallestPoints && !fits(font, caption, room));
    } else {
        int pixels = full.pixelSize();
        do {
            pixels = std::max(kSmallestPixels, pixels - 1);
            font.setPixelSize(pixels);
        } while (pixels > kSmallestPixels && !fits(font, caption, room));
    }
    return font;
}

}  // namespace

void fitCaption(QWidget* control) {
    const QString caption = captionOf(control);
    if (caption.isEmpty()) return;
    const QWidget* parent = control->parentWidget();
    const QFont full = parent != nullptr ? parent->font() : QApplication::font();
    const QRect room = captionRoom(control);
    if (fits(full, caption, room)) {
        // Back to the window's font, and untouched where it never left it.
        if (control->testAttribute(Qt::WA_SetFont)) control->setFont(QFont());
        return;
    }
    control->setFont(reducedFont(full, caption, room));
}

}  // namespace lumipad
