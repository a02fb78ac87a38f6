#include "eval/weights.h"

#include "board/piece.h"

namespace varlok {

std::atomic<Score> MobilityWeight{InternalMobilityWeight};
std::atomic<Score> SpaceWeight{InternalSpaceWeight};
std::atomic<int32_t> threatTableIndex{0};

void evalInit(int mobilityMiddleGame, int mobilityEndgame, int space) {
    threatTableIndex.store(rules.swordsCaptureMounts != 0 ? 1 : 0, std::memory_order_relaxed);

    // Option percentages in 256ths, each step truncated toward zero. The
    // products are formed in 64 bits so no option value can overflow them.
    const int64_t m = int64_t(mobilityMiddleGame) * 256 / 100;
    const int64_t e = int64_t(mobilityEndgame) * 256 / 100;
    const int64_t s = int64_t(space) * 256 / 100;
    MobilityWeight.store(makeScore(int(mgValue(InternalMobilityWeight) * m / 256),
                                   int(egValue(InternalMobilityWeight) * e / 256)),
                         std::memory_order_relaxed);
    SpaceWeight.store(makeScore(int(mgValue(InternalSpaceWeight) * s / 256), 0), std::memory_order_relaxed);
}

}  // namespace varlok
