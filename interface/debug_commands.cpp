/*
 * Runs the developer commands on the loop's position through the move-list printers, and lists
 * them in a row table, every row refused while a search runs. Only dumpLastMoveState changes the
 * position: it sets it to the game just before its last move. Also holds two byte-wise text
 * helpers.
 */
#include "interface/debug_commands.h"

#include <cctype>
#include <iostream>

#include "board/display.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "interface/game_record.h"
#include "interface/io.h"
#include "interface/position_command.h"

namespace varlok {

void printEvasions(const Position& pos) {
    if (!pos.st->checkers) {
        std::cout << "Side is not in check\n";
        return;
    }
    // A stack buffer of MoveListCapacity entries; the generator returns the end of what it filled.
    ScoredMove moves[MoveListCapacity];
    printMoveList("evasions", pos, moves, generateEvasions(pos, moves));
}

void printNonEvasions(const Position& pos) {
    ScoredMove moves[MoveListCapacity];
    printMoveList("non evasions", pos, moves, generateNonEvasions(pos, moves));
}

void dumpLastMoveState(Position& pos) {
    // The record is copied so that removing the last move here leaves gameRecord unchanged.
    std::string record = gameRecord;
    std::string word = popLastMove(record, false);
    // The position is set to the game before its last move, so the move is looked up where it was
    // played.
    setPositionFromRecord(pos, record, true, positionStates);
    Move m = findLegalMove(pos, word);
    if (m == NoMove)  // a record that no longer replays: its last text as read
        m = parseMove(pos, word);
    printMoveState(pos, m);
}

void keyCommand(const Position& pos) {
    outputLock(std::cout, OutputAcquire) << "position key: " << std::hex << pos.st->key
                                         << "\nmaterial key: " << pos.st->materialKey << std::dec << std::endl;
    outputLock(std::cout, OutputRelease);
}

std::span<const CommandRow> debugCommandRows() {
    constexpr WhileSearching Refused = WhileSearching::Refused;
    // Each lambda returns true, as the serve wrappers do, for a command that has been handled.
    static constexpr CommandRow Rows[] = {
        {"qc", {}, Refused, [](CommandCall& c) { printQuietCheckMoves("quiet check", c.pos); return true; }, {}},
        {"qu", {}, Refused, [](CommandCall& c) { printQuietMoves("quiet", c.pos); return true; }, {}},
        {"ev", {}, Refused, serve<printEvasions>, {}},
        {"nev", {}, Refused, serve<printNonEvasions>, {}},
        {"cap", {}, Refused, [](CommandCall& c) { printCaptureMoves("captures", c.pos); return true; }, {}},
        {"leg", {}, Refused, serve<printLegalMoves>, {}},
        {"dms", {}, Refused, serve<dumpLastMoveState>, {}},
        {"key", {}, Refused, serve<keyCommand>, {}},
    };
    return Rows;
}

bool isBlankText(const std::string& text) {
    for (const char c : text) {
        // The cast keeps isspace defined for negative char values, and any byte of 128 or more
        // counts as non-blank whatever the locale.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 128 || !std::isspace(byte))
            return false;
    }
    return true;
}

void toLowerText(std::string& text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace varlok
