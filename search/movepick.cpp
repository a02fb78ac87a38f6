/*
 * Runs the staged picker declared in movepick.h. Each constructor chooses the first stage of one
 * sequence and checks the table move. pick_move then calls advance_stage whenever cur meets end;
 * that call generates and rates the next group of moves into the picker's one list. Most stages
 * pull the best remaining entry with pickBest, while the quiet stages split positive scores from
 * the rest and sort them. Main-search captures that miss captureThreshold are copied to the back
 * of the list and come last. Scores come from middle-game piece values, exchange estimates and the
 * history table, with extra terms for the captive and tower rules of rescueGeneral and rescueZarn.
 */
#include "search/movepick.h"

#include <iostream>
#include <utility>

#include "board/bitboard.h"
#include "board/diagnostics.h"
#include "board/display.h"
#include "board/legality.h"
#include "board/movegen.h"
#include "board/movewords.h"
#include "board/piece.h"
#include "board/see.h"
#include "board/siege.h"
#include "board/values.h"

namespace varlok {

namespace {

// Indexes the middle-game row of PieceValue with whatever it is given, a piece or a piece type;
// the callers below pass both.
[[nodiscard]] inline int32_t mgValueOf(int pieceOrType) { return PieceValue[MG][pieceOrType]; }

// Selection: swaps the best-scored entry of [cur, end) (the first on ties)
// to cur and returns it, stepping cur.
[[nodiscard]] inline Move pickBest(ScoredMove*& cur, ScoredMove* end) {
    ScoredMove* best = cur;
    for (ScoredMove* p = cur + 1; p < end; ++p)
        if (p->score > best->score)
            best = p;
    // The chosen entry goes to cur and the entry it displaced takes the chosen one's old slot, so
    // [cur + 1, end) still holds every unreturned move.
    std::swap(*cur, *best);
    return (cur++)->move;
}

}  // namespace

// Each entry shifts left past the lower scores before it; strict < stops at an equal score.
// Example: scores 5a, 9, 5b become 9, 5a, 5b, with 5a still ahead of 5b. An empty range returns at
// once.
void sort_by_score(ScoredMove* first, ScoredMove* last) {
    if (first == last)
        return;
    for (ScoredMove* p = first + 1; p < last; ++p) {
        const ScoredMove tmp = *p;
        ScoredMove* q = p;
        for (; q != first && (q - 1)->score < tmp.score; --q)
            *q = *(q - 1);
        *q = tmp;
    }
}

MovePicker::MovePicker(Position& pos, Move tt, Depth d, PlyFrame* f, Value beta)
    : position(&pos), depth(d), ttMove(tt) {
    // Bad captures are later written from lastEntry downwards, and endBadCaptures is always the
    // next free slot there, so a picker with none set aside has endBadCaptures == lastEntry().
    cur = end = endQuiets = endCaptures = moves;
    endBadCaptures = lastEntry();
    if (pos.st->checkers) {
        stage = EVASION_TT;
    } else {
        stage = MAIN_TT;
        killers[0].move = f->killers[0];
        killers[1].move = f->killers[1];
        // Bad captures: below a Sword when the node looks lost anyway at low
        // depth, below the surplus over beta when it looks won, else below 0.
        const Value ev = f->staticEval;
        // Example with beta 0 and SwordValueMg written S: a static eval below -S at depth 5 gives
        // threshold -S, so only captures whose seeIfLosing falls below -S are set aside; an eval
        // of 300 gives threshold -300.
        if (ev < beta - SwordValueMg && d < 6)
            captureThreshold = -SwordValueMg;
        else if (ev > beta)
            captureThreshold = beta - ev;
    }
    keepTableMove(ttMove != NoMove);
}

MovePicker::MovePicker(Position& pos, Move tt, Depth d, Square recaptureSq, bool all)
    : position(&pos), depth(d), ttMove(tt), allMoves(all) {
    cur = end = endQuiets = endCaptures = moves;
    endBadCaptures = lastEntry();
    if (pos.st->checkers)
        stage = EVASION_TT;
    else if (allMoves)
        stage = ALLMOVES_TT;
    else if (d >= -3)
        stage = QCHECKS_TT;
    else if (d >= -9) {
        stage = QSEARCH_TT;
        // Only captures and special moves are searched this deep.
        if (ttMove && moveType(ttMove) == NORMAL && pos.boardPieces[toSquare(ttMove)] == NoPiece)
            ttMove = NoMove;
    } else {
        // Below depth -9 only recaptures are searched and the table move is dropped.
        // RECAPTURE_START yields nothing, so the first pick_move goes straight on to RECAPTURES.
        stage = RECAPTURE_START;
        recaptureSquare = recaptureSq;
        ttMove = NoMove;
    }
    keepTableMove(ttMove != NoMove);
}

// Takes no depth or frame: captureThreshold becomes the middle-game value of capturedType, and
// both the table move and PROBCUT_CAPTURES need a see above it.
MovePicker::MovePicker(Position& pos, Move tt, PieceType capturedType) : position(&pos), ttMove(tt) {
    cur = end = endQuiets = endCaptures = moves;
    endBadCaptures = lastEntry();
    stage = PROBCUT_TT;
    captureThreshold = mgValueOf(capturedType);
    keepTableMove(ttMove != NoMove);
    // This runs after keepTableMove, which may already have cleared ttMove. A remaining table move
    // that captures nothing, or whose see does not exceed the threshold, is dropped, and end
    // returns to cur so that PROBCUT_TT yields nothing.
    if (ttMove && (pos.boardPieces[toSquare(ttMove)] == NoPiece || see(pos, ttMove) <= captureThreshold)) {
        ttMove = NoMove;
        end = cur;
    }
}

// A table move may not be playable here, so isPL tests it first. A usable move sets end to cur +
// 1, so its TT stage yields it exactly once. An unusable move is cleared and end stays at cur, so
// the first pick_move passes over the TT stage.
void MovePicker::keepTableMove(bool present) {
    if (!present)
        return;
    const bool usable = isPL(*position, ttMove);
    countPseudoLegalTest(*position, usable);
    if (usable)
        end = cur + 1;
    else
        ttMove = NoMove;
}

bool MovePicker::coveredByCaptures(Move m) const {
    // Only a move with a captive action onto an empty square can be both a
    // killer and one of the captures (pickups, winning and releasing moves).
    if (captiveAction(m) == NoCaptiveAction)
        return false;
    // Reads the captures GOOD_CAPTURES generated into the front of the list. The killer stage runs
    // after that stage and before GOOD_QUIETS overwrites the front.
    for (const ScoredMove* p = moves; p < endCaptures; ++p)
        if (p->move == m)
            return true;
    return false;
}

void MovePicker::advance_stage() {
    Position& pos = *position;
    // OTHER_QUIETS needs it: it resumes where the good quiets ended.
    ScoredMove* const previousEnd = end;
    ++stage;
    cur = moves;
    switch (stage) {
    case GOOD_CAPTURES:
    case QCHECKS_CAPTURES:
    case QSEARCH_CAPTURES:
    case PROBCUT_CAPTURES:
    case RECAPTURES:
    case ALLMOVES_CAPTURES:
        end = generateCaptures(pos, moves);
        // Only the main search's captures are remembered, since only its sequence has a killer
        // stage.
        if (stage == GOOD_CAPTURES)
            endCaptures = end;
        rate_captures();
        break;

    case KILLERS:
        cur = killers;
        end = killers + 2;
        break;

    case GOOD_QUIETS: {
        // Quiet moves stop short of the bad captures kept at the back.
        endQuiets = generateQuiets(pos, moves, endBadCaptures + 1);
        end = endQuiets;
        rate_quiets();
        // In a rescue game, a move onto a tower scores below 0, so the
        // neutral moves count as good there.
        const bool lenient = (rescueGeneral || rescueZarn) && towerPenalty;
        const auto good = [lenient](const ScoredMove& sm) { return lenient ? sm.score >= 0 : sm.score > 0; };
        ScoredMove* first = moves;
        ScoredMove* last = endQuiets;
        // Partitions in place: good entries gather at the front and the rest behind them, in no
        // kept order, and [moves, first) then holds exactly the good ones. Example: when lenient,
        // a quiet with history 0 lands in front; otherwise it is left for OTHER_QUIETS.
        for (;;) {
            while (first != last && good(*first))
                ++first;
            if (first == last)
                break;
            --last;
            while (first != last && !good(*last))
                --last;
            if (first == last)
                break;
            std::swap(*first, *last);
            ++first;
        }
        end = first;
        sort_by_score(moves, end);
        break;
    }

    case OTHER_QUIETS:
        cur = previousEnd;
        end = endQuiets;
        // Below depth 6 the rest come in partition order.
        if (depth >= 6)
            sort_by_score(cur, end);
        break;

    case BAD_CAPTURES:
        // Read downwards from lastEntry to endBadCaptures, which is the order they were set aside.
        // With none set aside, cur already equals end and the stage is passed.
        cur = lastEntry();
        end = endBadCaptures;
        break;

    case EVASIONS:
        end = generateEvasions(pos, moves);
        rate_evasions();
        break;

    case QUIET_CHECKS:
        // Quiet checks are not rated and come in generation order.
        end = generateQuietChecks(pos, moves);
        break;

    case ALLMOVES_QUIETS:
        end = generateQuiets(pos, moves);
        rate_quiets();
        break;

    default:  // the first stage of the next sequence, or STOP itself
        stage = STOP;
        // end one past cur stops pick_move from advancing again, so every later call lands on STOP
        // and returns NoMove. Example: the main sequence ends after BAD_CAPTURES, whose successor
        // EVASION_TT falls here.
        end = cur + 1;
        break;
    }
}

Move MovePicker::pick_move() {
    Position& pos = *position;
    for (;;) {
        // Loops because a stage may generate nothing; KILLERS and the TT stages can also be empty.
        while (cur == end)
            advance_stage();

        switch (stage) {
        case MAIN_TT:
        case EVASION_TT:
        case QCHECKS_TT:
        case QSEARCH_TT:
        case PROBCUT_TT:
        case ALLMOVES_TT:
            ++cur;
            return ttMove;

        case GOOD_CAPTURES: {
            const Move m = pickBest(cur, end);
            // MAIN_TT already returned the table move, so it is neither returned again nor set
            // aside.
            if (m == ttMove)
                break;
            if (seeIfLosing(pos, m) >= captureThreshold)
                return m;
            // Set it aside. Once the bad captures reach the unreturned
            // captures, the last of those moves into the slot just freed.
            const ScoredMove bad = *(cur - 1);
            if (endBadCaptures < end) {
                *(cur - 1) = *(end - 1);
                // Stepping cur back makes the next pickBest scan the moved entry as well.
                --cur;
                --end;
            }
            *endBadCaptures-- = bad;
            break;
        }

        case EVASIONS: {
            const Move m = pickBest(cur, end);
            if (m != ttMove)
                return m;
            break;
        }

        case QCHECKS_CAPTURES:
        case QSEARCH_CAPTURES:
        case ALLMOVES_CAPTURES: {
            const Move m = pickBest(cur, end);
            if (m != ttMove && moveType(m) != EXCHANGE)
                return m;
            break;
        }

        case PROBCUT_CAPTURES: {
            const Move m = pickBest(cur, end);
            if (m != ttMove && see(pos, m) > captureThreshold)
                return m;
            break;
        }

        case RECAPTURES: {
            const Move m = pickBest(cur, end);
            if (m != ttMove && (toSquare(m) == recaptureSquare || isSiege1WinningMove(pos, m)))
                return m;
            break;
        }

        case KILLERS: {
            const bool second = cur != killers;
            const Move m = (cur++)->move;
            // Only the first killer can equal the second, so only the second is checked for it.
            // Killers are per ply, which is why isPL is asked.
            if (m == NoMove || (second && m == killers[0].move))
                break;
            const bool pseudoLegal = isPL(pos, m);
            countPseudoLegalTest(pos, pseudoLegal);
            if (pseudoLegal && m != ttMove && pos.boardPieces[toSquare(m)] == NoPiece && !coveredByCaptures(m))
                return m;
            break;
        }

        case GOOD_QUIETS:
        case OTHER_QUIETS: {
            const Move m = (cur++)->move;
            // Killers are skipped here even when the killer stage rejected them.
            if (m != ttMove && m != killers[0].move && m != killers[1].move)
                return m;
            break;
        }

        case BAD_CAPTURES:
            // Needs no ttMove check, because a capture equal to ttMove is dropped before it can be
            // set aside.
            return (cur--)->move;

        case QUIET_CHECKS:
        case ALLMOVES_QUIETS: {
            const Move m = (cur++)->move;
            if (m != ttMove)
                return m;
            break;
        }

        default:  // STOP
            return NoMove;
        }
    }
}

// For NORMAL captures the mover's type number, not its value, is subtracted, so the most valuable
// target comes first and, on equal targets, the lower type number leads. Example: types 2 and 5
// taking the same piece score target-2 and target-5.
void MovePicker::rate_captures() {
    const Position& pos = *position;
    const Color us = pos.sideToMove;
    for (ScoredMove* it = moves; it != end; ++it) {
        const Move m = it->move;
        const Square from = fromSquare(m);
        const Square to = toSquare(m);
        const Piece mover = pos.boardPieces[from];
        const Piece target = pos.boardPieces[to];
        const int moverType = typeOf(mover);
        int32_t score = 0;
        switch (moveType(m)) {
        case NORMAL:
            score = mgValueOf(target) - moverType;
            break;
        case PROMOTION:
            score = mgValueOf(target) - moverType + mgValueOf(promotype(mover, to, target));
            break;
        case DEMOTION:
            if (target != NoPiece)
                score = mgValueOf(target) - moverType - mgValueOf(demotionType(pos, target));
            else if (rescueGeneral)  // a tower breach: better near home
                score = (OwnHalf[us] & SquareMask[to]) ? 120 : 0;
            else if (rescueZarn)  // opening the side's own towers
                score = (pos.siege2Towers[us] & SquareMask[to]) ? 120 : 0;
            break;
        case EXCHANGE: {
            PieceType newFrom;
            const PieceType newTo = exchangeType(mover, target, newFrom);
            score = mgValueOf(newFrom) + mgValueOf(newTo) - mgValueOf(mover) - mgValueOf(target);
            break;
        }
        }

        // Captive moves.
        if (isSiege1WinningMove(pos, m))
            score = KnownWinValue;
        else if (captiveAction(m) == Pickup)
            score += CaptiveValue[moverType] + 100;
        else if (rescueZarn) {
            // Adds the Zarn value when siege2CaptiveOnDropoff holds for our side at the
            // from-square and subtracts it when it holds for the opponent.
            if (siege2CaptiveOnDropoff(pos, us, from))
                score += mgValueOf(Zarn);
            else if (siege2CaptiveOnDropoff(pos, ~us, from))
                score -= mgValueOf(Zarn);
        }
        it->score = score;
    }
}

void MovePicker::rate_quiets() {
    const Position& pos = *position;
    // Reset on every call, then set once any quiet lands on a tower; GOOD_QUIETS reads it to count
    // zero scores as good.
    towerPenalty = 0;
    for (ScoredMove* it = moves; it != end; ++it) {
        const Move m = it->move;
        const Piece mover = pos.boardPieces[fromSquare(m)];
        it->score = historyTable.get(mover, toSquare(m));
        if (movesOntoTower(pos, m)) {
            // Walking into a tower is rarely good.
            it->score = -mgValueOf(mover);
            towerPenalty = 1;
        } else if (rescueGeneral && captiveAction(m) == Pickup) {
            // "rescuegeneral" pickups all belong to the captures: the
            // generators disagree. (In "rescuezarn" a piece with its own
            // captive's breached tower in reach picks up the enemy's captive
            // by a quiet move.)
            reportDiagnostic([&] {
                print(pos);
                printMoveStack(pos);
                printMove(pos, m);
                std::cout << "\n"
                          << squareName(pos.siege2CaptiveSquare[WHITE]) << "," << int(pos.siege2CaptiveAlive[WHITE])
                          << "," << squareName(pos.siege2CaptiveSquare[BLACK]) << ","
                          << int(pos.siege2CaptiveAlive[BLACK]) << "\n";
                printQuietMoves("MP:quiets(1)\n", pos);
                printCaptureMoves("MP:captures(1)\n", pos);
            });
        }
    }
}

void MovePicker::rate_evasions() {
    // One evasion or none cannot be misordered, so scoring is skipped.
    if (end - moves < 2)
        return;
    Position& pos = *position;
    for (ScoredMove* it = moves; it != end; ++it) {
        const Move m = it->move;
        const Piece mover = pos.boardPieces[fromSquare(m)];
        const Piece target = pos.boardPieces[toSquare(m)];
        int32_t seeValue;
        // The order of the tests sets the tiers. Tower moves other than demotions score minus the
        // mover's value. Winning transfers score KnownWinValue. A move onto a target worth less
        // than the mover, when its see is negative, scores see less 2000 (see -100 gives -2100).
        // Other captures score above 2000, and quiets score by history. see is only computed when
        // the value test holds.
        if (movesOntoTower(pos, m) && moveType(m) != DEMOTION)
            it->score = -mgValueOf(mover);
        else if (isSiege1WinningMove(pos, m))
            it->score = KnownWinValue;
        else if (mgValueOf(target) < mgValueOf(mover) && (seeValue = see(pos, m)) < 0)
            it->score = seeValue - 2000;
        else if (target != NoPiece)
            it->score = mgValueOf(target) - typeOf(mover) + 2000;
        else
            it->score = historyTable.get(mover, toSquare(m));
    }
}

}  // namespace varlok
