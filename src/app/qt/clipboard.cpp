#include "app/qt/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "app/lumipad.h"
#include "app/paste.h"
#include "app/qt/raster_image.h"

namespace lumipad {

namespace {

const QString kPng = QStringLiteral("image/png");

// The part of an image of this size that can reach the picture.
QRect pictureArea(const QSize& size) {
    return {0, 0, std::min(size.width(), kPictureSize), std::min(size.height(), kPictureSize)};
}

Picture toPicture(const QImage& image) {
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    Picture picture;
    picture.width = pixels.width();
    picture.height = pixels.height();
    picture.channels = alpha ? 4 : 3;
    const auto rowBytes = static_cast<std::size_t>(picture.width) * picture.channels;
    picture.pixels.resize(rowBytes * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(picture.pixels.data() + y * rowBytes, pixels.constScanLine(y), rowBytes);
    }
    return picture;
}

bool sizeAllowed(const QSize& size) { return pasteSizeAllowed(size.width(), size.height()); }

// PNG goes through the program's own picture files, which check the size before they allocate.
void pastePng(Lumipad& app, const QByteArray& bytes) {
    app.pastePictureFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size())));
}

// Any other image form: read by Qt, its size checked from the header first and only the part
// that reaches the picture decoded. A header that states no size leaves Qt's own allocation
// limit to bound the read.
void pasteOtherForm(Lumipad& app, const QByteArray& bytes, const QByteArray& format) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (size.isValid() && !sizeAllowed(size)) {
        app.refusePaste(PasteRefusal::TooLarge);
        return;
    }
    if (size.isValid()) reader.setClipRect(pictureArea(size));
    const QImage image = reader.read();
    if (image.isNull()) {
        app.refusePaste(PasteRefusal::Unreadable);
        return;
    }
    app.pastePicture(toPicture(image.copy(pictureArea(image.size()))));
}

// The first image form on the clipboard that Qt can read, other than PNG.
std::optional<QString> otherImageForm(const QMimeData& data) {
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& form : data.formats()) {
        if (form.startsWith(QLatin1String("image/")) && form != kPng &&
            readable.contains(form.toLatin1())) {
            return form;
        }
    }
    return std::nullopt;
}

}  // namespace

void copyPictureToClipboard(const Raster& surface) {
    const QImage picture =
        wrapRaster(surface).copy(pictureArea(QSize(surface.width(), surface.height())));
    QGuiApplication::clipboard()->setImage(picture, QClipboard::Clipboard);
}

void pasteFromClipboard(Lumipad& app) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (data == nullptr) return;
    if (data->hasFormat(kPng)) {
        if (const QByteArray bytes = data->data(kPng); !bytes.isEmpty()) {
            pastePng(app, bytes);
            return;
        }
    }
    if (const std::optional<QString> form = otherImageForm(*data)) {
        if (const QByteArray bytes = data->data(*form); !bytes.isEmpty()) {
            pasteOtherForm(app, bytes,
                           QImageReader::imageFormatsForMimeType(form->toLatin1()).value(0));
            return;
        }
    }
    // An image this program put there itself is held as an image, not as bytes.
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull()) return;
        if (!sizeAllowed(image.size())) {
            app.refusePaste(PasteRefusal::TooLarge);
            return;
        }
        app.pastePicture(toPicture(image.copy(pictureArea(image.size()))));
    }
}

}  // namespace lumipad
