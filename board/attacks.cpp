#include "board/attacks.h"

#include <iostream>

#include "board/check.h"
#include "board/diagnostics.h"
#include "board/display.h"

namespace varlok {

// The tables leave no key without its entry, so reaching these means they
// were damaged; report it and answer with the set built square by square.

Bitboard warriorEntryMissing(const Position& pos, Square s, Bitboard occupied, Bitboard key) {
    reportDiagnostic([&] {
        std::cout << boardText(pos, false) << "\n"
                  << "? ABW: no wbb\n";
        printBitboard("occ=\n", occupied);
        printBitboard("_occ=\n", key);
    });
    return warriorAttacksSlow(s, occupied);
}

Bitboard assassinEntryMissing(const Position& pos, Square s, Bitboard occupied, Bitboard key) {
    reportDiagnostic([&] {
        std::cout << boardText(pos, false) << "\n"
                  << "? ABA: no wbb\n";
        printBitboard("occ=\n", occupied);
        printBitboard("_occ=\n", key);
    });
    return twoStepSquares(pos, s, occupied) | StepTargets[Assassin][s];
}

}  // namespace varlok
