#include "interface/tool_commands.h"

#include <iostream>
#include <sstream>

#include "board/bitboard.h"
#include "board/check.h"
#include "board/fen.h"
#include "board/gameend.h"
#include "board/givescheck.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/phase.h"
#include "board/piece.h"
#include "board/values.h"
#include "interface/game_record.h"
#include "interface/io.h"

namespace varlok {

std::string legalMovesText(const Position& pos) {
    ScoredMove list[MoveListCapacity];
    const ScoredMove* end = generateLegal(pos, list);
    std::string text;
    for (const ScoredMove* m = list; m != end; ++m) {
        text += squareText(fromSquare(m->move));
        text += squareText(toSquare(m->move));
        text += ' ';
    }
    return text;
}

namespace {

// The legal moves the other side would have if it were its turn: the turn
// passes without a move on the same state record, then everything is put back.
std::string opponentMovesText(Position& pos) {
    PositionState& st = *pos.st;
    const PositionState saved = st;
    const Color side = pos.sideToMove;

    st.checkers = 0;
    pos.sideToMove = ~side;
    st.key ^= sideKey;
    ++st.pliesSinceCapture;
    st.pliesSinceNull = 0;
    setCheckers(pos);
    std::string text = legalMovesText(pos);

    pos.sideToMove = side;
    st = saved;
    return text;
}

}  // namespace

LegalityAnswer checkMoveLegalityMateDraw(std::string moveWord, const std::string& positionText) {
    LegalityAnswer a;
    // The words "startpos moves" first: the game type's start and moves.
    const std::string setup =
        findStartposMoves(positionText) == 0 ? positionText : "fen " + positionText;

    // The position is the command's own: the game's siege settings are
    // the same afterwards.
    const SiegeSettingsScope siegeSettings;
    Position pos;
    clear(pos);
    StateQueueOwner states;
    validateZarnCount = validateLeaderSafety = true;
    const bool ok = setPositionFromRecord(pos, setup, false, states);
    validateZarnCount = validateLeaderSafety = false;
    if (!ok)
        return a;

    a.phase = gamePhaseOf(pos.st->npm[WHITE] + pos.st->npm[BLACK]);
    a.threatsBefore = threatsText(pos, pos.st->checkers);
    a.legalBefore = legalMovesText(pos);
    a.opponentBefore = opponentMovesText(pos);

    const Move m = findLegalMove(pos, moveWord);
    if (m == NoMove)
        return a;
    a.legal = true;
    a.san = moveToSan(pos, m);

    PositionState st;
    do_move(pos, m, st);
    a.threatsAfter = threatsText(pos, pos.st->checkers);
    a.legalAfter = legalMovesText(pos);
    // The game's one judge: a win (no reply, a lost leader, the captive
    // rescued) decides before the draw rules.
    const GameEnd end = judgeGameEnd(pos);
    if (end.won()) {
        a.over = 1;
        return a;
    }
    if (end.kind == GameEnd::Draw)
        a.drawReason = end.reason;
    undo_move(pos, m);
    return a;
}

bool convertMovesToSan(Position& pos, const std::string& text, std::string& result, StateQueueOwner& owner) {
    result.clear();
    std::istringstream words(text);
    std::string word;
    if (!(words >> word) || word != "fen")
        return false;
    const std::string fen = positionTextWords(words);

    Position scratch;
    if (!setFen(scratch, fen, pos.ownerThread))
        return false;
    copyPosition(pos, scratch);
    owner = std::make_shared<StateQueue>();

    while (words >> word) {
        // Read as "position ... moves" reads it: the named legal move, with
        // no second test; a text that reads as an illegal move is answered,
        // any other ends the list.
        const Move m = findLegalMove(pos, word);
        if (m == NoMove) {
            if (parseMove(pos, word) == NoMove)
                return true;
            result += " ?Illegal move..." + word + "\n";
            return false;
        }
        CheckContext ci(pos);
        result += moveToSan(pos, m) + " ";
        owner->emplace_back();
        do_move(pos, m, owner->back(), moveGivesCheck(pos, m, ci));
    }
    return true;
}

void checkLegalityCommand(std::istream& words) {
    std::string move, word, text;
    words >> move;
    while (words >> word)
        text += word + " ";
    const LegalityAnswer a = checkMoveLegalityMateDraw(move, text);

    std::ostringstream line;
    line << (a.legal ? "1 " : "0 ") << (a.over ? "1 " : "0 ");
    for (const std::string* field : {&a.drawReason, &a.threatsBefore, &a.threatsAfter, &a.legalBefore,
                                     &a.legalAfter, &a.opponentBefore})
        line << '^' << *field << ' ';
    line << '^' << a.phase << ' ' << '^' << a.san << ' ' << '^';
    writeLockedLine(line.str());
}

void convertMovesToSanCommand(Position& pos, std::istream& words, StateQueueOwner& owner) {
    std::string word, text = "fen ";
    while (words >> word)
        text += word + " ";
    std::string result;
    if (convertMovesToSan(pos, text, result, owner) && result.empty())
        result = "<none>";
    writeLockedLine(result);
}

void boardTypesCommand() {
    std::string names;
    for (const GameTypeEntry& row : GameTypeTable)
        names += std::string(row.name) + " ";
    writeLockedLine(names);
}

}  // namespace varlok
