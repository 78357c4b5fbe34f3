#include "app/qt/main_window.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include <png.h>

#include "app/controls.h"
#include "app/lumipad.h"
#include "app/qt/about_box.h"
#include "app/qt/accessibility.h"
#include "app/qt/canvas_widget.h"
#include "app/qt/caption_fit.h"
#include "app/qt/clipboard.h"
#include "app/qt/file_drop.h"
#include "app/qt/qt_ui.h"
#include "app/qt/shortcuts.h"
#include "app/qt/swatch_button.h"
#include "app/title.h"

namespace lumipad {

namespace {

// The window icon, decoded from the program's resources with libpng. Qt's image reader would
// first load and ask every image-format plugin installed, which costs more at start-up than
// building all the controls.
QIcon programIcon() {
    const QByteArray png = QResource(QStringLiteral(":/icons/lumipad-48.png")).uncompressedData();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.constData(),
                                         static_cast<png_size_t>(png.size())) == 0) {
        return {};
    }
    // QImage::Format_ARGB32 holds each pixel as one 0xAARRGGBB word, not premultiplied.
    image.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage pixels(static_cast<int>(image.width), static_cast<int>(image.height),
                  QImage::Format_ARGB32);
    if (pixels.isNull() ||
        png_image_finish_read(&image, nullptr, pixels.bits(),
                              static_cast<png_int_32>(pixels.bytesPerLine()), nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    return QIcon(QPixmap::fromImage(pixels));
}

}  // namespace

MainWindow::MainWindow(ScreenDpi dpi)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      layout_(computeLayout(dpi)) {
    setWindowTitle(QString::fromStdString(lumipad::windowTitle(buildStamp())));
    setWindowIcon(programIcon());
    setFixedSize(layout_.innerWidth, layout_.innerHeight);
    setFont(QApplication::font("QMessageBox"));
    // The window's face has the colour of a button's face.
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    // The tips help most while the user looks the window over, which is often before it is
    // the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAcceptDrops(true);

    buildControls();
    ui_ = std::make_unique<QtUi>(*this);
    lumipad_ = std::make_unique<Lumipad>(*ui_, layout_);
    lumipad_->startUp();
    // Handed to the canvas once it holds its first picture: the canvas's copy of it then reads
    // memory that is already in place.
    canvas()->setSurface(&lumipad_->canvas());
    describeForScreenReaders(*this);
    showToolInUse();
    installShortcuts(*this, [this](ShortcutAction action) { runShortcut(action); });
}

MainWindow::~MainWindow() {
    // The canvas widget must not paint a surface that is gone.
    canvas()->setSurface(nullptr);
}

void MainWindow::buildControls() {
    for (const ControlSpec& entry : kControls) {
        QWidget* widget = makeControl(entry);
        const auto number = static_cast<std::size_t>(entry.number);
        const PixelRect& r = layout_.controls[number];
        widget->setGeometry(r.x, r.y, r.width, r.height);
        widget->setObjectName(QString::fromUtf8(entry.name));
        if (entry.tooltip != nullptr) widget->setToolTip(QString::fromUtf8(entry.tooltip));
        controls_[number] = widget;
    }
}

QWidget* MainWindow::makeControl(const ControlSpec& entry) {
    const int number = entry.number;
    const auto dispatchClick = [this, number] { dispatch({number, {}}); };
    switch (entry.kind) {
        case ControlKind::Canvas:
            return new CanvasWidget(this, [this](const CanvasEvent& e) { dispatch({kCanvas, e}); });
        case ControlKind::ImageButton: {
            auto* button = new SwatchButton(this);
            connect(button, &QPushButton::clicked, this, dispatchClick);
            return button;
        }
        case ControlKind::Label: {
            auto* label = new QLabel(QString::fromUtf8(entry.caption), this);
            label->setAlignment(Qt::AlignCenter);
            return label;
        }
        case ControlKind::TrackBar: {
            auto* slider = new QSlider(Qt::Horizontal, this);
            if (number == kWidthSlider) {
                slider->setRange(kWidthSliderMin, kWidthSliderMax);
            } else {
                slider->setRange(kGridSliderMin, kGridSliderMax);
            }
            slider->setPageStep(1);
            // Every change the user makes, also while dragging, and the end of a drag.
            connect(slider, &QSlider::valueChanged, this, dispatchClick);
            connect(slider, &QSlider::sliderReleased, this, dispatchClick);
            return slider;
        }
        case ControlKind::ToggleButton:
        case ControlKind::PushButton: {
            auto* button = new QPushButton(QString::fromUtf8(entry.caption), this);
            button->setCheckable(entry.kind == ControlKind::ToggleButton);
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, dispatchClick);
            return button;
        }
    }
    return nullptr;
}

void MainWindow::dispatch(const ControlEvent& event) {
    if (!lumipad_) return;
    lumipad_->dispatch(event);
    showToolInUse();
}

void MainWindow::showToolInUse() {
    // Nothing on the screen says which tool draws (at start the Brush does while no button is
    // pressed, after a load none does), so the canvas tells screen readers.
    if (lumipad_) describeToolInUse(canvas(), lumipad_->currentTool());
}

void MainWindow::runShortcut(ShortcutAction action) {
    // Checked here once for all: an Undo or a Load in the middle of a stroke would leave the
    // stroke drawing over whatever came back.
    if (canvas()->buttonHeld()) return;
    switch (action) {
        case ShortcutAction::Undo:
            dispatch({kUndoButton, {}});
            break;
        case ShortcutAction::Redo:
            dispatch({kRedoButton, {}});
            break;
        case ShortcutAction::Save:
            dispatch({kSaveButton, {}});
            break;
        case ShortcutAction::Load:
            dispatch({kLoadButton, {}});
            break;
        case ShortcutAction::Copy:
            copyPictureToClipboard(lumipad_->canvas());
            break;
        case ShortcutAction::Paste:
            pasteFromClipboard(*lumipad_);
            showToolInUse();
            break;
        case ShortcutAction::About:
            showAboutBox(this);
            break;
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Ignored, the pointer shows that a drop would do nothing.
    if (droppedFileName(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (droppedFileName(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const std::optional<std::string> name = droppedFileName(event->mimeData());
    if (!name) return;
    event->acceptProposedAction();
    // Loaded once the drop is over, so that the program the file came from is not kept
    // waiting while a message about it is shown.
    QTimer::singleShot(0, this, [this, file = *name] {
        lumipad_->loadPictureFile(file);
        showToolInUse();
    });
}

void MainWindow::captionChanged(QWidget* control) {
    if (captionsFitted_) fitCaption(control);
}

void MainWindow::fitCaptions() {
    captionsFitted_ = true;
    for (QWidget* control : controls_) {
        if (control != nullptr) fitCaption(control);
    }
}

void MainWindow::setVisible(bool visible) {
    QWidget::setVisible(visible);
    // Measuring the first caption loads the fonts, some milliseconds. Done once the window has
    // been sent to the window system, that work overlaps the system's own work of showing it,
    // and it still comes before the first frame: that is painted when the window is exposed,
    // which the event loop learns of only after this.
    if (visible && !captionsFitted_) fitCaptions();
}

void MainWindow::showCentred() {
    // Placed before it is shown, the window appears where it belongs, not first somewhere else.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->geometry();
        const QSize outer = frameGeometry().size();
        const int x = (available.width() - std::min(available.width(), outer.width())) / 2;
        const int y = (available.height() - std::min(available.height(), outer.height())) / 2;
        move(available.x() + x, available.y() + y);
    }
    show();
}

CanvasWidget* MainWindow::canvas() const { return static_cast<CanvasWidget*>(control(kCanvas)); }

SwatchButton* MainWindow::swatch(int number) const {
    return static_cast<SwatchButton*>(control(number));
}

QLabel* MainWindow::label(int number) const { return static_cast<QLabel*>(control(number)); }

QSlider* MainWindow::slider(int number) const { return static_cast<QSlider*>(control(number)); }

QAbstractButton* MainWindow::button(int number) const {
    return qobject_cast<QAbstractButton*>(control(number));
}

}  // namespace lumipad
