#include <algorithm>
#include <iostream>

#include "board/bitboard.h"
#include "board/diagnostics.h"
#include "board/check.h"
#include "board/display.h"
#include "board/gameend.h"
#include "board/givescheck.h"
#include "board/legality.h"
#include "board/makemove.h"
#include "board/phase.h"
#include "board/piece.h"
#include "board/see.h"
#include "board/siege.h"
#include "board/values.h"
#include "eval/evaluate.h"
#include "search/movepick.h"
#include "search/search.h"
#include "search/search_internal.h"
#include "search/signals.h"
#include "search/tt.h"

namespace varlok {

namespace {

// After this many plies of quiescence search a node stands pat without
// searching a move, unless it is in check (its evasions are searched). No
// quiescence search of the benchmark positions goes as deep.
constexpr int32_t QuiescencePlyLimit = 16;
constexpr Depth QuiescenceDepthLimit = -QuiescencePlyLimit * OnePly;

}  // namespace

template <bool Pv, bool InCheck>
Value quiescence_search(Position& pos, PlyFrame* frame, Value alpha, Value beta, Depth depth, int32_t checkCount) {
    PlyFrame* const prev = frame - 1;
    const Move prevMove = prev->currentMove;
    const Color us = pos.sideToMove;

    // Step 1. The variant must match the position.
    if ((pos.st->checkers != 0) != InCheck) {
        reportDiagnostic([&] {
            std::cout << boardText(pos, false) << "\n";
            std::cout << "QS: InCheck doesn't match pos.checkers\n"
                      << "InCheck=" << (InCheck ? 1 : 0) << "\n";
            printBitboard("checkers=\n", pos.st->checkers);
            printMoveStack(pos);
        });
    }

    // Step 2. Leader lost, captive won
    Value decided;
    if (gameDecided(pos, prev->ply, decided))
        return decided;

    // Step 3. Frame, stop and draw. The captures of a crowded board can make
    // one quiescence search a search of millions of nodes, so it obeys a
    // stop as the main search does.
    frame->currentMove = NoMove;
    const int32_t ply = frame->ply = prev->ply + 1;
    if (searchStopped(pos) || isDrawNoRepetition(pos) || ply > 100)
        return drawScore[us];

    // Step 4. Table probe and cut-off
    const Depth ttDepth = InCheck || depth >= -2 ? -2 : -4;
    const Key key = pos.st->key;
    const TableEntry* tte = currentTable->probe(key);
    Move ttMove = NoMove;
    Value ttValue = NoneValue;
    if (tte) {
        ttMove = tte->move();
        ttValue = valueFromTable(tte->value(), ply);
        const Bound b = tte->bound();
        if (tte->depth() >= ttDepth && ttValue != NoneValue
            && (Pv ? b == BoundExact : (ttValue >= beta ? (b & BoundLower) != 0 : (b & BoundUpper) != 0))) {
            frame->currentMove = ttMove;
            return ttValue;
        }
    }

    const Value oldAlpha = alpha;
    Value bestValue = -InfiniteValue;
    Value futilityBase = -InfiniteValue;
    bool enoughMaterial = false;
    bool allMoves = false;

    if constexpr (InCheck) {
        // Step 5. No stand pat in check: every evasion is searched
        frame->staticEval = frame->evalMargin = NoneValue;
    } else {
        // Step 6. Stand pat, or all moves when the captive is about to be won
        Color carrier;
        if (rescueGeneral && depth >= -10 && siege1ImminentWin(pos, carrier)
            && (carrier != us || MateValue - ply >= alpha)) {
            frame->staticEval = frame->evalMargin = NoneValue;
            allMoves = true;
        } else {
            const Value ttEval = tte ? tte->staticEval() : NoneValue;
            const Value ttMargin = tte ? tte->evalMargin() : NoneValue;
            if (ttEval != NoneValue && ttMargin != NoneValue) {
                frame->staticEval = ttEval;
                frame->evalMargin = ttMargin;
            } else {
                frame->staticEval = evaluate(pos, materialTableOf(pos), frame->evalMargin);
            }
            bestValue = frame->staticEval;
            if (bestValue >= beta) {
                if (!tte)
                    currentTable->store(key, valueToTable(bestValue, ply), BoundLower, NoDepth, NoMove,
                                        frame->staticEval, frame->evalMargin);
                return bestValue;
            }
            // The recaptures among the pieces of a crowded board can go on
            // for dozens of plies, each with many choices: this deep, the
            // static value stands.
            if (depth <= QuiescenceDepthLimit)
                return bestValue;
            if constexpr (Pv) {
                alpha = std::max(alpha, bestValue);
            } else {
                futilityBase = frame->staticEval + frame->evalMargin + 128;
                enoughMaterial = pos.st->npm[us] - getZarnValue(pos, us) > 1600;
            }
        }
    }

    // Step 7. Picker
    const MoveType prevType = moveType(prevMove);
    const Square recaptureSquare = prevType == DEMOTION || prevType == EXCHANGE ? fromSquare(prevMove)
                                                                               : toSquare(prevMove);
    bool captiveFlag = false;
    if (!InCheck && allMoves) {
        const Square cs = pos.siege1CaptiveSquare;
        captiveFlag = cs != NoSquare && pos.boardPieces[cs] != NoPiece && colorOf(pos.boardPieces[cs]) != us;
    }
    MovePicker mp(pos, ttMove, depth, recaptureSquare, captiveFlag);
    CheckContext ci(pos);

    Move move = mp.pick_move();
    if (InCheck && move == NoMove)
        return ply - MateValue;

    // Step 8. Move loop
    Move bestMove = NoMove;
    PositionState st;
    for (; move != NoMove; move = mp.pick_move()) {
        const bool givesCheck = moveGivesCheck(pos, move, ci);
        const bool winningTransfer = isSiege1WinningMove(pos, move);
        const Square to = toSquare(move);
        const MoveType type = moveType(move);

        if constexpr (!Pv && !InCheck) {
            if (move != ttMove) {
                bool exchangeWins = false;  // known from the futility test: no need to evaluate it again
                // Futility: even winning the piece on the destination can't reach beta.
                if (!givesCheck && enoughMaterial && type == NORMAL && !winningTransfer && !allMoves) {
                    const Value futilityValue = futilityBase + PieceValue[EG][pos.boardPieces[to]];
                    if (futilityValue < beta) {
                        bestValue = std::max(bestValue, futilityValue);
                        continue;
                    }
                    if (futilityBase < beta && depth < 0) {
                        if (see(pos, move) <= 0) {
                            bestValue = std::max(bestValue, futilityBase);
                            continue;
                        }
                        exchangeWins = true;
                    }
                }
                // Moves that lose material.
                if (type != PROMOTION && !winningTransfer && !allMoves && !exchangeWins && seeIfLosing(pos, move) < 0)
                    continue;
                // Quiet checks that neither threaten mate nor win material.
                if (givesCheck && type == NORMAL && pos.boardPieces[to] == NoPiece
                    && SwordValueMg / 4 + frame->staticEval < beta && !winningTransfer && !allMoves
                    && !dangerous_quiet_check(pos, move, futilityBase, beta))
                    continue;
            }
        }

        if constexpr (!Pv && InCheck) {
            // Evasions that lose material, once some evasion saved the node.
            if (bestValue > -MateInMaxPlyValue && pos.boardPieces[to] == NoPiece && move != ttMove
                && type != PROMOTION && !winningTransfer && seeIfLosing(pos, move) < 0)
                continue;
        }

        // No second checking evasion in a row: such lines would not end.
        if (InCheck && givesCheck && checkCount + 1 >= 2)
            continue;

        if (!PLLegal(pos, move, ci.pinned))
            continue;

        frame->currentMove = move;
        currentTable->prefetch(likelyKeyAfter(pos, move));
        const bool pushed = pushMoveStack(pos, move);
        do_move(pos, move, st, givesCheck);
        currentTable->prefetch(pos.st->key);
        // The child's form follows its real checkers: the gives-check test
        // can say "check" for a move that checks nobody.
        const Value value = pos.st->checkers != 0
                                ? -quiescence_search<Pv, true>(pos, frame + 1, -beta, -alpha, depth - OnePly,
                                                               InCheck ? checkCount + 1 : 0)
                                : -quiescence_search<Pv, false>(pos, frame + 1, -beta, -alpha, depth - OnePly);
        undo_move(pos, move);
        popMoveStack(pos, pushed);

        // A stopped search's values mean nothing: none is stored.
        if (searchStopped(pos))
            return value;

        if (value > bestValue) {
            bestValue = value;
            if (value > alpha) {
                if (!Pv || value >= beta) {
                    currentTable->store(key, valueToTable(value, ply), BoundLower, ttDepth, move, frame->staticEval,
                                        frame->evalMargin);
                    return value;
                }
                alpha = value;
                bestMove = move;
            }
        }

        if (winningTransfer)
            break;
    }

    // Step 9. End. A node in check, or in all-moves mode (which prunes
    // nothing), that searched no move has no move: the side to move has lost,
    // as the game judges a side without a move.
    if ((InCheck || allMoves) && bestValue == -InfiniteValue)
        return ply - MateValue;

    const bool exact = Pv && bestValue > oldAlpha;
    currentTable->store(key, valueToTable(bestValue, ply), exact ? BoundExact : BoundUpper, ttDepth,
                        exact ? bestMove : NoMove, frame->staticEval, frame->evalMargin);
    return bestValue;
}

template Value quiescence_search<false, false>(Position&, PlyFrame*, Value, Value, Depth, int32_t);
template Value quiescence_search<true, false>(Position&, PlyFrame*, Value, Value, Depth, int32_t);
template Value quiescence_search<false, true>(Position&, PlyFrame*, Value, Value, Depth, int32_t);
template Value quiescence_search<true, true>(Position&, PlyFrame*, Value, Value, Depth, int32_t);

}  // namespace varlok
