#include "search/tables.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "board/bitboard.h"
#include "board/values.h"

namespace varlok {

int8_t reductionTable[2][64][64];
int32_t futilityMarginTable[16][64];
int32_t futilityMoveLimit[32];

std::vector<RootLine> rootLines;
uint32_t lineCount = 0;
uint32_t currentLineIndex = 0;

void init_search_tables() {
    // Late-move reductions grow with the logarithms of depth and move number;
    // PV nodes reduce less.
    for (int h = 1; h < 64; ++h)
        for (int m = 1; m < 64; ++m) {
            const double l = std::log(double(h)) * std::log(double(m));
            const double pv = l / 3.0;
            const double nonPv = l / 2.25 + 0.33;
            reductionTable[1][h][m] = int8_t(pv >= 1.0 ? std::floor(2 * pv) : 0);
            reductionTable[0][h][m] = int8_t(nonPv >= 1.0 ? std::floor(2 * nonPv) : 0);
        }

    // Futility margins: a base by depth, shrinking with the move number.
    for (int d = 1; d < 16; ++d) {
        const int squared = d * d;
        const int base = int(std::log(squared * 0.5) / std::log(2.0) + 1.001) * 112 + 45;
        for (int m = 0; m < 64; ++m)
            futilityMarginTable[d][m] = base - 8 * m;
    }

    for (int d = 0; d < 32; ++d)
        futilityMoveLimit[d] = int(std::pow(double(d), 2.0) * 0.25 + 3.001);
}

Value futility_margin_at(Depth d, int32_t moveNumber) {
    if (d >= 14)
        return 2 * InfiniteValue;
    return futilityMarginTable[std::max(d, 1)][std::clamp(moveNumber, 0, 63)];
}

Move SkillLevel::pick_weakened_move() {
    static SmallFastRandom random(73);

    best = NoMove;
    const uint32_t count = std::min<uint32_t>(lineCount, uint32_t(rootLines.size()));
    if (count == 0)
        return best;

    // A clock-dependent number of draws makes the choice differ from game to game.
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    for (int64_t i = ms % 50; i > 0; --i)
        (void)random.rand64();

    // Each line's score is raised by a random part and by its distance from
    // the best; the lower the level, the larger both parts.
    const int32_t s0 = rootLines[0].score;
    const int32_t variance = std::min(s0 - rootLines[count - 1].score, SwordValueMg);
    const int32_t weakness = (60 - level) * 2;
    int32_t max = -InfiniteValue;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t s = rootLines[i].score;
        if (i > 0 && rootLines[i - 1].score > s + 2 * SwordValueMg)
            break;
        const uint32_t r = uint32_t(random.rand64());
        const uint32_t sum = (r % uint32_t(weakness)) * uint32_t(variance) + uint32_t(s0 - s) * uint32_t(weakness);
        const int32_t candidate = s + int32_t(sum >> 7);
        if (candidate > max) {
            max = candidate;
            best = rootLines[i].line[0];
        }
    }
    return best;
}

SkillLevel::~SkillLevel() {
    if (level >= 20)
        return;
    const Move m = best ? best : pick_weakened_move();
    for (RootLine& rl : rootLines)
        if (rl.line[0] == m) {
            std::swap(rl, rootLines[0]);
            return;
        }
}

Log::~Log() { (void)appendToPlainFile(fileName_, str()); }

}  // namespace varlok
