#include "search/move_choice.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <span>
#include <sstream>

#include "board/check.h"
#include "board/display.h"
#include "board/fen.h"
#include "board/gameend.h"
#include "board/givescheck.h"
#include "board/legality.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/phase.h"
#include "board/piece.h"
#include "board/see.h"
#include "board/values.h"
#include "eval/evaluate.h"
#include "platform/output.h"
#include "search/book.h"
#include "search/random_opening.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/thread.h"
#include "search/timeman.h"

namespace varlok {

namespace {

// The timer's period while a search runs: a sixteenth of the time aim,
// between these bounds, or fixed when the search has a fixed limit.
constexpr int32_t MinTimerPeriodMs = 5;
constexpr int32_t MaxTimerPeriodMs = 100;
constexpr int32_t NodeLimitTimerPeriodMs = 10;

void zeroStatistics() {
    reportedNodes = 0;
    rootPosition.statistics = {};
    splitPointsOpened.store(0, std::memory_order_relaxed);
    splitPointJoins.store(0, std::memory_order_relaxed);
    rootPosition.moveLog.count = 0;
}

void writeStatistics(std::ostream& os) {
    // The helpers' counts reach the root position when their split points close.
    const SearchStatistics& s = rootPosition.statistics;
    os << "nodes searched:" << reportedNodes << " " << " evaluated:" << uint32_t(s.evaluations) << " "
       << " PLT:" << uint32_t(s.pseudoLegalTests) << " FPL:" << uint32_t(s.pseudoLegalFailures) << " "
       << " FPLN:" << uint32_t(s.refusedNormal) << " FPLD:" << uint32_t(s.refusedDemotion)
       << " FPLP:" << uint32_t(s.refusedPromotion) << " "
       << " FPLE:" << uint32_t(s.refusedExchange) << "  FPLS1:" << uint32_t(s.refusedSiege) << " "
       << " SNS:" << splitPointsOpened.load() << " SNL:" << splitPointJoins.load() << " "
       << " see:" << uint32_t(s.exchangeSequences) << " ";
}

// Draw scores: by default a draw costs the root side one Sword; a contempt
// factor scales with the material left instead.
void setDrawScores(Color us) {
    const int32_t contempt = activeSearch.settings.contempt;
    if (contempt != 0 && !activeSearch.settings.analyseMode) {
        const int32_t cf = contempt * SwordValueMg / 100;
        const int32_t npm = rootPosition.st->npm[WHITE] + rootPosition.st->npm[BLACK];
        const int32_t phase = npm >= phaseLimitMiddle ? 128
                              : npm <= phaseLimitEnd  ? 0
                                                      : (npm - phaseLimitEnd) * 128 / (phaseLimitMiddle - phaseLimitEnd);
        const int32_t d = phase * cf / 128;
        drawScore[us] = -d;
        drawScore[~us] = d;
    } else {
        drawScore[us] = -SwordValueMg;
        drawScore[~us] = SwordValueMg;
    }
}

// The book, then the random opening move; NoMove when neither applies.
Move openingMove(Move& ponder) {
    const SearchSettings& settings = activeSearch.settings;
    ponder = NoMove;
    if (!settings.ownBook || searchLimits.infinite || searchLimits.mate)
        return NoMove;
    if (const Move m = probeBook(rootPosition, settings.bookFile, settings.bestBookMove)) {
        for (RootLine& rl : rootLines)
            if (rl.line[0] == m) {
                std::swap(rl, rootLines[0]);
                return m;
            }
    }
    if (rootPosition.st->pliesSinceNull > 1)
        return NoMove;
    // Only the root's moves may be played ("searchmoves" may name fewer
    // than all legal moves).
    Move allowed[MoveListCapacity];
    size_t allowedCount = 0;
    for (const RootLine& rl : rootLines)
        allowed[allowedCount++] = rl.line[0];
    std::srand(unsigned(std::time(nullptr)));
    const Move m = randomOpeningMove(rootPosition, ponder, std::span<const Move>(allowed, allowedCount));
    if (rescueZarn && rootPosition.sideToMove == WHITE)
        ponder = NoMove;
    return m;
}

void searchLogHead(Color us) {
    Log log(activeSearch.settings.searchLogFile);
    log << "\nSearching: " << toFen(rootPosition) << "\ninfinite: " << searchLimits.infinite
        << " ponder: " << int(isPondering()) << " time: " << searchLimits.time[us]
        << " increment: " << searchLimits.increment[us] << " moves to go: " << searchLimits.movesToGo << std::endl;
}

void searchLogTail() {
    const int64_t elapsed = nowMs() - searchStartMs.load(std::memory_order_relaxed) + 1;
    Log log(activeSearch.settings.searchLogFile);
    const uint64_t nodes = rootPosition.nodeCount;
    const RootLine& best = rootLines[0];
    log << "Nodes: " << nodes << "\nNodes/second: " << nodes * 1000 / uint64_t(elapsed)
        << "\nBest move: " << moveToSan(rootPosition, best.line[0]) << "\nPonder move: ";
    if (best.line[0] != NoMove && best.line.size() > 1) {
        PositionState st;
        do_move(rootPosition, best.line[0], st);
        log << moveToSan(rootPosition, best.line[1]);
        undo_move(rootPosition, best.line[0]);
    }
    log << std::endl;
}

// A ponder or infinite search that ended by itself waits for "stop",
// "ponderhit" or "quit"; the command that sets stopRequested wakes this
// thread, also when it comes before the wait (the event keeps the wake).
void waitForStop() {
    if (!reachStopPoint() && !searchLimits.infinite)
        return;
    Thread& main = *rootPosition.ownerThread;
    main.lock.enter();
    // Acquire: what the command thread did before its stop is seen here.
    while (!searchSignals.stopRequested.load(std::memory_order_acquire)) {
        main.lock.leave();
        main.wakeEvent.wait();
        main.lock.enter();
    }
    main.lock.leave();
}

// The engine's expected reply to m when none is known: a one-ply search of
// the replies, best first. It usually runs after a stop ("stop", "quit",
// the clock), which it holds for its own short duration (up to the held
// stop's node limit) so that the reply is searched, not merely the first
// one generated.
Move searchPonderMove(Move m) {
    PositionState st;
    do_move(rootPosition, m, st);
    rootLines.clear();
    const LegalMoveList replies(rootPosition);
    for (const ScoredMove& sm : replies)
        if (textReadsBack(rootPosition, sm.move))
            rootLines.emplace_back(sm.move);
    currentLineIndex = 0;
    PlyFrame frames[FrameStackSize];
    prepare_root_frames(frames);
    holdStop(nodeCountOf(rootPosition));
    (void)search<ROOT_NODE>(rootPosition, frames + 1, -InfiniteValue, InfiniteValue, OnePly);
    releaseStop();
    sort_root_lines(0, uint32_t(rootLines.size()));
    const Move ponder = rootLines.empty() ? NoMove : rootLines[0].line[0];
    undo_move(rootPosition, m);
    return ponder;
}

}  // namespace

void choose_move() {
    const ActiveSearch& run = activeSearch;
    SearchClient quiet;
    SearchClient& client = run.client ? *run.client : quiet;

    // Step 1. Statistics; Step 2. the time budget
    zeroStatistics();
    const Color us = rootPosition.sideToMove;
    rootColor = us;
    timeBudget.init(searchLimits, rootPosition.plyCount + rootPosition.st->pliesSinceNull, run.settings.time);

    RootLine bestLine(NoMove);
    int32_t searchScore = -InfiniteValue;
    Move ponder = NoMove;

    if (rootLines.empty()) {
        // Step 3. No legal move (or none of the allowed ones)
        rootLines.emplace_back(NoMove);
        if ((msgMask & 0x8) || run.uci) {
            // A game that has ended has its winner: without a legal move the
            // side to move has lost, in check or not, unless the captive won
            // it the game.
            const GameEnd end = judgeGameEnd(rootPosition);
            const Value v = end.won() ? (end.winner == us ? MateValue : -MateValue)
                                      : rootPosition.st->checkers ? -MateValue : 0;
            outputLock(std::cout, OutputAcquire)
                << "info depth 0 score " << scoreText(v, -InfiniteValue, InfiniteValue) << std::endl;
            outputLock(std::cout, OutputRelease);
        }
        bestLine = rootLines[0];
    } else if (const Move opening = openingMove(ponder)) {
        // Step 4-5. Book or random opening move, played without a search
        bestLine = RootLine(opening);
        bestLine.line = {opening, ponder, NoMove};
        searchScore = 0;
    } else {
        // Step 6-10. Search
        setDrawScores(us);
        if (run.settings.useSearchLog)
            searchLogHead(us);
        for (const auto& thread : threadPool.threads)
            thread->deepestPly.store(0, std::memory_order_relaxed);
        threadPool.sleepWhileIdle.store(run.settings.sleepingThreads, std::memory_order_relaxed);

        int32_t period = MaxTimerPeriodMs;
        if (usesTimeManagement(searchLimits))
            period = int32_t(std::clamp<int64_t>(
                (int64_t(timeBudget.optimum.load()) + timeBudget.unstableExtra.load()) / 16, MinTimerPeriodMs,
                MaxTimerPeriodMs));
        else if (searchLimits.nodes)
            period = NodeLimitTimerPeriodMs;
        if (threadPool.timer) {
            threadPool.timer->periodMs.store(period, std::memory_order_relaxed);
            threadPool.timer->wake();
        }

        iterative_deepening(searchScore, bestLine);
        if (bestLine.line[0] == NoMove && rootLines[0].line[0] != NoMove)
            bestLine = rootLines[0];

        // From here on the search's last steps and then the command loop
        // rewrite rootPosition: no time check may read it any more.
        if (threadPool.timer)
            threadPool.timer->end_checks();
        threadPool.sleepWhileIdle.store(true, std::memory_order_relaxed);
        if (run.settings.useSearchLog)
            searchLogTail();
    }

    // Step 11. Wait for the front end after a ponder or infinite search.
    waitForStop();

    // Step 12-13. Play the move out: does it end the game? The console and
    // the rules service judge a move's outcome the same way.
    const Move m = bestLine.line[0];
    const bool isMove = fromSquare(m) != toSquare(m);
    GameEnd end;
    // The console's board after the move (or that there is none) waits for
    // the result lines: they go out under one hold of the output lock, as
    // the command loop answers "d", "isready" and the busy answer meanwhile.
    std::string consoleBoard;
    if (!isMove) {
        if (!run.uci)
            consoleBoard = "!Move, game is over\n";
    } else {
        PositionState st;
        CheckContext ci(rootPosition);
        do_move(rootPosition, m, st, moveGivesCheck(rootPosition, m, ci));
        end = judgeGameEnd(rootPosition);
        if (!run.uci) {
            std::ostringstream board;
            board << "\n" << boardText(rootPosition, true) << "\n";
            if (msgMask & 0x20)
                writeStatistics(board);
            consoleBoard = board.str();
        }
        ponder = bestLine.line.size() > 1 ? bestLine.line[1] : NoMove;
        undo_move(rootPosition, m);
        client.setHint(ponder);
        client.recordMove(moveText(m, &rootPosition, false));
    }

    // Step 14. The "bestmove" line, with a ponder move searched for when none is known
    const bool writeBestMove = (msgMask & 0x4) || run.uci;
    if (writeBestMove && ponder == NoMove && end.kind == GameEnd::None && isMove) {
        ponder = searchPonderMove(m);
        client.setHint(ponder);
    }
    // Step 15. Console result lines. Without a move to play the side to
    // move has none, so its opponent is the winner.
    std::ostringstream lines;
    if (!run.uci) {
        const std::string_view side = colorName(isMove ? us : ~us);
        if (end.kind == GameEnd::Draw) {
            lines << "\nGame is a draw..." << end.reason << "\n";
        } else if (end.won()) {
            lines << "\nGame is over, " << colorName(end.winner) << " wins...\n";
        } else if (!isMove) {
            lines << "\nGame is over, " << side << " wins...\n";
        } else {
            lines << "  " << side << " moves " << moveText(m, &rootPosition, true);
            if (msgMask & 0x20)
                lines << " score (" << searchScore << ")\n";
            else
                lines << "\n";
            const int32_t n = (InfiniteValue - bestLine.score) / 2;
            if (bestLine.score >= MateInMaxPlyValue && n >= 1)
                lines << "\n" << colorName(us) << " wins in " << n << " move(s)...\n";
        }
        // Step 16. The game goes on from the new position (a drawn one too:
        // the opponent still has moves).
        if (isMove && !end.won())
            client.rebuildRoot(rootPosition);
    }

    // Step 17. The last lines, then the engine is free. Nothing can hold
    // the search up any more: a command read from now on waits for its end
    // (it is neither refused as busy nor answered inside these lines), and
    // the command loop serves it once the console's board, "bestmove" and
    // the console lines are out.
    searchEnding.store(true);
    outputLock(std::cout, OutputAcquire) << consoleBoard;
    if (writeBestMove)
        std::cout << "bestmove " << moveText(m) << " ponder " << moveText(ponder) << "\n";
    std::cout << lines.str() << std::flush;
    outputLock(std::cout, OutputRelease);
    client.finished();
}

}  // namespace varlok
