// Undo, Redo and the undo counter: the program's side of the history.
#pragma once

#include "app/ui.h"
#include "history/history.h"

namespace lumipad {

// What a history command touches: the history, and the window for the counter that shows its
// index.
struct UndoContext {
    History& history;
    Ui& ui;
};

// Runs the command and shows the new number of undo steps on the counter.
void runHistoryCommand(const UndoContext& undo, HistoryCommand command);

// Forgets every state and records the canvas as the first: after Clear, Reset and a load.
void startNewHistory(const UndoContext& undo);

}  // namespace lumipad
