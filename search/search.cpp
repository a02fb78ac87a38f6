#include "search/search.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "board/bitboard.h"
#include "board/check.h"
#include "board/display.h"
#include "board/gameend.h"
#include "board/givescheck.h"
#include "board/legality.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/phase.h"
#include "board/piece.h"
#include "board/rule_settings.h"
#include "board/see.h"
#include "board/siege.h"
#include "board/values.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "platform/output.h"
#include "search/movepick.h"
#include "search/search_internal.h"
#include "search/signals.h"
#include "search/tables.h"
#include "search/thread.h"
#include "search/tt.h"

namespace varlok {

Value drawScore[ColorNb] = {};
std::atomic<uint32_t> bestLineChanges{0};

namespace {

// Zero-filled on first use by each thread that evaluates without a search
// thread of its own.
MaterialTable& ownMaterialTable() {
    thread_local std::unique_ptr<MaterialTable> ownTable = std::make_unique<MaterialTable>();
    return *ownTable;
}

}  // namespace

MaterialTable& materialTableOf(const Position& pos) {
    return pos.ownerThread ? pos.ownerThread->materialTable() : ownMaterialTable();
}

void refreshMaterialTables() {
    // What a material record is computed from besides the material itself.
    uint64_t signature = 14695981039346656037ull;
    const auto mix = [&signature](int64_t v) { signature = (signature ^ uint64_t(v)) * 1099511628211ull; };
    for (const RuleDescriptor& rule : RuleTable)
        mix(rules.*rule.member);
    for (const int32_t setting : {gameType, rescueGeneral, rescueZarn})
        mix(setting);
    for (const auto& phaseValues : PieceValue)
        for (const int32_t v : phaseValues)
            mix(v);

    static uint64_t tablesSignature = 0;
    if (signature == tablesSignature)
        return;
    tablesSignature = signature;
    for (auto& thread : threadPool.threads)
        thread->materialTable().clear();
    ownMaterialTable().clear();
}

bool gameDecided(const Position& pos, int32_t prevPly, Value& v) {
    const Color us = pos.sideToMove;
    if (leaderSquare(pos, us) == NoSquare) {
        v = prevPly - MateValue;
        return true;
    }
    Color winner;
    if (rescueGeneral && captiveRescued(pos, winner)) {
        v = winner == us ? MateValue - prevPly : prevPly - MateValue;
        return true;
    }
    return false;
}

namespace {

// Depths are in half plies (OnePly = 2). The pruning rules act only near
// the horizon, where a wrong guess costs little; the extensions and IID
// only deep, where they pay for themselves.
constexpr Depth RazorDepth = 8;                // razoring below this depth
constexpr Depth StaticNullDepth = 8;           // static null-move pruning below this depth
constexpr Depth NullMoveMinDepth = 3;          // null move from this depth
constexpr Depth NullReductionBase = 6;         // null-move reduction before its depth share
constexpr Depth NullVerificationDepth = 12;    // from here a null-move cut-off is verified
constexpr Depth ProbcutDepth = 10;             // probcut from this depth
constexpr Depth ProbcutReduction = 8;          // its searches are this much shallower
constexpr Value ProbcutMargin = 200;           // and must beat beta by this much
constexpr Depth IidDepthPv = 10;               // internal iterative deepening, PV nodes
constexpr Depth IidReductionPv = 4;
constexpr Depth IidDepthNonPv = 16;            // and non-PV nodes (at half the depth)
constexpr Value IidMarginNonPv = 256;          // non-PV IID only when the evaluation is near beta
constexpr Depth SingularDepthPv = 12;          // singular extension, PV nodes
constexpr Depth SingularDepthNonPv = 16;       // and non-PV nodes
constexpr Depth SingularTableDepthMargin = 6;  // the table entry may be this much shallower
constexpr Depth FutilityMoveLimitDepth = 32;   // move-count pruning below this depth
constexpr Depth SeePruningDepth = 4;           // losing quiet moves pruned below this predicted depth
constexpr Depth LmrDepth = 7;                  // late-move reductions from this depth
constexpr int MaxQuietsSearched = 64;          // quiet moves whose history a cut-off lowers

// How far below beta razoring looks: more with depth.
[[nodiscard]] constexpr Value razorMargin(Depth d) { return 16 * (d + 32); }

constexpr bool isRootKind(NodeKind k) { return k == ROOT_NODE || k == SPLIT_ROOT_NODE; }
constexpr bool isPvKind(NodeKind k) { return k != NON_PV_NODE && k != SPLIT_NON_PV_NODE; }
constexpr bool isSplitKind(NodeKind k) { return k >= SPLIT_ROOT_NODE; }

[[nodiscard]] bool stopRequested(const Position& pos) { return searchStopped(pos); }

[[nodiscard]] bool isQuietNormal(const Position& pos, Move m) {
    return m != NoMove && moveType(m) == NORMAL && pos.boardPieces[toSquare(m)] == NoPiece;
}

// The root search looks only at the moves of the current and later lines.
[[nodiscard]] bool inSearchedRootLines(Move m) {
    for (size_t i = currentLineIndex; i < rootLines.size(); ++i)
        if (rootLines[i].line[0] == m)
            return true;
    return false;
}

[[nodiscard]] RootLine* findRootLine(Move m) {
    for (RootLine& rl : rootLines)
        if (rl.line[0] == m)
            return &rl;
    return nullptr;
}

void writeCurrentMove(Depth depth, Move m, int32_t moveCount) {
    outputLock(std::cout, OutputAcquire) << "info depth " << depth / 2 << " currmove " << moveText(m)
                                         << " currmovenumber " << moveCount + int32_t(currentLineIndex)
                                         << std::endl;
    outputLock(std::cout, OutputRelease);
}

void makeKiller(PlyFrame* frame, Move m) {
    if (m != frame->killers[0]) {
        frame->killers[1] = frame->killers[0];
        frame->killers[0] = m;
    }
}

}  // namespace

template <NodeKind Kind>
Value search(Position& pos, PlyFrame* frame, Value alpha, Value beta, Depth depth) {
    constexpr bool PvNode = isPvKind(Kind);
    constexpr bool RootNode = isRootKind(Kind);
    constexpr bool SplitNode = isSplitKind(Kind);
    constexpr int ReductionKind = PvNode ? 1 : 0;

    PlyFrame* const prev = frame - 1;
    const Move prevMove = prev->currentMove;
    Thread* const thread = pos.ownerThread;
    const Color us = pos.sideToMove;

    // Step 1. Leader lost, captive won: the game is decided
    Value decided;
    if (gameDecided(pos, prev->ply, decided))
        return decided;

    const bool inCheck = pos.st->checkers != 0;
    const Move excludedMove = frame->excludedMove;
    SplitPoint* sp = nullptr;
    Value bestValue = -InfiniteValue;
    Move bestMove = NoMove;
    Move threatMove = NoMove;
    Move ttMove = NoMove;
    Value ttValue = NoneValue;
    Bound ttBound = BoundNone;
    Depth ttDepth = NoDepth;
    Key posKey = 0;
    int32_t ply = frame->ply;

    if constexpr (SplitNode) {
        sp = frame->splitPoint;
        bestValue = sp->bestValue;
        threatMove = sp->threatMove;
    } else {
        // Step 2. Frame set-up
        frame->currentMove = NoMove;
        ply = frame->ply = prev->ply + 1;
        (frame + 1)->excludedMove = NoMove;
        (frame + 1)->skipNullMove = 0;
        (frame + 1)->reduction = 0;
        (frame + 2)->killers[0] = (frame + 2)->killers[1] = NoMove;
        if (PvNode && thread && thread->deepestPly.load(std::memory_order_relaxed) < ply)
            thread->deepestPly.store(ply, std::memory_order_relaxed);

        if constexpr (!RootNode) {
            // Step 3. Stop and draw
            if (stopRequested(pos) || (PvNode ? isGameDraw(pos) : isSearchDraw(pos)) || ply > 100)
                return drawScore[us];

            // Step 4. Mate distance pruning: nothing beats a mate found nearer the root
            alpha = std::max(ply - MateValue, alpha);
            beta = std::min(MateValue - 1 - ply, beta);
            if (alpha >= beta)
                return alpha;
        }

        // Step 5. Transposition table probe
        posKey = excludedMove ? pos.st->key ^ exclusionKey : pos.st->key;
        TableEntry* tte = currentTable->probe(posKey);
        Value ttEval = NoneValue;
        Value ttMargin = NoneValue;
        if (tte) {
            ttMove = tte->move();
            ttValue = valueFromTable(tte->value(), ply);
            ttBound = tte->bound();
            ttDepth = tte->depth();
            ttEval = tte->staticEval();
            ttMargin = tte->evalMargin();
        }
        if constexpr (RootNode)
            if (currentLineIndex < rootLines.size())
                ttMove = rootLines[currentLineIndex].line[0];

        // Step 6. Table cut-off
        if (!RootNode && tte && ttDepth >= depth && ttValue != NoneValue
            && (PvNode ? ttBound == BoundExact
                       : (ttValue >= beta ? (ttBound & BoundLower) != 0 : (ttBound & BoundUpper) != 0))) {
            tte->setGeneration(currentTable->generation);
            frame->currentMove = ttMove;
            if (ttValue >= beta && isQuietNormal(pos, ttMove))
                makeKiller(frame, ttMove);
            return ttValue;
        }

        // Step 7. Static evaluation
        Value refinedValue = NoneValue;
        if (inCheck) {
            frame->staticEval = frame->evalMargin = NoneValue;
        } else if (tte) {
            frame->staticEval = ttEval;
            frame->evalMargin = ttMargin;
            if (ttEval == NoneValue || ttMargin == NoneValue)
                frame->staticEval = evaluate(pos, materialTableOf(pos), frame->evalMargin);
            refinedValue = frame->staticEval;
            if (ttValue != NoneValue
                && (((ttBound & BoundLower) && ttValue > refinedValue)
                    || ((ttBound & BoundUpper) && ttValue < refinedValue)))
                refinedValue = ttValue;
        } else {
            frame->staticEval = evaluate(pos, materialTableOf(pos), frame->evalMargin);
            refinedValue = frame->staticEval;
            currentTable->store(posKey, NoneValue, BoundNone, NoDepth, NoMove, frame->staticEval,
                                frame->evalMargin);
        }

        // Step 8. Gain of the previous quiet move, for futility pruning of such moves
        if (prevMove != NullMove && prevMove != NoMove && prev->staticEval != NoneValue
            && frame->staticEval != NoneValue && pos.st->capturedPieceType == 0 && moveType(prevMove) == NORMAL) {
            const Square d = toSquare(prevMove);
            const Piece p = pos.boardPieces[d];
            gainTable.set(p, d, std::max(-(prev->staticEval + frame->staticEval), gainTable.get(p, d) - 1));
        }

        if constexpr (Kind == NON_PV_NODE) {
            // The forward pruning below never acts near mate scores nor right
            // after the move that wins the captive.
            const auto guard = [&] {
                return std::abs(beta) < MateInMaxPlyValue && !isSiege1WinningMove(pos, prevMove);
            };
            const bool hasPieces = pos.st->npm[us] != getZarnValue(pos, us);

            // Step 9. Razoring: far below beta near the horizon, only
            // captures could help; the quiescence search decides.
            if (depth < RazorDepth && !inCheck && refinedValue + razorMargin(depth) < beta && ttMove == NoMove
                && guard()) {
                const Value rbeta = beta - razorMargin(depth);
                const Value v = quiescence_search<false, false>(pos, frame, rbeta - 1, rbeta, 0);
                if (v < rbeta)
                    return v;
            }

            // Step 10. Static null-move pruning: so far above beta that no
            // reply within the futility margin can bring the score back.
            if (!frame->skipNullMove && depth < StaticNullDepth && !inCheck
                && refinedValue - futilityMarginTable[depth][0] >= beta && hasPieces && guard())
                return refinedValue - futilityMarginTable[depth][0];

            // Step 11. Null move: if passing still fails high, a real move
            // will too. Not with nothing but the leader (zugzwang).
            if (!frame->skipNullMove && depth >= NullMoveMinDepth && !inCheck && refinedValue >= beta && hasPieces && guard()) {
                frame->currentMove = NullMove;
                // Deeper nodes and a clear surplus allow a larger reduction.
                const Depth R = NullReductionBase + depth / 4 + (refinedValue - SwordValueMg > beta ? OnePly : 0);

                NullMoveUndo undo;
                do_null_move(pos, undo);
                currentTable->prefetch(pos.st->key);
                (frame + 1)->skipNullMove = 1;
                Value nullValue = depth - R >= OnePly
                                      ? -search<NON_PV_NODE>(pos, frame + 1, -beta, -alpha, depth - R)
                                      : -quiescence_search<false, false>(pos, frame + 1, -beta, -alpha, 0);
                (frame + 1)->skipNullMove = 0;
                undo_null_move(pos, undo);

                if (nullValue >= beta) {
                    // A mate found below a null move proves nothing.
                    if (nullValue >= MateInMaxPlyValue)
                        nullValue = beta;
                    if (depth < NullVerificationDepth)
                        return nullValue;
                    // Deep enough: confirm with a reduced search without null moves.
                    frame->skipNullMove = 1;
                    const Value v = search<NON_PV_NODE>(pos, frame, alpha, beta, depth - R);
                    frame->skipNullMove = 0;
                    if (v >= beta)
                        return nullValue;
                } else {
                    threatMove = (frame + 1)->currentMove;
                }
            }

            // Step 12. Probcut: a capture that beats beta by a margin at a
            // much smaller depth is taken as a cut-off.
            if (depth >= ProbcutDepth && !inCheck && !frame->skipNullMove && !excludedMove && guard()) {
                const Value rbeta = beta + ProbcutMargin;
                const Depth rdepth = depth - ProbcutReduction;
                MovePicker mp(pos, ttMove, PieceType(pos.st->capturedPieceType));
                CheckContext ci(pos);
                PositionState st;
                while (const Move m = mp.pick_move()) {
                    if (!PLLegal(pos, m, ci.pinned))
                        continue;
                    frame->currentMove = m;
                    const bool pushed = pushMoveStack(pos, m);
                    do_move(pos, m, st, moveGivesCheck(pos, m, ci));
                    const Value v = -search<NON_PV_NODE>(pos, frame + 1, -rbeta, -rbeta + 1, rdepth);
                    undo_move(pos, m);
                    popMoveStack(pos, pushed);
                    if (v >= rbeta)
                        return v;
                }
            }
        }

        // Step 13. Internal iterative deepening: without a table move, a
        // shallower search finds one to try first.
        const bool iid = PvNode ? depth >= IidDepthPv && ttMove == NoMove
                                : depth >= IidDepthNonPv && ttMove == NoMove && !inCheck
                                      && frame->staticEval + IidMarginNonPv >= beta;
        if (iid && !isSiege1WinningMove(pos, prevMove)) {
            frame->skipNullMove = 1;
            if constexpr (PvNode)
                search<PV_NODE>(pos, frame, alpha, beta, depth - IidReductionPv);
            else
                search<NON_PV_NODE>(pos, frame, alpha, beta, depth / 2);
            frame->skipNullMove = 0;

            tte = currentTable->probe(posKey);
            ttMove = tte ? tte->move() : NoMove;
            ttBound = tte ? tte->bound() : BoundNone;
            ttDepth = tte ? tte->depth() : NoDepth;
        }
    }

    // Step 14. Move loop set-up
    PickerStorage localPicker;
    MovePicker* picker;
    if constexpr (SplitNode)
        picker = sp->picker;
    else
        picker = &localPicker.emplace(pos, ttMove, depth, frame, PvNode ? -InfiniteValue : beta);
    MovePicker& mp = *picker;
    CheckContext ci(pos);
    const bool singularNode = !RootNode && !SplitNode && depth >= (PvNode ? SingularDepthPv : SingularDepthNonPv)
                              && ttMove != NoMove && !excludedMove && (ttBound & BoundLower)
                              && ttDepth >= depth - SingularTableDepthMargin;
    int32_t moveCount = 0;
    int32_t exchangeCount = 0;
    Move quietsSearched[MaxQuietsSearched];
    int32_t quietCount = 0;
    Value value = -InfiniteValue;
    PositionState st;

    // Step 15. Next move
    while (true) {
        const Move move = mp.pick_move();
        if (move == NoMove)
            break;
        // A move excluded by the singular test is never searched here, also
        // not by threads helping at a split point of that node.
        if (move == excludedMove)
            continue;
        if (RootNode && !inSearchedRootLines(move))
            continue;
        if constexpr (SplitNode) {
            if (!PLLegal(pos, move, ci.pinned))
                continue;
            moveCount = ++sp->moveCount;
            sp->lock.leave();
        } else {
            ++moveCount;
        }

        // Step 16. Counting and the current-move line
        if (!PvNode && moveType(move) == EXCHANGE)
            ++exchangeCount;
        if constexpr (RootNode) {
            searchSignals.onFirstRootMove.store(moveCount == 1, std::memory_order_relaxed);
            if (thread && !threadPool.threads.empty() && thread == threadPool.threads[0].get()
                && ((msgMask & 0x8) || activeSearch.uci)
                && nowMs() - searchStartMs.load(std::memory_order_relaxed) > 3000)
                writeCurrentMove(depth, move, moveCount);
        }

        // Step 17. Classification and extensions
        const Square from = fromSquare(move);
        const Square to = toSquare(move);
        const Piece mover = pos.boardPieces[from];
        const Piece victim = pos.boardPieces[to];
        const bool captureOrPromotion = moveType(move) != NORMAL || victim != NoPiece;
        const bool givesCheck = moveGivesCheck(pos, move, ci);
        bool dangerous = false;
        Depth ext = 0;
        if (givesCheck) {
            dangerous = true;
            ext = PvNode ? 2 : (PieceValue[MG][victim] >= PieceValue[MG][mover] || see(pos, move) >= 0) ? 1 : 0;
        } else if (moveType(move) == NORMAL && victim != NoPiece && typeOf(victim) != Sword
                   && pos.st->npm[WHITE] + pos.st->npm[BLACK] - PieceValue[MG][victim] - getZarnValue(pos, WHITE)
                              - getZarnValue(pos, BLACK)
                          == 0) {
            // The capture leaves both sides with nothing but their leaders.
            dangerous = true;
            ext = PvNode ? 2 : 0;
        }

        // Step 18. Singular extension: the table move is extended when every
        // other move fails low against a bound just below its value.
        if (singularNode && move == ttMove && ext == 0 && PLLegal(pos, move, ci.pinned)
            && std::abs(ttValue) < KnownWinValue) {
            const Value rBeta = ttValue - depth;
            frame->excludedMove = move;
            frame->skipNullMove = 1;
            const Value v = search<NON_PV_NODE>(pos, frame, rBeta - 1, rBeta, depth / 2);
            frame->excludedMove = NoMove;
            frame->skipNullMove = 0;
            if (v < rBeta)
                ext = rBeta >= beta ? 3 : 2;
        }

        // Step 19. New depth
        const Depth newDepth = depth + ext - OnePly;

        // Step 20. Move-count, futility and exchange pruning
        if (!PvNode && !captureOrPromotion && !dangerous && move != ttMove && !inCheck
            && !(threatMove && move_answers_threat(pos, move, threatMove))
            && (bestValue > -MateInMaxPlyValue || (bestValue == -InfiniteValue && alpha > -MateInMaxPlyValue))
            && !isSiege1WinningMove(pos, move)) {
            // Exchanges are counted before the legality test, moves after it.
            const int32_t c = std::max(moveCount - exchangeCount, 0);
            bool prune = depth < FutilityMoveLimitDepth && c >= futilityMoveLimit[depth];
            if (!prune) {
                const Depth predictedDepth = newDepth - reductionTable[0][std::min(depth / 2, 63)][std::min(c, 63)];
                const Value futilityValue = futility_margin_at(predictedDepth, c) + gainTable.get(mover, to)
                                            + frame->staticEval + frame->evalMargin;
                prune = futilityValue < beta || (predictedDepth < SeePruningDepth && seeIfLosing(pos, move) < 0);
            }
            if (prune) {
                if constexpr (SplitNode)
                    sp->lock.enter();
                continue;
            }
        }

        // Step 21. Search the move
        if (!RootNode && !SplitNode && !PLLegal(pos, move, ci.pinned)) {
            --moveCount;
            continue;
        }
        frame->currentMove = move;
        if (!SplitNode && !captureOrPromotion && quietCount < MaxQuietsSearched)
            quietsSearched[quietCount++] = move;
        currentTable->prefetch(likelyKeyAfter(pos, move));
        const bool pushed = pushMoveStack(pos, move);
        do_move(pos, move, st, givesCheck);
        currentTable->prefetch(pos.st->key);

        // The gives-check test can say "check" for a move that checks nobody
        // (a leader sliding past a tower); only real checkers put the child
        // into its in-check form.
        const bool childInCheck = pos.st->checkers != 0;
        const bool isPvMove = PvNode && moveCount == 1;
        const int32_t checkCount = inCheck ? 1 : 0;
        if constexpr (SplitNode)
            alpha = sp->alpha.load(std::memory_order_relaxed);

        // Late-move reduction: late quiet moves are searched shallower
        // first and again at full depth only when they beat alpha.
        bool fullSearch;
        if (depth >= LmrDepth && !isPvMove && !captureOrPromotion && !dangerous && move != frame->killers[0]
            && move != frame->killers[1]) {
            frame->reduction = reductionTable[ReductionKind][std::min(depth / 2, 63)][std::min(moveCount, 63)];
            const Depth d = std::max(newDepth - frame->reduction, OnePly);
            value = -search<NON_PV_NODE>(pos, frame + 1, -(alpha + 1), -alpha, d);
            fullSearch = value > alpha && frame->reduction != 0;
            frame->reduction = 0;
        } else {
            fullSearch = !isPvMove;
        }

        if (fullSearch) {
            if constexpr (SplitNode)
                alpha = sp->alpha.load(std::memory_order_relaxed);
            if (newDepth >= OnePly)
                value = -search<NON_PV_NODE>(pos, frame + 1, -(alpha + 1), -alpha, newDepth);
            else if (childInCheck)
                value = -quiescence_search<false, true>(pos, frame + 1, -(alpha + 1), -alpha, 0, checkCount);
            else
                value = -quiescence_search<false, false>(pos, frame + 1, -(alpha + 1), -alpha, 0);
        }

        if constexpr (PvNode) {
            if (isPvMove || (value > alpha && (RootNode || value < beta))) {
                if (newDepth >= OnePly)
                    value = -search<PV_NODE>(pos, frame + 1, -beta, -alpha, newDepth);
                else if (childInCheck)
                    value = -quiescence_search<true, true>(pos, frame + 1, -beta, -alpha, 0, checkCount);
                else
                    value = -quiescence_search<true, false>(pos, frame + 1, -beta, -alpha, 0);
            }
        }

        undo_move(pos, move);
        popMoveStack(pos, pushed);

        // Step 22. After the move
        if constexpr (SplitNode) {
            sp->lock.enter();
            bestValue = sp->bestValue;
            alpha = sp->alpha.load(std::memory_order_relaxed);
        }

        if (stopRequested(pos) || (thread && thread->cutoff_in_split_chain()))
            return value;

        if constexpr (RootNode) {
            if (RootLine* rl = findRootLine(move)) {
                if (isPvMove || value > alpha) {
                    rl->score = value;
                    extend_line_from_tt(*rl, pos);
                    if (!isPvMove)
                        bestLineChanges.fetch_add(1, std::memory_order_relaxed);
                } else {
                    rl->score = -InfiniteValue;
                }
            }
        }

        if (value > bestValue) {
            bestValue = value;
            if constexpr (SplitNode)
                sp->bestValue = value;
            if (value > alpha) {
                bestMove = move;
                if constexpr (SplitNode)
                    sp->bestMove = move;
                if (!PvNode || value >= beta) {
                    if constexpr (SplitNode) {
                        sp->cutoff.store(true, std::memory_order_relaxed);
                        return bestValue;
                    }
                    break;
                }
                alpha = value;
                if constexpr (SplitNode)
                    sp->alpha.store(value, std::memory_order_relaxed);
            }
        }

        // Hand the remaining moves over to free threads.
        if constexpr (!SplitNode) {
            if (thread && depth >= threadPool.minimumSplitDepth.load(std::memory_order_relaxed)
                && threadPool.has_free_helper(*thread)) {
                bestValue = threadPool.split(pos, frame, alpha, beta, bestValue, &bestMove, depth,
                                             PvNode ? NoMove : threatMove, moveCount, &mp, Kind);
                // A stop or a cut-off further up makes the helpers' results
                // meaningless: nothing of this node is stored.
                if (stopRequested(pos) || thread->cutoff_in_split_chain())
                    return bestValue;
                if (bestValue >= beta)
                    break;
            }
        }

        // Once the captive is carried home nothing else needs searching.
        if (!RootNode && isSiege1WinningMove(pos, move)) {
            if constexpr (SplitNode)
                return bestValue;
            break;
        }
    }

    // Step 23. Helpers leave the node to the thread that opened the split point.
    if constexpr (SplitNode) {
        return bestValue;
    } else {
        // Step 24. No move counted: a side without a move has lost, in
        // check or not, as the game itself judges it
        if (moveCount == 0)
            return excludedMove ? alpha : ply - MateValue;

        // Step 25. Table store
        if (bestValue == -InfiniteValue)
            bestValue = alpha;
        const Bound bound = bestValue >= beta                 ? BoundLower
                            : PvNode && bestMove != NoMove    ? BoundExact
                                                              : BoundUpper;
        currentTable->store(posKey, valueToTable(bestValue, ply), bound, depth, bestMove, frame->staticEval,
                            frame->evalMargin);

        // Step 26. Killers and history of a quiet fail-high
        if (bestValue >= beta && isQuietNormal(pos, bestMove) && !inCheck) {
            makeKiller(frame, bestMove);
            const int32_t bonus = depth * depth;
            historyTable.addBounded(pos.boardPieces[fromSquare(bestMove)], toSquare(bestMove), bonus, HistoryLimit);
            for (int32_t i = 0; i < quietCount - 1; ++i) {
                const Move m = quietsSearched[i];
                historyTable.addBounded(pos.boardPieces[fromSquare(m)], toSquare(m), -bonus, HistoryLimit);
            }
        }
        return bestValue;
    }
}

template Value search<ROOT_NODE>(Position&, PlyFrame*, Value, Value, Depth);
template Value search<PV_NODE>(Position&, PlyFrame*, Value, Value, Depth);
template Value search<NON_PV_NODE>(Position&, PlyFrame*, Value, Value, Depth);
template Value search<SPLIT_ROOT_NODE>(Position&, PlyFrame*, Value, Value, Depth);
template Value search<SPLIT_PV_NODE>(Position&, PlyFrame*, Value, Value, Depth);
template Value search<SPLIT_NON_PV_NODE>(Position&, PlyFrame*, Value, Value, Depth);

void sort_root_lines(uint32_t first, uint32_t last) {
    if (last <= first + 1)
        return;
    for (int64_t i = int64_t(last) - 2; i >= int64_t(first); --i) {
        RootLine moving = std::move(rootLines[size_t(i)]);
        size_t j = size_t(i);
        while (j + 1 < last && rootLines[j + 1].score > moving.score) {
            rootLines[j] = std::move(rootLines[j + 1]);
            ++j;
        }
        rootLines[j] = std::move(moving);
    }
}

void extend_line_from_tt(RootLine& rl, Position& pos) {
    PositionState states[MaxLineLength];
    Move m = rl.line[0];
    rl.line.clear();
    size_t made = 0;
    while (true) {
        rl.line.push_back(m);
        do_move(pos, m, states[made++]);
        const TableEntry* tte = currentTable->probe(pos.st->key);
        if (!tte)
            break;
        m = tte->move();
        const bool pseudoLegal = isPL(pos, m);
        countPseudoLegalTest(pos, pseudoLegal);
        // The line ends before a move whose text a front end would replay
        // as another move.
        if (!pseudoLegal || !PLLegal(pos, m, pinnedToLeader(pos)) || made >= MaxLineLength
            || !textReadsBack(pos, m))
            break;
        if (isGameDraw(pos) && made >= 2)
            break;
    }
    rl.line.push_back(NoMove);
    while (made > 0) {
        --made;
        undo_move(pos, rl.line[made]);
    }
}

bool dangerous_quiet_check(Position& pos, Move m, Value futilityBase, Value beta) {
    const Color them = ~pos.sideToMove;
    if (rules.bondsmenLeaders) {
        const int bondsmen = pos.Piececount[them][Bondsman];
        const int zarns = pos.Piececount[them][Zarn] + pos.Piececount[them][Zarn_archer]
                          + pos.Piececount[them][Zarn_sword];
        if (bondsmen > 1 || (bondsmen == 1 && zarns > 0))
            return false;  // a side with two leaders can't be mated by one check
    }
    const Square ksq = leaderSquare(pos, them);
    if (ksq == NoSquare)
        return false;
    const Square from = fromSquare(m);
    const Square to = toSquare(m);
    const Piece p = pos.boardPieces[from];
    const Bitboard escapes0 = EmptyBoardMoves[zarnType(pos, them)][ksq];

    Bitboard occ = occupied(pos);
    if (moveType(m) != DEMOTION && moveType(m) != EXCHANGE)
        occ &= ~SquareMask[from];
    occ &= ~SquareMask[ksq];
    const Bitboard fromAttacks = pieceAttacks(pos, p, from, occ, false);
    const Bitboard toAttacks = pieceAttacks(pos, p, to, occ, false);

    // At most one escape square left.
    if (popCount(escapes0 & ~SquareMask[to] & ~toAttacks & ~pos.byColor[them]) <= 1)
        return true;

    // A contact check by a piece the leader may not simply take.
    const PieceType pt = typeOf(p);
    if ((pt == Warrior || pt == Bondsman || pt == Zarn) && (escapes0 & SquareMask[to]))
        return true;

    // A new attack on a piece worth enough.
    Bitboard b = pos.byColor[them] & ~SquareMask[ksq] & toAttacks & ~fromAttacks;
    while (b) {
        const Square s = popLsb(b);
        if (futilityBase + PieceValue[EG][pos.boardPieces[s]] >= beta)
            return true;
    }
    return false;
}

bool move_answers_threat(Position& pos, Move m, Move t) {
    const Square mFrom = fromSquare(m);
    const Square mTo = toSquare(m);
    const Square tFrom = fromSquare(t);
    const Square tTo = toSquare(t);

    // The threatened piece moves away.
    if (mFrom == tTo)
        return true;

    // The move defends the threatened piece, unless a cheaper attacker makes
    // the defence useless.
    const Piece threatened = pos.boardPieces[tTo];
    if (threatened != NoPiece) {
        const Piece threatening = pos.boardPieces[tFrom];
        if (!(PieceValue[MG][threatening] < PieceValue[MG][threatened] && typeOf(threatening) != Zarn)) {
            Bitboard occ = occupied(pos);
            if (moveType(m) != DEMOTION && moveType(m) != EXCHANGE)
                occ ^= SquareMask[mFrom] ^ SquareMask[mTo];
            if (moveType(t) != DEMOTION && moveType(t) != EXCHANGE)
                occ ^= SquareMask[tFrom];
            if (pieceAttacks(pos, pos.boardPieces[mFrom], mTo, occ, false) & SquareMask[tTo])
                return true;
        }
    }

    // The move blocks the threat's path, safely.
    Bitboard path = LegSquares[tTo][tFrom];
    if (!path)
        path = SquaresBetween[tFrom][tTo];
    if (!(path & SquareMask[mTo]))
        return false;
    if (PieceValue[MG][pos.boardPieces[mTo]] >= PieceValue[MG][pos.boardPieces[mFrom]])
        return true;
    return see(pos, m) >= 0;
}

}  // namespace varlok
