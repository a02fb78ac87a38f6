#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>

#include "board/display.h"
#include "board/gameend.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/values.h"
#include "eval/evaluate.h"
#include "platform/output.h"
#include "search/move_choice.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "search/tt.h"

namespace varlok {

namespace {

// The window around the previous iteration's score, from this depth on.
constexpr int32_t AspirationDepth = 5;
constexpr Value AspirationDelta = 16;
constexpr int32_t MaxIterations = 100;
// Lines are reported after every re-search once a search runs this long.
constexpr int64_t VerboseAfterMs = 3000;

[[nodiscard]] bool reportsInfo() { return (msgMask & 0x8) || activeSearch.uci; }

[[nodiscard]] int64_t elapsedMs() { return nowMs() - searchStartMs.load(std::memory_order_relaxed); }

void writeInfoBlock(const std::string& block) {
    outputLock(std::cout, OutputAcquire) << block << std::endl;
    outputLock(std::cout, OutputRelease);
}

// Stops the search now, or at "ponderhit" while it ponders.
void stopOnTime() {
    if (!reachStopPoint())
        searchSignals.stopRequested.store(true, std::memory_order_relaxed);
}

}  // namespace

void prepare_root_frames(PlyFrame* frames) {
    std::fill(frames, frames + 4, PlyFrame{});
    frames[0].currentMove = NullMove;
}

std::string pv_info_lines(int32_t depth, Value alpha, Value beta, int32_t& score) {
    const uint64_t nodes = rootPosition.nodeCount;
    reportedNodes += uint32_t(nodes);
    const int64_t elapsed = elapsedMs() + 1;
    const size_t shown = std::min(rootLines.size(), size_t(std::max(activeSearch.settings.multiPV, 1)));
    int32_t selDepth = 0;
    for (const auto& thread : threadPool.threads)
        selDepth = std::max(selDepth, thread->deepestPly.load(std::memory_order_relaxed));

    std::ostringstream block;
    bool first = true;
    for (size_t i = 0; i < shown; ++i) {
        const bool updated = i <= currentLineIndex;
        if (depth == 1 && !updated)
            continue;
        const int32_t d = updated ? depth : depth - 1;
        const Value v = updated ? rootLines[i].score : rootLines[i].previousScore;
        score = v;
        if (!reportsInfo())
            continue;
        const bool current = i == currentLineIndex;
        const std::string scoreWords =
            scoreText(v, current ? alpha : -InfiniteValue, current ? beta : InfiniteValue, &score);
        if (!first)
            block << "\n";
        first = false;
        block << "info depth " << d << " seldepth " << selDepth << " score " << scoreWords << " nodes " << nodes
              << " nps " << nodes * 1000 / uint64_t(elapsed) << " time " << elapsed << " multipv " << i + 1
              << " pv";
        for (const Move m : rootLines[i].line) {
            if (m == NoMove)
                break;
            block << " " << moveText(m);
        }
    }
    return block.str();
}

void store_line_in_tt(const RootLine& line) {
    PositionState states[MaxLineLength + 1];
    size_t made = 0;
    for (const Move m : line.line) {
        if (m == NoMove || made > MaxLineLength)
            break;
        const TableEntry* tte = currentTable->probe(rootPosition.st->key);
        if (!tte || tte->move() != m)
            currentTable->store(rootPosition.st->key, NoneValue, BoundNone, NoDepth, m, NoneValue, NoneValue);
        do_move(rootPosition, m, states[made++]);
    }
    while (made > 0)
        undo_move(rootPosition, line.line[--made]);
}

void iterative_deepening(int32_t& score, RootLine& result) {
    PlyFrame frames[FrameStackSize];
    PlyFrame* const root = frames + 1;

    // Step 1. Root figures, frames, tables
    const PositionState& rootState = *rootPosition.st;
    rootPieceMaterial[WHITE] = rootState.npm[WHITE];
    rootPieceMaterial[BLACK] = rootState.npm[BLACK];
    rootSwordBalance =
        (rootPosition.Piececount[WHITE][Sword] - rootPosition.Piececount[BLACK][Sword]) * SwordValueMg;
    prepare_root_frames(frames);
    bestLineChanges.store(0, std::memory_order_relaxed);
    ++currentTable->generation;
    historyTable.clear();
    gainTable.clear();

    // Step 2. Lines per iteration: a weakened engine picks among at least four.
    const SearchSettings& settings = activeSearch.settings;
    lineCount = uint32_t(std::max(settings.multiPV, 1));
    {
        SkillLevel skill(settings.skillLevel);
        if (skill.level < 20)
            lineCount = std::max(lineCount, 4u);
        lineCount = std::min(lineCount, uint32_t(rootLines.size()));

        bool bestMoveStable = true;
        Value value = -InfiniteValue;
        // The depth limit, or the one a mate limit brings.
        const int32_t lastDepth = iterationLimit(searchLimits);
        for (int32_t depth = 1; depth <= MaxIterations; ++depth) {
            // Step 3. Next iteration, unless stopped or at the depth limit. A
            // stop waits for the end of the first iteration: its best move is
            // the least the engine answers with. Only a first iteration that
            // runs past the held stop's node limit (a crowded board) is cut
            // short, and answers with its best move so far.
            if (depth == 1)
                holdStop(nodeCountOf(rootPosition));
            else
                releaseStop();
            if (searchStopped(rootPosition) || (lastDepth && depth > lastDepth))
                break;
            for (RootLine& rl : rootLines)
                rl.previousScore = rl.score;
            const uint32_t previousChanges = bestLineChanges.exchange(0, std::memory_order_relaxed);

            bool stopped = false;
            for (currentLineIndex = 0; currentLineIndex < lineCount; ++currentLineIndex) {
                // Step 4. Aspiration window around the line's previous score
                const Value previous = rootLines[currentLineIndex].previousScore;
                Value alpha = -InfiniteValue;
                Value beta = InfiniteValue;
                Value delta = AspirationDelta;
                if (depth >= AspirationDepth && std::abs(previous) < KnownWinValue) {
                    alpha = previous - delta;
                    beta = previous + delta;
                }

                // Step 5. Search, widening the window until the value is inside
                while (true) {
                    value = search<ROOT_NODE>(rootPosition, root, alpha, beta, depth * OnePly);
                    sort_root_lines(currentLineIndex, uint32_t(rootLines.size()));
                    for (uint32_t i = 0; i <= currentLineIndex; ++i)
                        store_line_in_tt(rootLines[i]);
                    if (searchStopped(rootPosition)) {
                        stopped = true;
                        break;
                    }
                    // Every score lies inside the widest window; should one
                    // ever fall outside it, searching again can't help.
                    if ((alpha < value && value < beta) || (alpha == -InfiniteValue && beta == InfiniteValue))
                        break;
                    if (reportsInfo() && elapsedMs() > VerboseAfterMs)
                        writeInfoBlock(pv_info_lines(depth, alpha, beta, score));
                    if (std::abs(value) >= KnownWinValue) {
                        alpha = -InfiniteValue;
                        beta = InfiniteValue;
                    } else if (value <= alpha) {
                        searchSignals.rootFailedLow.store(true, std::memory_order_relaxed);
                        searchSignals.stopAtPonderhit.store(false, std::memory_order_relaxed);
                        alpha = std::max(alpha - delta, -InfiniteValue);
                        delta += delta / 2;
                    } else {
                        beta = std::min(beta + delta, InfiniteValue);
                        delta += delta / 2;
                    }
                }
                if (stopped)
                    break;

                // Step 6. The line is done: report it
                sort_root_lines(0, currentLineIndex + 1);
                if (reportsInfo() && (currentLineIndex + 1 == lineCount || elapsedMs() > VerboseAfterMs))
                    writeInfoBlock(pv_info_lines(depth, alpha, beta, score));
                result = rootLines[0];
            }
            if (stopped)
                break;

            // Step 7. Skill level: pick the weakened move once deep enough
            if (skill.level < 20 && depth == skill.level + 1)
                (void)skill.pick_weakened_move();

            // Step 8. Search log
            if (settings.useSearchLog) {
                Log log(settings.searchLogFile);
                log << pvLogLine(rootPosition, depth, value, elapsedMs(), rootLines[0].line.data()) << std::endl;
            }

            // Step 9. A change of the best move late in the search unsettles it.
            if (depth >= 3 && bestLineChanges.load(std::memory_order_relaxed) != 0)
                bestMoveStable = false;

            // Step 10. Mate found within the mate limit
            if (searchLimits.mate && value >= MateInMaxPlyValue
                && MateValue - value <= 2 * int64_t(searchLimits.mate))
                searchSignals.stopRequested.store(true, std::memory_order_relaxed);

            // Step 11. Time
            if (!usesTimeManagement(searchLimits) || searchSignals.stopAtPonderhit.load(std::memory_order_relaxed))
                continue;
            const int32_t optimum = timeBudget.optimum.load(std::memory_order_relaxed);
            if (depth >= 5 && depth <= 49 && lineCount == 1) {
                const int64_t extra = int64_t(optimum / 2) * bestLineChanges.load(std::memory_order_relaxed)
                                      + int64_t(optimum / 3) * previousChanges;
                timeBudget.unstableExtra.store(int32_t(std::min<int64_t>(extra, std::numeric_limits<int32_t>::max())),
                                               std::memory_order_relaxed);
            }
            const int64_t budget = int64_t(optimum) + timeBudget.unstableExtra.load(std::memory_order_relaxed);
            const int64_t elapsed = elapsedMs();
            const bool overBudget = elapsed > budget * 62 / 100;
            if (overBudget) {
                stopOnTime();
                continue;
            }
            // Step 12. Easy move: no other move comes within two Swords.
            if (depth >= 12 && lineCount == 1
                && ((bestMoveStable && rootState.capturedPieceType != 0) || elapsed > budget * 40 / 100)) {
                const Value rBeta = value - 2 * SwordValueMg;
                root->excludedMove = rootLines[0].line[0];
                root->skipNullMove = 1;
                const Value v = search<NON_PV_NODE>(rootPosition, root, rBeta - 1, rBeta, depth * OnePly - 6);
                root->skipNullMove = 0;
                root->excludedMove = NoMove;
                if (v < rBeta)
                    stopOnTime();
            }
        }
        releaseStop();
    }  // the skill level hands its move over here

    // Step 13. A weakened engine plays the move it picked.
    if (activeSearch.settings.skillLevel < 20 && !rootLines.empty())
        result = rootLines[0];
}

}  // namespace varlok
