/*
 * Builds and caches, per material key, what the evaluation takes from the material alone, and
 * scores positions where one side has nothing but its leader. materialProbe finds the record for
 * the position's material key and, on a miss, fills it completely: the game phase from both sides'
 * npm, then either a lone-leader evaluator or a space weight. The evaluation later calls the
 * record's evaluator, an Endgame object from loneLeaderEvaluators, instead of its normal terms.
 * Endgame::operator() reads piece counts, piece lists, the rule settings and rootColor, and
 * returns its value from the side to move's view.
 */
#include "eval/material.h"

#include <algorithm>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "board/piece.h"
#include "board/values.h"
#include "eval/evaluate.h"

namespace varlok {

// Entry c has c as its strong side. materialProbe stores the address of one entry in the record,
// so the order must match the colour index.
const Endgame loneLeaderEvaluators[ColorNb] = {Endgame(WHITE, BLACK), Endgame(BLACK, WHITE)};

MaterialRecord& materialProbe(const Position& pos, MaterialTable& table) {
    const Key key = pos.st->materialKey;
    // MaterialTableSize is a power of two, so masking keeps the low 13 bits, giving an index from
    // 0 to 8191. A different material with the same low bits overwrites this slot.
    MaterialRecord& record = table.records[key & (MaterialTableSize - 1)];
    // A full key match means the slot was filled for this exact material, so it is returned as it
    // is.
    if (record.key == key)
        return record;

    // Resetting first clears the evaluator and space weight a previous material may have left.
    // Without it a stale lone-leader evaluator could survive in this slot.
    record = MaterialRecord{};
    record.key = key;

    const int32_t material = pos.st->npm[WHITE] + pos.st->npm[BLACK];
    record.gamePhase = gamePhaseOf(material);

    // White is tested as the strong side first. A record gets either an evaluator or a space
    // weight, never both.
    if (isLoneLeader(pos, WHITE))
        record.evaluator = &loneLeaderEvaluators[WHITE];
    else if (isLoneLeader(pos, BLACK))
        record.evaluator = &loneLeaderEvaluators[BLACK];
    else if (material >= 2 * PieceValue[MG][Bondsman] + 15400) {
        // Archers and Magicians of both colours are counted together and squared. Three such
        // pieces give a weight of 9; below the material threshold the weight stays 0, meaning no
        // space term.
        const int32_t pieces = popCount(pos.byType[Archer] | pos.byType[Magician]);
        record.spaceWeight = pieces * pieces;
    }
    return record;
}

bool isLoneLeader(const Position& pos, Color strong) {
    const Color weak = ~strong;
    const auto& count = pos.Piececount;
    // Apart from its Zarn value the weak side must have no npm, and it must also have no Swords or
    // Magician1s.
    if (pos.st->npm[weak] - getZarnValue(pos, weak) != 0 || count[weak][Sword] || count[weak][Magician1])
        return false;

    // Swords and Magician1s are not part of npm: with base promotions they
    // alone can still promote into winning material.
    const bool beyondLeader = pos.st->npm[strong] - getZarnValue(pos, strong) >= SwordValueMg;
    // With base promotions, even without npm beyond its leader the strong side still counts if it
    // owns a Sword or Magician1.
    if (rules.basePromotions)
        return beyondLeader || count[strong][Sword] || count[strong][Magician1];
    return beyondLeader;
}

namespace {

bool hasLegalMove(const Position& pos) {
    ScoredMove moves[MoveListCapacity];
    // generateLegal returns the end of the moves it wrote, so the position has a legal move
    // exactly when that end differs from the start of the buffer.
    return generateLegal(pos, moves) != moves;
}

[[nodiscard]] bool isMount(PieceType pt) { return pt == Warrior || pt == Bondsman || pt == Zarn; }

}  // namespace

Value Endgame::operator()(const Position& pos) const {
    const Color strong = strongSide_, weak = weakSide_;
    const auto& count = pos.Piececount;
    const auto& list = pos.pieceList;

    // A stalemated weak side draws.
    if (pos.sideToMove == weak && !pos.st->checkers && !hasLegalMove(pos))
        return 0;

    // Formed in 32 bits and limited at the end: a large material surplus
    // plus the known-win bonus must stay a winning, non-mate value.
    int32_t v = pos.st->npm[strong] - pos.st->npm[weak] + count[strong][Sword] * PieceValue[EG][Sword] +
                count[strong][Magician1] * 240;

    // Two or more Zarns, Bondsmen or Warriors together count as a known win, which adds
    // KnownWinValue.
    const bool knownWin = count[strong][Zarn] + count[strong][Bondsman] + count[strong][Warrior] >= 2;
    if (knownWin)
        v += KnownWinValue;

    const Square weakLeader = leaderSquare(pos, weak);
    const Square strongLeader = leaderSquare(pos, strong);
    // The leader terms need both leaders on the board; leaderSquare gives NoSquare for a missing
    // one.
    bool leaderTerms = weakLeader != NoSquare && strongLeader != NoSquare;

    if (rules.basePromotions) {
        // Without a known win the way to win is promoting on the base squares.
        if (!knownWin)
            for (const int32_t* pt = BasePromotableTypes; *pt != 0; ++pt)
                for (int i = 0; i < count[strong][*pt]; ++i) {
                    // Pieces more than one step from the promotion square are penalised. A piece
                    // of weight 2 at distance 4 costs 3*4+2 = 14.
                    const int d = SquareDistance[list[strong][*pt][i]][LoneLeaderPromotionSquare[strong]];
                    if (d > 1)
                        v -= 3 * d + LoneLeaderPieceWeight[*pt];
                }
        // The strong side gets +40 when it is the root side and the first move below the root
        // promoted, demoted or captured.
        if (strong == rootColor && rootMoveWasForcing(pos))
            v += 40;
        if (!knownWin)
            leaderTerms = false;
    }

    if (leaderTerms) {
        // Drive the weak leader to the edge and bring the pieces close.
        v += LeaderClosenessBonus[SquareDistance[strongLeader][weakLeader]] + EdgePushBonus[weakLeader];

        const bool weakMount = isMount(typeOf(pos.boardPieces[weakLeader]));
        const bool hasArcher = count[strong][Archer] > 0;
        const bool hasSword = count[strong][Sword] > 0;
        for (PieceType pt : LoneLeaderPieceOrder)
            for (int i = 0; i < count[strong][pt]; ++i) {
                const int d = SquareDistance[list[strong][pt][i]][weakLeader];
                switch (pt) {
                case Archer: v -= 2 * d; break;
                // The Sword keeps its distance (v grows with d) when there is no Archer, the weak
                // leader is a mount and Swords cannot capture mounts. Otherwise it is drawn
                // closer.
                case Sword: v += (!hasArcher && weakMount && !rules.swordsCaptureMounts) ? d : -d; break;
                // A Magician's distance counts once with an Archer, four times with a Sword but no
                // Archer, and twice otherwise.
                case Magician: v -= hasArcher ? d : hasSword ? 4 * d : 2 * d; break;
                default: v -= d; break;
                }
            }

        // Two pieces that cooperate should stand together.
        Square a = NoSquare, b = NoSquare;
        // The first matching pair in this chain is used. The empty branch leaves no pair, so an
        // Archer with a Sword is never paired against a mount that Swords cannot capture.
        const int archers = count[strong][Archer];
        if (archers >= 2)
            a = list[strong][Archer][0], b = list[strong][Archer][1];
        else if (archers == 1 && count[strong][Assassin])
            a = list[strong][Assassin][0], b = list[strong][Archer][0];
        else if (archers == 1 && count[strong][Magician])
            a = list[strong][Magician][0], b = list[strong][Archer][0];
        else if (count[strong][Magician] && count[strong][Assassin])
            a = list[strong][Magician][0], b = list[strong][Assassin][0];
        else if (weakMount && !rules.swordsCaptureMounts)
            ;
        else if (archers == 1 && hasSword)
            a = list[strong][Archer][0], b = list[strong][Sword][0];
        // Only a gap above 2 is penalised, by the distance itself: a gap of 5 costs 5.
        if (a != NoSquare && SquareDistance[a][b] > 2)
            v -= SquareDistance[a][b];
    }

    // The clamp keeps even a large surplus plus the known-win bonus below the mate range. The sign
    // is then turned for the side to move.
    v = std::clamp(v, -(MateInMaxPlyValue - 1), MateInMaxPlyValue - 1);
    return pos.sideToMove == strong ? v : -v;
}

}  // namespace varlok
