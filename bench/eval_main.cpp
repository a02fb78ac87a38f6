// Evaluation speed: evaluations per second over a fixed set of positions,
// the start positions of the five game types and the positions along a
// fixed pseudo-random game from each. Prints the figure and a checksum of
// the values, which must not change unless the evaluation does.
//
// Usage: varlok-eval [SECONDS]   (default 2, shared by the game types; a
// number above 0 and at most an hour)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "bench/arguments.h"
#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"
#include "eval/evaluate.h"
#include "eval/weights.h"

using namespace varlok;

namespace {

constexpr int GamePlies = 80;
constexpr double MaxSeconds = 3600;

int usage() {
    std::fprintf(stderr, "usage: varlok-eval [SECONDS]\n  SECONDS: a number above 0 and at most %.0f (default 2)\n",
                 MaxSeconds);
    return 2;
}

struct Sample {
    int gameType;
    Position pos;
};

// The game type's globals as a game of that type would have them.
void useGameType(int type) {
    setGameType(type);
    Position scratch;
    clear(scratch);
    initSieges(scratch, false);
    setRuleValues(scratch);
    initBasePromotableTypes();
    evalInit(100, 100, 100);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2)
        return usage();
    const std::optional<double> seconds = argc > 1 ? positiveNumberArgument(argv[1], MaxSeconds) : 2.0;
    if (!seconds)
        return usage();

    initBitboards();
    initKeysAndTables();

    // State records of the sample positions must outlive the samples.
    std::deque<PositionState> states;
    std::deque<Sample> samples;
    uint64_t seed = 0x2545f4914f6cdd1dull;
    for (int type = 0; type < GameTypeCount; ++type) {
        useGameType(type);
        Position pos;
        if (!setFen(pos, GameTypeTable[type].setups[0].fen, nullptr))
            return 1;
        for (int ply = 0; ply <= GamePlies; ++ply) {
            samples.push_back({type, pos});
            // A position straight from its text keeps its state in itself.
            Position& copy = samples.back().pos;
            if (pos.st == &pos.initialState)
                copy.st = &copy.initialState;
            LegalMoveList moves(pos);
            if (moves.size() == 0)
                break;
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            states.emplace_back();
            do_move(pos, moves.moves[seed % uint64_t(moves.size())].move, states.back());
        }
    }

    auto table = std::make_unique<MaterialTable>();

    // Each game type is timed with its own rule globals set once; the
    // clock runs only around the evaluations.
    using Clock = std::chrono::steady_clock;
    const double perType = *seconds / GameTypeCount;
    uint64_t evaluations = 0;
    double elapsed = 0;
    int64_t checksum = 0;
    for (int type = 0; type < GameTypeCount; ++type) {
        useGameType(type);
        std::vector<const Position*> positions;
        for (const Sample& s : samples)
            if (s.gameType == type)
                positions.push_back(&s.pos);
        for (const Position* pos : positions)
            checksum += evaluate(*pos, *table);

        const auto start = Clock::now();
        double typeElapsed = 0;
        do {
            for (int i = 0; i < 200; ++i)
                for (const Position* pos : positions)
                    (void)evaluate(*pos, *table);  // an outside call with side effects: never dropped
            evaluations += 200 * positions.size();
            typeElapsed = std::chrono::duration<double>(Clock::now() - start).count();
        } while (typeElapsed < perType);
        elapsed += typeElapsed;
    }

    std::printf("positions: %zu\nevaluations: %llu\nseconds: %.3f\nevaluations per second: %.0f\nchecksum: %lld\n",
                samples.size(), static_cast<unsigned long long>(evaluations), elapsed, evaluations / elapsed,
                static_cast<long long>(checksum));
    return 0;
}
