#include "interface/console_game.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "board/check.h"
#include "board/display.h"
#include "board/fen.h"
#include "board/gameend.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/piece.h"
#include "interface/console_settings.h"
#include "interface/debug_commands.h"
#include "interface/game_files.h"
#include "interface/game_record.h"
#include "interface/options.h"
#include "interface/position_command.h"
#include "interface/settings.h"

namespace varlok {

namespace {

void writeBoard(const Position& pos) { std::cout << boardText(pos, true) << "\n"; }

bool rebuild(Position& pos, bool echo) { return setPositionFromRecord(pos, gameRecord, echo, positionStates); }

// Moves of the whole game line: played and waiting to be redone.
size_t gameLineMoveCount() { return recordMoves(gameRecord).size() + size_t(redoCount); }

// Why a move word that matches no legal move was refused.
void explainInvalidMove(const Position& pos, std::string word) {
    const Move m = parseMove(pos, word);
    const Square from = fromSquare(m);
    const Square to = toSquare(m);
    const Color us = pos.sideToMove;
    const Piece moved = pos.boardPieces[from];
    const std::string pieceText = pieceDisplayText(pos, m);

    if (from != to && moved != NoPiece && colorOf(moved) == us && isSingleLeader(pos, us)) {
        // A move of the right kind that would leave the own leader capturable.
        const Bitboard capturers = leaderCheckers(pos, us) & pos.byColor[~us];
        Bitboard occ = occupied(pos);
        if (moveRelocatesPiece(pos, m))
            occ &= ~SquareMask[from];
        const Square leader = leaderSquare(pos, us);
        const Square target = leader != NoSquare && pos.boardPieces[leader] == moved ? to : leader;
        const Bitboard threats =
            target == NoSquare ? 0 : squareAttackersOnOccupancy(pos, target, occ) & capturers;
        if (threats)
            std::cout << threatsText(pos, threats) << "\n";
        else
            std::cout << "[" << pieceText << "] cannot move like that\n";
    } else if (isBlankText(pieceText)) {
        std::cout << "There is no " << colorName(us) << " piece at square " << word.substr(0, 2) << "\n";
    } else if (colorOf(moved) != us) {
        std::cout << "You cannot move the enemy [" << pieceText << "]\n";
    } else {
        std::cout << "[" << pieceText << "] cannot move like that\n";
    }
}

}  // namespace

void onSearchFinished() {
    if (uciGoActive) {
        uciGoActive = false;
        newGameRecord(startFen);
    }
    // Last: once the mark is clear the command thread serves commands that
    // read the game record without the console lock.
    searchBusy = false;
}

void moveCommand(Position& pos, std::istream& words) {
    if (reportGameOver(pos))
        return;
    // A record that no longer replays (the rules changed under it) takes no
    // more moves: the replay has said which move broke it.
    if (!rebuild(pos, false))
        return;

    std::string typed;
    if (!(words >> typed)) {
        std::cout << "No move specified... type: m e2e3 for example\n";
        return;
    }
    if (typed.size() < 3) {
        std::cout << "Moves must be 4 characters long, ex a2b3 <square from> + <square to>\n";
        return;
    }
    std::string word = typed;
    const Move m = findLegalMove(pos, word);
    if (m == NoMove) {
        std::cout << "Invalid Move: " << typed << "\n";
        explainInvalidMove(pos, typed);
        return;
    }

    // Play the move to judge its outcome, then take it back: the record,
    // not this position, is what the game keeps.
    const std::string text = moveText(m, &pos, false);
    PositionState st;
    do_move(pos, m, st);
    const GameEnd end = judgeGameEnd(pos);
    writeBoard(pos);
    undo_move(pos, m);

    gameRecord += " " + text;
    if (msgMask & 0x10)
        std::cout << "searchFen = " << gameRecord << "\n";
    if (end.kind == GameEnd::Draw)
        std::cout << "\nGame is a draw..." << end.reason << "\n";
    else if (end.won())
        std::cout << "\nGame is over, " << colorName(end.winner) << " wins...\n";
    else
        std::cout << "ok, moved " << typed << "\n";

    redoCount = 0;
    hintMove = NoMove;
    saveGame(backupFileName, gameRecord, false);
    rebuild(pos, false);
}

bool setConsoleGoLimits(Color us, std::istream& words, SearchLimits& limits) {
    double moveTimeMs = 1000 * (us == BLACK && blackMoveTime != 0 ? blackMoveTime : defaultMoveTime);
    std::string word;
    if (words >> word) {
        const int32_t seconds = parseInt(word);
        if (seconds <= 0 || seconds > MaxConsoleMoveTimeSeconds) {
            std::cout << "moveTime (s) is out of range (" << seconds << ") Valid range[0-"
                      << MaxConsoleMoveTimeSeconds << "s]\n";
            return false;
        }
        moveTimeMs = 1000.0 * seconds;
    }

    // A side without a time (a game file gave none) still gets one, so that
    // every console search ends by itself: the cap of a depth-limited
    // search, or else the time a console starts with. This is the one rule
    // for it; the file reader leaves the time as the file gives it.
    limits = SearchLimits{};
    limits.depth = ConsoleSearchDepth;
    const int32_t depthLimit = us == BLACK ? blackDepth : defaultDepth;
    if (depthLimit > 0) {
        limits.depth = depthLimit;
        moveTimeMs = moveTimeMs > 0 ? std::min(moveTimeMs, double(DepthLimitedMoveTimeMs))
                                    : double(DepthLimitedMoveTimeMs);
    } else if (moveTimeMs <= 0) {
        moveTimeMs = 1000 * StartMoveTime;
    }
    // Whole milliseconds, but never 0, which would mean no time limit at all.
    limits.moveTime = std::max(int32_t(moveTimeMs), int32_t(1));
    return true;
}

void consoleGoCommand(Position& pos, std::istream& words, SearchTableSelector selectTable,
                      ConsoleSearchStarter startSearch) {
    // A record that no longer replays (the rules changed under it) takes no
    // engine move either; the replay has said why.
    if (!rebuild(pos, false) || reportGameOver(pos))
        return;
    const Color us = pos.sideToMove;
    if (LegalMoveList(pos).size() == 0) {
        std::cout << colorName(us) << " can't move, game is over\n";
        return;
    }
    if (!setConsoleGoLimits(us, words, goLimits))
        return;
    if (computerOnComputer && selectTable)
        selectTable(us);
    if (msgLevel == 0)
        std::cout << "thinking...\n";
    if (startSearch)
        startSearch(pos, words);
    redoCount = 0;
}

void undoCommand(Position& pos) {
    const std::string word = popLastMove(gameRecord, true);
    if (word.empty()) {
        std::cout << "No moves to undo\n";
        return;
    }
    rebuild(pos, false);
    writeBoard(pos);
    std::cout << "  Undid > " << word << "\n";
    hintMove = NoMove;
}

void redoCommand(Position& pos) {
    if (redoCount <= 0) {
        std::cout << "No moves to redo\n";
        return;
    }
    const std::string entry = redoMoves[--redoCount];
    gameRecord += entry;
    rebuild(pos, true);
    writeBoard(pos);
    std::cout << "  Redid >" << entry << "\n";
    hintMove = NoMove;
}

void startCommand(Position& pos, std::istream& words) {
    if (gameLineMoveCount() == 0) {
        std::cout << "No moves\n";
        return;
    }
    // Every move goes onto the redo stack, the first move on top.
    while (!popLastMove(gameRecord, true).empty()) {
    }
    rebuild(pos, true);

    std::string word;
    if (words >> word) {
        int32_t k = parseInt(word);
        if (k > 0) {
            for (; k > 0 && redoCount > 0; --k)
                gameRecord += redoMoves[--redoCount];
            rebuild(pos, true);
        }
    }
    writeBoard(pos);
}

void endCommand(Position& pos) {
    if (gameLineMoveCount() == 0) {
        std::cout << "No moves\n";
        return;
    }
    while (redoCount > 0)
        gameRecord += redoMoves[--redoCount];
    rebuild(pos, true);
    writeBoard(pos);
}

void showMovesCommand() {
    const std::vector<std::string> played = recordMoves(gameRecord);
    const size_t total = std::min(played.size() + size_t(redoCount), size_t(GameMoveLimit));
    if (total == 0) {
        std::cout << "No moves\n";
        return;
    }
    // The played moves, then the undone ones from the top of the stack down.
    for (size_t i = 0; i < total; ++i) {
        if (i % 2 == 0)
            std::cout << "\n" << i / 2 + 1 << "..";
        if (i < played.size())
            std::cout << " " << played[i];
        else
            std::cout << redoMoves[size_t(redoCount) - 1 - (i - played.size())];
    }
    std::cout << "\n";
}

void hintCommand(const Position& pos) {
    if (hintMove == NoMove)
        std::cout << "Computer must make a move first...type 'g'\n";
    else
        std::cout << "  Hint " << moveText(hintMove, &pos, true) << "\n";
}

void newGameCommand(Position& pos, std::istream& words) {
    constexpr int32_t DefaultGameType = 1;
    int32_t type = DefaultGameType;
    std::string name;
    if (words >> name)
        for (int32_t row = 0; row < GameTypeCount; ++row)
            if (name == GameTypeTable[row].name) {
                type = row;
                break;
            }
    // A start that cannot be set up under the rules in force leaves the game
    // as it was: a type without a game would refuse every later move.
    const char* start = GameTypeTable[type].setups[0].fen;
    if (refuseWithoutBondsmenLeaders(GameTypeTable[type].name, start))
        return;
    setGameType(type);
    startFen = start;

    gameRecord = addStartposMoves(std::string("fen ") + startFen);
    rebuild(pos, true);
    writeBoard(pos);
    redoCount = 0;
    hintMove = NoMove;
    printGameSettings(std::cout);
}

void setPositionCommand(Position& pos, std::istream& words) {
    std::string text;
    for (std::string word; words >> word;)
        text += " " + word;
    if (text.empty()) {
        std::cout << "?No fen string entered\n";
        return;
    }
    gameRecord = addStartposMoves("fen " + text);
    if (!rebuild(pos, true)) {
        gameRecord = addStartposMoves(std::string("fen ") + startFen);
        rebuild(pos, true);
    }
    writeBoard(pos);
    redoCount = 0;
    hintMove = NoMove;
}

void flipCommand(Position& pos) { flip(pos); }

void flipBoardCommand(Position& pos) {
    rebuild(pos, true);
    flip(pos);
    writeBoard(pos);
}

}  // namespace varlok
