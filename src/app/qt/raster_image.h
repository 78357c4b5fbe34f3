// A Raster seen as a QImage without copying: 24-bit rows padded to four bytes are exactly
// QImage's RGB888 layout.
#pragma once

#include <QImage>

#include "drawing/raster.h"

namespace lumipad {

// The image shares the raster's memory: it must not outlive the raster or a change of its size.
inline QImage wrapRaster(const Raster& raster) {
    return QImage(raster.data(), raster.width(), raster.height(),
                  static_cast<qsizetype>(raster.stride()), QImage::Format_RGB888);
}

}  // namespace lumipad
