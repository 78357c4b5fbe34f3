// Undo, Redo and the undo counter: the program's side of the history.
#pragma once

#include <optional>
#include <string_view>

#include "history/history.h"

namespace lumipad {

class Lumipad;

// "UNDO", "REDO", "SAVE", "SET0" or "RESET", in any case; nullopt for any other word.
std::optional<HistoryCommand> historyCommandFromWord(std::string_view word);

// Runs the command and shows the new number of undo steps on the counter. A word that names no
// command only refreshes the counter.
void runHistoryCommand(Lumipad& app, HistoryCommand command);
void runHistoryCommand(Lumipad& app, std::string_view word);

// Forgets every state and records the canvas as the first: after Clear, Reset and a load.
void startNewHistory(Lumipad& app);

}  // namespace lumipad
