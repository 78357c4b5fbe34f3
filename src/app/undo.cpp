#include "app/undo.h"

#include <string>

#include "app/controls.h"
#include "app/lumipad.h"

namespace lumipad {

namespace {

void refreshUndoCounter(Lumipad& app) {
    app.ui.setText(kUndoCounter, std::to_string(app.history.index()));
}

bool equalsIgnoringCase(std::string_view word, std::string_view upper) {
    if (word.size() != upper.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) != upper[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<HistoryCommand> historyCommandFromWord(std::string_view word) {
    static constexpr struct {
        std::string_view word;
        HistoryCommand command;
    } kWords[] = {
        {"UNDO", HistoryCommand::Undo},   {"REDO", HistoryCommand::Redo},
        {"SAVE", HistoryCommand::Save},   {"SET0", HistoryCommand::Set0},
        {"RESET", HistoryCommand::Reset},
    };
    for (const auto& entry : kWords) {
        if (equalsIgnoringCase(word, entry.word)) return entry.command;
    }
    return std::nullopt;
}

void runHistoryCommand(Lumipad& app, HistoryCommand command) {
    app.history.run(command);
    refreshUndoCounter(app);
}

void runHistoryCommand(Lumipad& app, std::string_view word) {
    if (const auto command = historyCommandFromWord(word)) app.history.run(*command);
    refreshUndoCounter(app);
}

void startNewHistory(Lumipad& app) {
    runHistoryCommand(app, HistoryCommand::Reset);
    runHistoryCommand(app, HistoryCommand::Set0);
}

}  // namespace lumipad
