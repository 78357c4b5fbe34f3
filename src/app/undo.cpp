/*
 * Runs history commands and refreshes the undo counter; a new history is Reset followed by Set0,
 * in that order.
 */
#include "app/undo.h"

#include <string>

#include "app/controls.h"

namespace lumipad {

void runHistoryCommand(const UndoContext& undo, HistoryCommand command) {
    undo.history.run(command);
    undo.ui.setText(kUndoCounter, std::to_string(undo.history.index()));
}

void startNewHistory(const UndoContext& undo) {
    runHistoryCommand(undo, HistoryCommand::Reset);
    runHistoryCommand(undo, HistoryCommand::Set0);
}

}  // namespace lumipad
