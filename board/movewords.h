// Move words and move classes.
//
// A Move keeps 16 significant bits in a 32-bit word (types.h): to-square
// 0-5, from-square 6-11, captive action 12-13 (Dropoff, Pickup, Transfer),
// move type 14-15 (NORMAL, PROMOTION, DEMOTION, EXCHANGE). The constructors
// below add the captive action that the rescue game types give a pair of
// squares; the classifiers decide which pairs promote, demote or exchange,
// and the result functions give the piece types those moves produce.
//
// Everything here is a pure, loop-free function of one Position and the rule
// settings: the generators call the constructors once per move, move making
// and scoring call the classifiers once per move.
#pragma once

#include "board/piece.h"
#include "board/position.h"
#include "board/types.h"

namespace varlok {

// Captive predicates of the rescue game types.

// "rescuegeneral": a tower is breached and nobody has picked the captive up yet.
[[nodiscard]] bool siege1InitialPickupPending(const Position& pos);
// "rescuezarn": the colour's towers are breached and its live captive is still inside.
[[nodiscard]] bool siege2InitialPickupPending(const Position& pos, Color c);
// "rescuezarn": the colour's live captive stands on the square, one of its dropoff squares.
[[nodiscard]] bool siege2CaptiveOnDropoff(const Position& pos, Color c, Square s);
// "rescuezarn": what a Dropoff from `from` onto `to` does, the one answer
// the move maker, the legality test and the evasion generator share. The
// captive dropped is the live one standing on `from`, one of its dropoff
// squares (White's first). It comes back as a Zarn on `from` when its
// colour has no Zarn form once the move has taken its target and a carrier
// that walks into a tower has left the board; otherwise it is gone.
struct DropoffOutcome {
    int captive = -1;       // the colour of the captive dropped; -1: none stands there to drop
    bool zarnBack = false;  // that captive comes back as a Zarn on `from`
};
[[nodiscard]] DropoffOutcome dropoffOutcome(const Position& pos, Square from, Square to);
// The dropoff m brings its captive back as a Zarn on the from-square;
// released receives that colour.
[[nodiscard]] bool dropoffReleasesZarn(const Position& pos, Move m, Color& released);
// "rescuezarn" with Bondsmen leading: the square of the side to move's own
// live captive on one of its dropoff squares, under one of its pieces,
// while that side has Bondsmen and no Zarn form. Every dropoff from it
// brings the captive back as a Zarn, so the side is then led by two pieces
// and the move needs no leader of it safe. NoSquare when there is none.
[[nodiscard]] Square ownZarnDropoffSquare(const Position& pos);

// Constructors: the word of their type with its captive action. They trust the
// caller that the squares form a move of that type.
[[nodiscard]] Move makeNormalMove(const Position& pos, Square from, Square to);
[[nodiscard]] Move makePromotion(const Position& pos, Square from, Square to);
[[nodiscard]] Move makeDemotion(const Position& pos, Square from, Square to);
[[nodiscard]] Move makeExchange(const Position& pos, Square from, Square to);

// Classification of a pair of squares.
[[nodiscard]] bool isPromotion(const Position& pos, Square from, Square to);
[[nodiscard]] bool isBasePromotion(Color c, PieceType pt, Square to, bool occupied);
// The capture alone promotes the mover (rule capturePromotions), wherever
// it lands.
[[nodiscard]] bool isCapturePromotion(const Position& pos, Square from, Square to);
[[nodiscard]] bool isDemotion(const Position& pos, Square from, Square to);
[[nodiscard]] bool isExchange(const Position& pos, Square from, Square to);

// Resulting types. promotype and exchangeType are asked only for pairs the
// classifiers accepted; any other pair writes an internal-error line and
// leaves the pieces as they are (the mover's own type, the partner's own type).
[[nodiscard]] PieceType promotype(Piece mover, Square to, Piece captured);
[[nodiscard]] PieceType demotionType(const Position& pos, Piece demoted);  // 0: the piece is removed
PieceType exchangeType(Piece fromPiece, Piece toPiece, PieceType& newFromType);

// A Transfer in a rescue game type (rule siegeExchanges on, not an exchange)
// whose to-square holds a piece of the side to move: the captive is handed
// to that piece and the mover stays.
[[nodiscard]] bool isSiegeExchange(const Position& pos, Move m);

// State of the "rescuegeneral" captive: 0 in intact towers, 1 in breached
// towers or on an unbreached tower square, 2 carried by a piece.
[[nodiscard]] int siege1State(const Position& pos);

}  // namespace varlok
