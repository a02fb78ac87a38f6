/*
 * Runs the "bench" and "perft" commands. benchCommand reads up to five words with defaults, sets
 * the Hash and Threads options, clears the search table and builds the limits. It then collects
 * positions from the built-in list, the current position or a file. Each position is searched, or
 * perft-counted, in turn, with the node total and speed reported on standard error. A
 * GameTypeScope created before the loop restores the game type, start FEN, siege settings and the
 * user position's rule values when benchCommand returns. perftCommand forwards to benchCommand
 * with the current option values.
 */
#include "interface/bench.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/perft.h"
#include "board/piece.h"
#include "board/values.h"
#include "interface/options.h"
#include "platform/files.h"
#include "platform/output.h"
#include "search/report.h"
#include "search/signals.h"
#include "search/thread.h"
#include "search/tt.h"
#include "interface/search_commands.h"

namespace varlok {

namespace {

// The game type and what set-ups of positions change: the benchmark sets
// each built-in position up under its own game type and puts the user's
// back when it ends.
class GameTypeScope {
public:
    // The game type and start FEN are captured here, and the siege settings by the member
    // initialiser, all before the loop changes them.
    explicit GameTypeScope(Position& userPosition)
        : user_(userPosition),
          gameType_(gameType),
          startFen_(startFen) {}

    // Copying is deleted so the restore in the destructor runs exactly once.
    GameTypeScope(const GameTypeScope&) = delete;
    GameTypeScope& operator=(const GameTypeScope&) = delete;

    // The rule values of the user's position are applied last, after the game type, start FEN and
    // siege settings are back.
    ~GameTypeScope() {
        setGameType(gameType_);
        startFen = startFen_;
        applySiegeSettings(siege_);
        setRuleValues(user_);
    }

private:
    Position& user_;
    int32_t gameType_;
    const char* startFen_;
    SiegeSettings siege_ = SiegeSettings::current();
};

struct BenchText {
    int32_t gameType;  // -1: the current one
    std::string fen;
};

// Once one word is missing the stream has failed, so every later word also takes its default.
std::string nextWordOr(std::istream& words, const char* fallback) {
    std::string word;
    return words >> word ? word : std::string(fallback);
}

// Out-of-range values saturate: 5000000000 becomes 2147483647.
[[nodiscard]] int32_t clampToInt32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Positions from the middle of games of every type, none of them a start
// position, so no opening move replaces the search.
const BenchPosition BenchPositions[BenchPositionCount] = {
    {0, "wwww4/1ksf1a2/1n3a2/aww2AN1/2a2W1A/6WW/2AAFSK1/4WWW1 w 10 1"},
    {0, "1w6/1ksf4/wn1w1a2/2ww2N1/1aa1WW1A/2A3W1/2A1FSK1/4WW2 w 4 1"},
    {0, "3w4/2sf4/1n3a2/6N1/1ka1wW1A/2A5/4FSK1/8 w 0 1"},
    {1, "wfw5/wks1ma2/wn1wa3/aa6/5AA1/4N2W/2AAMSKW/4WWFW w 8 1"},
    {1, "1fw5/1ks1m3/wwwwa3/a1a2A2/1n3A2/5WWW/2AAMSK1/4WWF1 w 0 1"},
    {1, "1f6/1ksw1m2/1w1wa3/a1w5/1n2wA2/2AWS1WW/2AWM1K1/6F1 w 0 1"},
    {1, "8/1ksf1m2/8/an2w3/8/2AWS3/2AM2K1/6F1 w 2 1"},
    {2, "wfw1a3/wksh4/1n1wwa2/a1a5/5A1A/2AHWWNW/5SKW/3A2FW w 12 1"},
    {2, "wf6/1ksh4/3waw2/w1a5/1n3AW1/3HWWN1/2A2SK1/6FW w 0 1"},
    {2, "1f6/1ks5/wa1wha2/8/1n2WAW1/2H1S1N1/2A3K1/6F1 w 7 1"},
    {3, "wfwh4/1kswaa2/1n6/1ww3A1/1aa2WA1/4N1WW/2AAWSK1/4HWF1 w 10 1"},
    {3, "1fwh4/1ks1wa2/wn6/2w2A2/w1a2W2/5WW1/2AAWSK1/4HWF1 w 2 1"},
    {3, "1f6/1ks5/wn6/2wh1W2/w1a5/8/2AAWSK1/4HWF1 w 1 1 D5 Tower { D4 E4 D5 E5  } Breached { D5  } WinSquaresWhite { A4  } WinSquaresBlack { H5  }"},
    {4, "wfw1a3/w1sa1w2/wn6/2ah2A1/2a2A2/4W1NW/2AHAS1W/5WFW w 12 1 -  1  -  1 TowerWhite { H5 H6  } BreachedWhite {  } TowerBlack { A3 A4  } BreachedBlack {  } DropoffSquaresWhite { A1  } DropoffSquaresBlack { H8  }"},
    {4, "1fw1a3/wwsa4/wn1h4/2aw1WA1/4H3/4W1N1/2A1AS1W/5WFW w 2 1 -  1  -  1 TowerWhite { H5 H6  } BreachedWhite {  } TowerBlack { A3 A4  } BreachedBlack {  } DropoffSquaresWhite { A1  } DropoffSquaresBlack { H8  }"},
    {4, "1f2a3/wwsa4/1n6/2shHS2/8/2A1W1N1/w2WAS1W/6F1 w 0 1 -  1  -  1 TowerWhite { H5 H6  } BreachedWhite {  } TowerBlack { A3 A4  } BreachedBlack {  } DropoffSquaresWhite { A1  } DropoffSquaresBlack { H8  }"},
};

void benchCommand(Position& pos, std::istream& words) {
    // Step 1. The five words, each with its default
    const std::string hash = nextWordOr(words, "32");
    const std::string threads = nextWordOr(words, "1");
    const std::string limit = nextWordOr(words, "12");
    const std::string source = nextWordOr(words, "default");
    const std::string limitType = nextWordOr(words, "depth");

    // The limit value's leading whole number (0 for a word without one);
    // one past the range of 64 bits reads as the nearest end of it.
    const int64_t value = std::strtoll(limit.c_str(), nullptr, 10);
    // This is checked before any option changes, so a rejected perft depth leaves Hash, Threads
    // and the table as they were.
    if (limitType == "perft" && (value < 0 || value > MaxPerftPlies)) {
        std::cerr << "Perft depth is out of range (" << limit << ") Valid range[0-" << MaxPerftPlies << "]"
                  << std::endl;
        return;
    }

    // Step 2. Table and pool; both settings stay.
    engineOptions["Hash"] = hash;
    engineOptions["Threads"] = threads;
    // Clearing the table keeps entries from earlier searches from changing the node counts.
    currentTable->clear();

    // Step 3. Limits, each held within its field: the node count takes 64
    // bits, the others 32.
    SearchStart start;
    // The time limit is read in seconds. Pre-clamping to a thousandth of the 64-bit range keeps
    // the multiply from overflowing, so 3000000 becomes 3000000000 ms and then 2147483647. Any
    // type other than time, nodes and mate, including perft, sets the depth.
    if (limitType == "time")
        start.limits.moveTime = clampToInt32(std::clamp<int64_t>(value, INT64_MIN / 1000, INT64_MAX / 1000) * 1000);
    else if (limitType == "nodes")
        start.limits.nodes = value;
    else if (limitType == "mate")
        start.limits.mate = clampToInt32(value);
    else
        start.limits.depth = clampToInt32(value);
    // The settings are read after Hash and Threads have been assigned above.
    start.settings = searchSettingsFromOptions();

    // Step 4. Positions
    std::vector<BenchText> texts;
    if (source == "default") {
        for (const BenchPosition& p : BenchPositions)
            texts.push_back({p.gameType, p.fen});
    } else if (source == "current") {
        // The current position is passed as its FEN under the current game type.
        texts.push_back({-1, toFen(pos)});
    } else {
        std::string whole;
        // The file is read whole, up to MaxBenchFileBytes. Every failure other than being too
        // large gets the plain open message.
        switch (readPlainFile(source, MaxBenchFileBytes, whole)) {
        case PlainFileCheck::Plain:
            break;
        case PlainFileCheck::TooLarge:
            std::cerr << "Unable to open file " << source << ", it is too large for a position file" << std::endl;
            return;
        default:
            std::cerr << "Unable to open file " << source << std::endl;
            return;
        }
        std::istringstream file(whole);
        // Empty lines are skipped, and each other line is taken as a FEN under the current game
        // type.
        for (std::string line; std::getline(file, line);)
            if (!line.empty())
                texts.push_back({-1, line});
    }

    // Step 5-6. Search or count each position
    GameTypeScope scope(pos);
    uint64_t total = 0;
    const int64_t started = nowMs();
    // The first pool thread, or null when the pool is empty, is passed to setFen for every
    // position.
    Thread* const owner = threadPool.threads.empty() ? nullptr : threadPool.threads.front().get();
    for (size_t i = 0; i < texts.size(); ++i) {
        // Built-in positions switch to their own game type and use that type's first setup as the
        // start FEN.
        if (texts[i].gameType >= 0) {
            setGameType(texts[i].gameType);
            startFen = GameTypeTable[texts[i].gameType].setups[0].fen;
        }
        Position benchPos;
        const bool valid = setFen(benchPos, texts[i].fen, owner);
        std::cerr << "\nPosition: " << i + 1 << "/" << texts.size() << std::endl;
        // A FEN that fails still shows in the progress count but adds no nodes.
        if (!valid)
            continue;
        setRuleValues(benchPos);
        if (limitType == "perft") {
            // The depth is counted in full moves, so the perft depth is doubled into plies: depth
            // 3 counts 6 plies.
            const uint64_t count = perft(benchPos, 2 * start.limits.depth);
            std::cerr << "\nPerft " << start.limits.depth << " leaf nodes: " << count << std::endl;
            total += count;
        } else {
            threadPool.start_search(benchPos, start);
            threadPool.wait_search_done();
            // The nodes are read after wait_search_done, once the search of this position has
            // ended.
            total += rootPosition.nodeCount;
        }
    }

    // Step 7. Report
    const int64_t elapsed = nowMs() - started + 1;
    // Elapsed time has 1 added, so a run under a millisecond divides by 1, not 0.
    std::cerr << "\n==========================="
              << "\nTotal time (ms) : " << elapsed << "\nNodes searched  : " << total
              << "\nNodes/second    : " << total * 1000 / uint64_t(elapsed) << std::endl;
}

bool perftCommand(Position& pos, std::istream& words) {
    std::string depth;
    // Without a depth word nothing runs and false is returned.
    if (!(words >> depth))
        return false;
    const std::string hash = engineOptions["Hash"];
    const std::string threads = engineOptions["Threads"];
    // The current Hash and Threads are passed back so benchCommand keeps them, with "current" and
    // "perft" choosing the user's position and counting.
    std::istringstream args(hash + " " + threads + " " + depth + " current perft");
    benchCommand(pos, args);
    return true;
}

}  // namespace varlok
