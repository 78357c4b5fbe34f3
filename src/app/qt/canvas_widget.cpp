#include "app/qt/canvas_widget.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/qt/raster_image.h"

namespace lumipad {

namespace {

constexpr int kPaintBandHeight = 64;

unsigned buttonsOf(Qt::MouseButtons buttons) {
    unsigned bits = 0;
    if (buttons & Qt::LeftButton) bits |= kLeftButton;
    if (buttons & Qt::RightButton) bits |= kRightButton;
    if (buttons & Qt::MiddleButton) bits |= kMiddleButton;
    return bits;
}

}  // namespace

CanvasWidget::CanvasWidget(QWidget* parent, EventSink sink)
    : QWidget(parent), sink_(std::move(sink)) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Every pixel is painted from the surface: no background fill, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CanvasWidget::setSurface(const Raster* surface) {
    surface_ = surface;
    if (surface_ == nullptr) {
        screenImage_ = QImage();
        return;
    }
    mirror_.reset(*surface_);
    screenImage_ = wrapRaster(mirror_.shown());
    update();
}

void CanvasWidget::present(const Rect& changed) {
    if (surface_ == nullptr) return;
    QRegion region;
    for (const Rect& r : mirror_.update(*surface_, changed)) {
        region += QRect(r.x0, r.y0, r.width(), r.height());
    }
    if (!region.isEmpty()) repaint(region);
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (const QRect& rect : event->region()) {
        const QRect area = rect & screenImage_.rect();
        // In bands of rows: given a taller piece of our 24-bit pixels, Qt's raster engine hands
        // the conversion to a pool of threads, which it starts on the first paint. Measured on
        // the whole canvas, that first paint took 2.3 ms instead of 0.2 ms.
        for (int top = area.top(); top <= area.bottom(); top += kPaintBandHeight) {
            const QRect band(area.left(), top, area.width(),
                             std::min(kPaintBandHeight, area.bottom() + 1 - top));
            painter.drawImage(band.topLeft(), screenImage_, band);
        }
    }
    // A scaled control is larger than the picture; beyond it the control stays as white as the
    // surface was created, since nothing ever draws there.
    for (const QRect& rect : event->region() - QRegion(screenImage_.rect())) {
        painter.fillRect(rect, Qt::white);
    }
}

CanvasEvent CanvasWidget::translate(QMouseEvent* event, CanvasEventKind kind) const {
    CanvasEvent e;
    e.kind = kind;
    const QPointF p = event->position();
    e.x = static_cast<std::int64_t>(std::floor(p.x()));
    e.y = static_cast<std::int64_t>(std::floor(p.y()));
    // While a button holds the mouse on the canvas, the pointer counts as inside it.
    if (event->buttons() != Qt::NoButton || kind == CanvasEventKind::Release) {
        e.x = std::clamp<std::int64_t>(e.x, 0, width() - 1);
        e.y = std::clamp<std::int64_t>(e.y, 0, height() - 1);
    }
    e.buttons = buttonsOf(event->buttons());
    e.ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    return e;
}

void CanvasWidget::deliver(QMouseEvent* event, CanvasEventKind kind) {
    heldButtons_ = buttonsOf(event->buttons());
    sink_(translate(event, kind));
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    const bool left = event->button() == Qt::LeftButton;
    deliver(event, left ? CanvasEventKind::Press : CanvasEventKind::Other);
}

void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) { deliver(event, CanvasEventKind::Move); }

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    const bool left = event->button() == Qt::LeftButton;
    deliver(event, left ? CanvasEventKind::Release : CanvasEventKind::Other);
}

}  // namespace lumipad
