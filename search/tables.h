// The small pieces around the search: the late-move reduction, futility
// margin and move-count tables (filled once by init_search_tables at
// start-up), the root lines, the skill level's hand-over of its weakened
// move, and the search-log stream.
//
// reductionTable[kind][depth / 2][move number] is in half plies, kind 0 for
// non-PV and 1 for PV nodes; row 0 and column 0 are 0. futilityMarginTable
// [depth][move number] is in Value units; row 0 is never read, because
// futility_margin_at raises depths below 1 to 1 and answers 60002 (no
// futility) from depth 14 on. futilityMoveLimit[depth] is the move count from
// which a quiet move may be pruned.
//
// rootLines holds one RootLine per legal root move; each line starts with
// its root move and always ends with a 0 entry.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "board/types.h"
#include "platform/files.h"

namespace varlok {

extern int8_t reductionTable[2][64][64];
extern int32_t futilityMarginTable[16][64];
extern int32_t futilityMoveLimit[32];

void init_search_tables();

// The futility margin of a predicted depth and move number.
[[nodiscard]] Value futility_margin_at(Depth d, int32_t moveNumber);

// Moves of a principal line at most (before its closing 0).
constexpr size_t MaxLineLength = 100;

struct RootLine {
    explicit RootLine(Move m) : line{m, NoMove} {}

    int32_t score = -InfiniteValue;          // latest search of the move; -30001 after a fail low
    int32_t previousScore = -InfiniteValue;  // its score in the previous iteration
    std::vector<Move> line;                  // principal line, root move first, ended by 0
};

extern std::vector<RootLine> rootLines;
extern uint32_t lineCount;         // principal lines searched per iteration
extern uint32_t currentLineIndex;  // the line being searched

// The skill level of one search. Below level 20 its destructor, run when
// iterative deepening ends, moves the picked weaker move's line to the
// front of rootLines so that it is the move played.
struct SkillLevel {
    SkillLevel(int32_t level) : level(level) {}
    SkillLevel(const SkillLevel&) = delete;
    SkillLevel& operator=(const SkillLevel&) = delete;
    ~SkillLevel();

    // Picks the weakened move among the first lineCount root lines and
    // stores it in best.
    Move pick_weakened_move();

    int32_t level;
    Move best = NoMove;
};

// The search-log stream: its text is appended to the file in one piece at
// its end, and only to a regular file (a pipe named by mistake would hold
// the search thread); with no such file the log is simply not written.
// The destructor is defined in one source file, so the class's vtable is
// made there alone: mingw-w64's link-time optimisation refuses the two
// copies that two files writing the log would otherwise each make.
class Log : public std::ostringstream {
public:
    explicit Log(const std::string& fileName) : fileName_(fileName) {}
    ~Log() override;

private:
    std::string fileName_;
};

}  // namespace varlok
