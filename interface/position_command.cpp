#include "interface/position_command.h"

#include <iostream>
#include <sstream>

#include "board/check.h"
#include "board/display.h"
#include "board/fen.h"
#include "board/legality.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/piece.h"
#include "board/givescheck.h"
#include "board/values.h"
#include "interface/game_record.h"

namespace varlok {

StateQueueOwner positionStates;

bool positionCommand(Position& pos, std::istream& words, StateQueueOwner& owner) {
    std::string word;
    std::string text;
    if (!(words >> word))
        return false;
    if (word == "startpos") {
        text = startFen;
        words >> word;  // normally "moves"; skipped whatever it is
    } else if (word == "fen") {
        while (words >> word && word != "moves")
            text += word + " ";
    } else {
        return false;
    }

    // Read into a scratch position so a rejected text leaves the old one usable.
    Position scratch;
    if (!setFen(scratch, text, pos.ownerThread))
        return false;
    copyPosition(pos, scratch);

    owner = std::make_shared<StateQueue>();
    bool stoppedAtNonMove = false;
    while (words >> word) {
        const Move m = readRecordedMove(pos, word);
        if (m == NoMove) {
            stoppedAtNonMove = true;
            break;
        }
        CheckContext ci(pos);
        const Square from = fromSquare(m);
        const Piece moved = pos.boardPieces[from];
        if (from == toSquare(m) || moved == NoPiece || colorOf(moved) != pos.sideToMove || !isPL(pos, m) ||
            !PLLegal(pos, m, ci.pinned)) {
            std::cout << "?Illegal move..." << word << ", fen file is broken, fix it..\n";
            return false;
        }
        owner->emplace_back();
        do_move(pos, m, owner->back(), moveGivesCheck(pos, m, ci));
    }
    updateNpm(pos, WHITE);
    updateNpm(pos, BLACK);
    if (stoppedAtNonMove) {
        std::cout << "?Illegal move " << word << "\n";
        return false;
    }
    return true;
}

bool setPositionFromRecord(Position& pos, const std::string& text, bool echo, StateQueueOwner& owner) {
    std::istringstream words(text);
    const bool ok = positionCommand(pos, words, owner);
    if (ok && echo && (msgMask & 0x10))
        std::cout << text << "\n";
    return ok;
}

}  // namespace varlok
