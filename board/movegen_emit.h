// Pieces shared by the move generators (movegen.cpp) and the quiet-check
// generator (quietchecks.cpp): how move words are written into a list.
// Internal to the board library.
#pragma once

#include <cstddef>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/movewords.h"
#include "board/piece.h"
#include "board/types.h"

namespace varlok::movegen_detail {

// The rescue rules are chosen once per call: the common game types pay for
// none of their tests.
enum class Siege { None, General, TwoCaptives };

constexpr Bitboard bit(Square s) { return Bitboard(1) << s; }
constexpr bool isMagicianType(PieceType t) { return t == Magician || t == Magician1 || t == Magician2; }

// Keeps the lowest `room` squares of a set when the list is nearly full.
inline Bitboard fitToRoom(Bitboard b, const ScoredMove* list, const ScoredMove* limit) {
    const ptrdiff_t room = limit - list;
    if (room >= 64) [[likely]]
        return b;
    if (room <= 0)
        return 0;
    Bitboard kept = 0;
    for (ptrdiff_t i = 0; i < room && b; ++i)
        kept |= bit(popLsb(b));
    return kept;
}

// The step set of a Zarn-form leader: a Zarn moves by its own rule, a
// Zarn_archer like an Archer, a Zarn_sword like a Sword.
inline Bitboard leaderSteps(const Position& pos, PieceType lt, Square from, Bitboard notOwn) {
    return lt == Zarn          ? zarnAttacks(pos, from, notOwn, true)
           : lt == Zarn_archer ? StepTargets[Archer][from]
                               : StepTargets[Sword][from];
}

// One word per target, ascending. Without sieges the word is the plain
// move of its type; with them the captive action comes from the position.
template <Siege R, MoveType T>
inline ScoredMove* emit(const Position& pos, ScoredMove* list, const ScoredMove* limit, Bitboard targets,
                        Square from) {
    targets = fitToRoom(targets, list, limit);
    if constexpr (R == Siege::None) {
        const Move base = moveWord(from, 0, NoCaptiveAction, T);
        while (targets)
            (list++)->move = base | Move(popLsb(targets));
    } else {
        while (targets) {
            const Square to = popLsb(targets);
            if constexpr (T == NORMAL)
                (list++)->move = makeNormalMove(pos, from, to);
            else if constexpr (T == PROMOTION)
                (list++)->move = makePromotion(pos, from, to);
            else if constexpr (T == DEMOTION)
                (list++)->move = makeDemotion(pos, from, to);
            else
                (list++)->move = makeExchange(pos, from, to);
        }
    }
    return list;
}

}  // namespace varlok::movegen_detail
