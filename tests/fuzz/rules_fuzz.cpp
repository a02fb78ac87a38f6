// Fuzz target for the rules commands a front end sends: "ucinewgame" game
// options, then "checklegalitymatedraw" and "convertmovestosan" on one
// position text with its moves. The input has three lines: the options
// (as after "ucinewgame", e.g. "board rescuezarn exchanges 0"), the move
// word, and the position text ("startpos moves ..." or a position text,
// optionally followed by "moves ..."). After the commands, every legal move
// of the position they reached is made and taken back: the board, its sets
// and piece lists must agree, and the position must come back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/values.h"
#include "interface/loop_common.h"
#include "interface/position_command.h"
#include "interface/tool_commands.h"
#include "../unit/board_agreement.h"

using namespace varlok;

namespace {

bool boardAgrees(const Position& pos) {
    std::string why;
    return testing::piecesAgree(pos, why);
}

// The position without the bytes that carry no meaning or may change: the
// node count, move-log entries past the count, piece-list indices of empty
// squares.
void normalize(Position& pos) {
    pos.nodeCount = 0;
    for (int i = pos.moveLog.count < 0 ? 0 : pos.moveLog.count; i < MoveLogSize; ++i) {
        pos.moveLog.moves[i] = 0;
        pos.moveLog.captured[i] = 0;
    }
    for (Square s = 0; s < SquareNb; ++s)
        if (pos.boardPieces[s] == NoPiece)
            pos.pieceListIndex[s] = 0;
}

// Every legal move is made and taken back exactly.
void checkMakeAndUndo(Position& pos) {
    if (!boardAgrees(pos))
        std::abort();
    static Position before, after;
    before = pos;
    normalize(before);
    const LegalMoveList legal(pos);
    for (const ScoredMove& sm : legal) {
        PositionState st;
        do_move(pos, sm.move, st);
        if (!boardAgrees(pos))
            std::abort();
        undo_move(pos, sm.move);
        after = pos;
        normalize(after);
        if (std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&after), sizeof(Position)) != 0)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        initBitboards();
        initKeysAndTables();
        std::cout.rdbuf(nullptr);  // the answers and diagnostics are not the point here
        return true;
    }();
    (void)ready;

    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::string options, move, position;
    std::getline(input, options);
    std::getline(input, move);
    std::getline(input, position);

    // Every run starts from the default rules, as a new rules service does.
    static const std::string defaults =
        "board basic bondsmenLeaders 1 basePromotions 1 capturePromotions 0 exchanges 1 "
        "swordsCaptureMounts 0 magicianDemotesZarn 1 magicianExtendedDemotionSqs 0 "
        "powerMagicianExtendedDemotionSqs 0 siegeExchanges 1";
    static Position pos;
    clear(pos);
    std::istringstream reset(defaults);
    ucinewgameCommand(pos, reset);
    std::istringstream chosen(options);
    ucinewgameCommand(pos, chosen);

    std::istringstream check(move + " " + position);
    checkLegalityCommand(check);

    StateQueueOwner states;
    std::istringstream convert(position);
    convertMovesToSanCommand(pos, convert, states);
    if (states)
        checkMakeAndUndo(pos);
    return 0;
}
