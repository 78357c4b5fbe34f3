/*
 * Keeps undo states as canvas snapshots in a fixed array of image slots, with index_ naming the
 * slot of the current state and the filled slots after it forming the redo tail. Saving copies the
 * canvas into a new image and frees every later slot. Undo and redo move index_ and blit that
 * slot's image back onto the canvas. Each slot owns its image until freeSlot releases it.
 */
#include "history/history.h"

#include <algorithm>

namespace lumipad {

namespace {
constexpr int kLast = History::kSlotCount - 1;
}

// Every slot starts empty, so freeSlot skips it and redo stops at it.
History::History(ImageStore& images, Drawing& drawing) : images_(images), drawing_(drawing) {
    slots_.fill(kNullImage);
}

void History::run(HistoryCommand command) {
    switch (command) {
        case HistoryCommand::Undo:
            undo();
            break;
        case HistoryCommand::Redo:
            redo();
            break;
        case HistoryCommand::Save:
            record(false);
            break;
        case HistoryCommand::Set0:
            record(true);
            break;
        case HistoryCommand::Reset:
            reset();
            break;
    }
}

void History::undo() {
    if (index_ <= 0) return;
    --index_;
    restore(slots_[static_cast<std::size_t>(index_)]);
}

void History::redo() {
    if (index_ < 0 || index_ >= kLast) return;
    const ImageId next = slots_[static_cast<std::size_t>(index_ + 1)];
    // The redo tail ends at a slot that holds no image, since a save frees every slot after its
    // own.
    if (!images_.exists(next)) return;
    ++index_;
    restore(next);
}

void History::record(bool startOver) {
    if (index_ == kLast) {
        // Full: the oldest state makes room, whether or not the new snapshot can be made.
        freeSlot(0);
        std::move(slots_.begin() + 1, slots_.end(), slots_.begin());
        slots_[kLast] = kNullImage;
        index_ = kLast - 1;
    }
    // A black 480 × 480 image holding the canvas's top-left pixels.
    const ImageId snapshot =
        images_.createHandleCopy(kPictureSize, kPictureSize, drawing_.canvasImage());
    if (snapshot == kNullImage) return;
    // From index 3, Save puts the snapshot in slot 4 and frees slots 5 to 99, while Set0 puts it
    // in slot 0 and frees the rest.
    index_ = startOver ? 0 : index_ + 1;
    freeSlot(static_cast<int>(index_));
    slots_[static_cast<std::size_t>(index_)] = snapshot;
    for (int i = static_cast<int>(index_) + 1; i < kSlotCount; ++i) freeSlot(i);
}

void History::reset() {
    for (int i = 0; i < kSlotCount; ++i) freeSlot(i);
    index_ = 0;
}

void History::restore(ImageId snapshot) {
    const Raster* pixels = images_.get(snapshot);
    if (pixels == nullptr) return;
    if (!drawing_.beginDrawing(Target::canvas())) return;
    drawing_.blitImage(*pixels, 0, 0);
    drawing_.endDrawing();
}

void History::freeSlot(int i) {
    ImageId& slot = slots_[static_cast<std::size_t>(i)];
    if (slot == kNullImage) return;
    images_.free(slot);
    slot = kNullImage;
}

}  // namespace lumipad
