// What the program keeps under the image store's fixed numbers.
#pragma once

#include "drawing/image_store.h"

namespace lumipad {

// The picture from before the stroke in progress, 480 × 480.
constexpr ImageId kStrokeSnapshot = 0;
// The two colour swatches, swatchSize square.
constexpr ImageId kPenSwatchImage = 1;
constexpr ImageId kBackgroundSwatchImage = 2;
// A picture on its way between a file and the canvas, for the length of one load or save.
constexpr ImageId kScratchImage = 3;
static_assert(kScratchImage < kFixedImageCount);

}  // namespace lumipad
