// Fuzz target for the position-text reader, the front door for outside text.
// The first byte picks the game type; the rest is the text. Every accepted
// text must give a position whose keys and scores equal their from-scratch
// values and whose written form reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"

using namespace varlok;

namespace {

bool consistent(const Position& pos) {
    return pos.st->key == computeKey(pos) && pos.st->materialKey == computeMaterialKey(pos) &&
           pos.st->psqScore == computePsqScore(pos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        initBitboards();
        initKeysAndTables();
        std::cout.rdbuf(nullptr);  // the reader's messages are not the point here
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;

    setGameType(data[0] % 5);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    static Position pos;
    if (!setFen(pos, text, nullptr))
        return 0;
    if (!consistent(pos))
        std::abort();

    const std::string written = toFen(pos);
    static Position again;
    if (!setFen(again, written, nullptr) || toFen(again) != written || !consistent(again))
        std::abort();
    return 0;
}
