#include "interface/position_command.h"

#include <iostream>
#include <sstream>

#include "board/check.h"
#include "board/display.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/piece.h"
#include "board/givescheck.h"
#include "board/values.h"
#include "interface/game_record.h"

namespace varlok {

StateQueueOwner positionStates;

std::string positionTextWords(std::istream& words) {
    std::string text;
    for (std::string word; words >> word && word != "moves";)
        text += word + " ";
    return text;
}

bool positionCommand(Position& pos, std::istream& words, StateQueueOwner& owner) {
    std::string word;
    std::string text;
    if (!(words >> word))
        return false;
    if (word == "startpos") {
        text = startFen;
        words >> word;  // normally "moves"; skipped whatever it is
    } else if (word == "fen") {
        text = positionTextWords(words);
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
        // A move the text names is played as it is: it came from the legal
        // move list, and no second test may refuse it.
        const Move m = findLegalMove(pos, word);
        if (m == NoMove) {
            // A text that reads as a move is an illegal one; any other ends
            // the moves.
            if (parseMove(pos, word) != NoMove) {
                std::cout << "?Illegal move..." << word << ", fen file is broken, fix it..\n";
                return false;
            }
            stoppedAtNonMove = true;
            break;
        }
        CheckContext ci(pos);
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
