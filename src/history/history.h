// The undo history: up to 100 whole-canvas snapshots and the position among them.
#pragma once

#include <array>
#include <cstdint>

#include "drawing/drawing.h"
#include "drawing/image_store.h"

namespace lumipad {

enum class HistoryCommand {
    Undo,   // back one state, if there is one
    Redo,   // forward one state, if there is one
    Save,   // record the canvas as the next state, dropping the redo tail (and, when full, the
            // oldest state)
    Set0,   // record the canvas as state 0, dropping everything after it
    Reset,  // forget every state
};

class History {
  public:
    static constexpr int kSlotCount = 100;

    History(ImageStore& images, Drawing& drawing);
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    void run(HistoryCommand command);

    // The number of steps that can be undone.
    std::int64_t index() const { return index_; }
    ImageId slot(int i) const { return slots_[static_cast<std::size_t>(i)]; }

  private:
    void undo();
    void redo();
    void record(bool startOver);
    void reset();
    void restore(ImageId snapshot);
    void freeSlot(int i);

    ImageStore& images_;
    Drawing& drawing_;
    std::array<ImageId, kSlotCount> slots_;
    std::int64_t index_ = 0;
};

}  // namespace lumipad
