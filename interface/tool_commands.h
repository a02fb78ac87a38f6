// Commands that let a front end use either program as a rules oracle:
// "checklegalitymatedraw", "convertmovestosan" and "boardtypes". None of
// them touches the game record; each answer is one locked line.
#pragma once

#include <iosfwd>
#include <string>

#include "board/position.h"
#include "interface/position_command.h"

namespace varlok {

// The coordinate texts of the legal moves, each followed by a blank.
[[nodiscard]] std::string legalMovesText(const Position& pos);

struct LegalityAnswer {
    bool legal = false;
    int over = 0;
    std::string drawReason;
    std::string threatsBefore;
    std::string threatsAfter;
    std::string legalBefore;
    std::string legalAfter;
    std::string opponentBefore;
    int phase = 0;
    std::string san;
};

// Tests one move on a position text of its own.
LegalityAnswer checkMoveLegalityMateDraw(std::string moveWord, const std::string& positionText);

// The algebraic texts of the moves of "fen ..." [moves ...], made on pos.
bool convertMovesToSan(Position& pos, const std::string& text, std::string& result, StateQueueOwner& owner);

// The command handlers, with the words after the command word.
void checkLegalityCommand(std::istream& words);
void convertMovesToSanCommand(Position& pos, std::istream& words, StateQueueOwner& owner);
void boardTypesCommand();

}  // namespace varlok
