#include "board/gameend.h"

#include <algorithm>
#include <iostream>

#include "board/diagnostics.h"
#include "board/display.h"
#include "board/movegen.h"
#include "board/phase.h"
#include "board/piece.h"
#include "board/siege.h"

namespace varlok {

namespace {

enum class Repetition { None, Search, Game };

[[nodiscard]] bool anyMagician(const Position& pos) {
    return (pos.byType[Magician] | pos.byType[Magician2] | pos.byType[Magician1]) != 0;
}

// A colour's "rescuezarn" towers as they started: nothing breached, the
// captive alive and inside.
[[nodiscard]] bool siege2Untouched(const Position& pos, Color c) {
    return pos.siege2Breached[c] == 0 && pos.siege2CaptiveAlive[c] && !pos.siege2CaptiveReleased[c] &&
           pos.siege2Towers[c] == (c == WHITE ? towerWhite : towerBlack);
}

// The material rule of the game type; the reason text of a draw, else null.
const char* materialDraw(const Position& pos) {
    if (rescueGeneral)
        return pos.siege1CaptiveSquare == NoSquare && !anyMagician(pos) ? NoMagiciansReason : nullptr;
    if (rescueZarn)
        return siege2Untouched(pos, WHITE) && siege2Untouched(pos, BLACK) && !anyMagician(pos) ? NoMagiciansReason
                                                                                                 : nullptr;
    if (rules.basePromotions)
        return insufficientMaterial(pos) ? MaterialReason : nullptr;

    // Material apart from the leaders; Swords and Magician1s are not in npm.
    const int32_t w = pos.st->npm[WHITE] - getZarnValue(pos, WHITE);
    const int32_t b = pos.st->npm[BLACK] - getZarnValue(pos, BLACK);
    if (w < 0 || b < 0) {
        reportDiagnostic([&] {
            std::cout << "draw? npm < 0 (" << w << "," << b << "\n";
            printMoveStack(pos);
        });
    }
    const bool noUncounted = (pos.byType[Sword] | pos.byType[Magician1]) == 0;
    return (w + b < 651 && noUncounted) || w + b < 1 ? MaterialReason : nullptr;
}

// 100 plies without a capture, demotion, exchange or walk-in.
bool fiftyMoveDraw(const Position& pos) { return pos.st->pliesSinceCapture > 99; }

[[nodiscard]] bool hasLegalMove(const Position& pos) {
    ScoredMove moves[MoveListCapacity];
    return generateLegal(pos, moves) != moves;
}

// The same key 4, 6, 8, ... plies back, within the plies since the last
// capture or null move. The game needs the position twice before.
bool repeated(const Position& pos, Repetition kind) {
    const int span = std::min(pos.st->pliesSinceNull, pos.st->pliesSinceCapture);
    if (span < 4)
        return false;
    const Key key = pos.st->key;
    const int needed = kind == Repetition::Game ? 2 : 1;
    const PositionState* back = pos.st;
    int found = 0;
    for (int ply = 2; ply <= span; ply += 2) {
        // A chain shorter than the counters claim ends the scan.
        if (!back->previous || !back->previous->previous)
            break;
        back = back->previous->previous;
        if (ply >= 4 && back->key == key && ++found == needed)
            return true;
    }
    return false;
}

// The reason text of a draw, else null.
const char* drawTest(const Position& pos, Repetition kind) {
    const char* why = materialDraw(pos);
    if (!why && fiftyMoveDraw(pos))
        why = FiftyMoveReason;
    // A side without a move has lost, whatever the material or the clock
    // say. A repeated position had moves the first time, so repetition
    // needs no such test.
    if (why && !hasLegalMove(pos))
        why = nullptr;
    if (!why && kind != Repetition::None && repeated(pos, kind))
        why = RepetitionReason;
    return why;
}

}  // namespace

GameEnd judgeGameEnd(const Position& pos) {
    GameEnd end;
    const Color us = pos.sideToMove;
    if (leaderMissing(pos)) {
        end.kind = GameEnd::LeaderLost;
        end.winner = leaderSquare(pos, us) == NoSquare ? ~us : us;
    } else if (captiveRescued(pos, end.winner)) {
        end.kind = GameEnd::CaptiveRescued;
    } else if (!hasLegalMove(pos)) {
        end.kind = GameEnd::NoLegalMove;
        end.winner = ~us;
    } else if ((end.reason = drawTest(pos, Repetition::Game))) {
        end.kind = GameEnd::Draw;
    }
    return end;
}

bool isGameDraw(const Position& pos, std::string* reason) {
    const char* why = drawTest(pos, Repetition::Game);
    if (why && reason)
        *reason = why;
    return why != nullptr;
}

bool isSearchDraw(const Position& pos) { return drawTest(pos, Repetition::Search) != nullptr; }

bool isDrawNoRepetition(const Position& pos) { return drawTest(pos, Repetition::None) != nullptr; }

int countLeadersAndOthers(const Position& pos, Color c, int& others) {
    others = 0;
    for (int pt = Sword; pt <= Magician2; ++pt)
        others += pos.Piececount[c][pt];
    int leaders = 0;
    for (int pt = Bondsman; pt <= Zarn_sword; ++pt)
        leaders += pos.Piececount[c][pt];
    return leaders;
}

bool insufficientMaterial(const Position& pos) {
    for (int i = 0; i < PieceTypeNb && BasePromotableTypes[i]; ++i)
        if (pos.byType[BasePromotableTypes[i]])
            return false;
    int others = 0;
    if (countLeadersAndOthers(pos, WHITE, others) > 1 || others > 0)
        return false;
    return countLeadersAndOthers(pos, BLACK, others) < 2 && others == 0;
}

}  // namespace varlok
