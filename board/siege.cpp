/*
 * Scores the two rescue game types and tells whether the siege-1 captive is about to reach, or has
 * reached, a win square. computeSiegeScore chooses by the game-type flags: scoreSiege1 once from
 * White's side, or scoreSiege2 once per colour, with the two plain values summed and copied into
 * both Score halves. Each scorer adds a carrier's value, distance and arrival terms signed by the
 * carrier's colour, plus tower and magician terms, and can print them. The predicates read
 * captiveWinSquares, so a square on both colours' lists goes to White.
 */
#include "board/siege.h"

#include <iostream>

#include "board/bitboard.h"
#include "board/check.h"
#include "board/display.h"
#include "board/movewords.h"
#include "board/piece.h"

namespace varlok {

namespace {

constexpr int ImminentWinBonus = 100;
constexpr int ImminentDropoffBonus = 100;
constexpr int EnemyKilledBonus = 150;
constexpr int TowerBonus = 120;

// Multiplying by 0x10001 puts v in both 16-bit halves. For v = -1 the word is 0xFFFEFFFF; egValue
// reads -1 from it, and so does mgValue after its borrow correction.
[[nodiscard]] Score bothHalves(int v) { return Score(uint32_t(v) * 0x10001u); }

[[nodiscard]] int captiveValueBonus(PieceType carrierType) { return CaptiveValue[carrierType] + 100; }

[[nodiscard]] int captivePositionBonus(Square q, Color c) {
    // Only the colour's lowest win square is measured, not the nearest one: a distance of 3 gives
    // (7 - 3) * 25 = 100, and a distance of 0 gives 175.
    return (7 - SquareDistance[q][lowestWinSquare[c]]) * 25;
}

[[nodiscard]] int captiveAsSwordPenalty() { return rules.siegeExchanges ? 120 : 360; }

// A Sword-like carrier keeps its square colour; if none of the target squares
// has that colour it can never arrive.
[[nodiscard]] bool stuckOnSquareColor(PieceType carrierType, Square q, Bitboard targets) {
    if (carrierType != Sword && carrierType != Zarn_sword)
        return false;
    const Bitboard sameColor = (DarkSquares & SquareMask[q]) ? DarkSquares : LightSquares;
    return (targets & sameColor) == 0;
}

[[nodiscard]] bool isMagicianType(PieceType t) { return t == Magician || t == Magician1 || t == Magician2; }

[[nodiscard]] bool hasMagician(const Position& pos, Color c) {
    return pos.Piececount[c][Magician] + pos.Piececount[c][Magician2] + pos.Piececount[c][Magician1] > 0;
}

// A colour's towers are untouched: nothing breached, the captive alive and
// inside, and the tower set as it started.
[[nodiscard]] bool towersIntact(const Position& pos, Color c) {
    // A tower set that differs from the starting towerWhite or towerBlack set is not intact, even
    // with nothing breached.
    return pos.siege2Breached[c] == 0 && pos.siege2CaptiveAlive[c] && !pos.siege2CaptiveReleased[c] &&
           pos.siege2Towers[c] == (c == WHITE ? towerWhite : towerBlack);
}

}  // namespace

Score computeSiegeScore(const Position& pos) {
    if (rescueGeneral)
        return scoreSiege1(pos, siege1CaptivePiece(pos), WHITE, false);
    if (rescueZarn)
        return bothHalves(scoreSiege2(pos, siege2CaptivePiece(pos, WHITE), WHITE, false) +
                          scoreSiege2(pos, siege2CaptivePiece(pos, BLACK), BLACK, false));
    return 0;
}

Score scoreSiege1(const Position& pos, Piece carrier, Color, bool trace) {
    const Square q = pos.siege1CaptiveSquare;
    int value = 0, position = 0, imminent = 0, penalty = 0;
    if (carrier != NoPiece) {
        const Color cc = colorOf(carrier);
        const PieceType t = typeOf(carrier);
        value = captiveValueBonus(t);
        position = captivePositionBonus(q, cc);
        Color carrierColor = cc;
        // The check reads the piece on the captive square, not the carrier argument. Because of
        // the else, a carrier that can arrive next move never also gets the square-colour penalty.
        if (siege1ImminentWin(pos, carrierColor))
            imminent = ImminentWinBonus;
        else if (stuckOnSquareColor(t, q, winSquares[cc]))
            penalty = captiveAsSwordPenalty();
    }
    // Towers in Black's half count for White and towers in White's half for Black: two in Black's
    // half and one in White's give 120 * (2 - 1) = 120. The carrier's colour never flips this
    // term.
    const int towerBonus =
        TowerBonus * (popCount(pos.siege1Towers & OwnHalf[BLACK]) - popCount(pos.siege1Towers & OwnHalf[WHITE]));
    const int carried = value + position + imminent - penalty;
    // The carried terms belong to the carrier's side, so a Black carrier makes them negative from
    // White's point of view.
    const int sign = carrier != NoPiece && colorOf(carrier) == BLACK ? -1 : 1;
    const int final = towerBonus + sign * carried;

    if (trace)
        std::cout << "scoreSiege1:captivePositionBonus=" << sign * position << ", captiveValueBonus=" << sign * value
                  << ", captiveImminentWinBonus=" << sign * imminent << ", captiveAsSwordPenalty=" << sign * penalty
                  << ", towerBonus=" << towerBonus << ", final=" << final << "\n";
    return bothHalves(final);
}

bool siege1ImminentWin(const Position& pos, Color& carrierColor) {
    const Square q = pos.siege1CaptiveSquare;
    if (q == NoSquare || pos.boardPieces[q] == NoPiece)
        return false;
    const Piece carrier = pos.boardPieces[q];
    const Color cc = colorOf(carrier);
    const PieceType t = typeOf(carrier);
    carrierColor = cc;

    const Bitboard wins = captiveWinSquares(cc);
    // If these types cannot reach any win square even on an empty board, the answer is false
    // without building attacks on the real board.
    if ((t == Warrior || t == Bondsman || t == Zarn) && !(EmptyBoardMoves[t][q] & wins))
        return false;
    const Bitboard occ = occupied(pos);
    Bitboard targets = wins & ~pos.byColor[cc] & pieceAttacks(pos, carrier, q, occ, true);
    if (!targets)
        return false;

    // A royal leader may only step where no enemy can take it.
    if (isSingleLeader(pos, cc) && q == leaderSquare(pos, cc)) {
        const Bitboard enemies = leaderCheckers(pos, cc);
        while (targets) {
            const Square s = popLsb(targets);
            if (!(squareAttackersBoth(pos, s, occ, pos.byColor[~cc] | SquareMask[s]) & enemies))
                return true;
        }
        return false;
    }
    if (!isMagicianType(t))
        return true;
    // A magician acting on an enemy piece demotes it and stays where it is.
    while (targets)
        if (!isDemotion(pos, q, popLsb(targets)))
            return true;
    return false;
}

int scoreSiege2(const Position& pos, Piece carrier, Color c, bool trace) {
    const Square q = pos.siege2CaptiveSquare[c];
    int value = 0, position = 0, imminent = 0, penalty = 0, killed = 0;
    if (carrier != NoPiece) {
        const Color cc = colorOf(carrier);
        const PieceType t = typeOf(carrier);
        value = captiveValueBonus(t);
        // Position, dropoff and square-colour terms apply only to a carrier of the captive's own
        // colour. An enemy carrier gets only the value and killed bonuses.
        if (cc == c) {
            position = captivePositionBonus(q, c);
            // Unlike siege 1, this bonus is given when the captive already stands on one of the
            // colour's win squares.
            if (winSquares[c] & SquareMask[q])
                imminent = ImminentDropoffBonus;
            if (stuckOnSquareColor(t, q, winSquares[c]))
                penalty = captiveAsSwordPenalty();
        }
        if (!pos.siege2CaptiveAlive[~c] && !pos.siege2CaptiveReleased[~c])
            killed = EnemyKilledBonus;
    }

    int magicianBonus = 0;
    // Magician terms apply only while some towers are intact. There is no bonus if the opponent's
    // towers are intact and it has no magician. Otherwise the best magician type owned sets it, so
    // Magician2 gives 250 even alongside a Magician. Own intact towers with no magician cost 50.
    if (towersIntact(pos, WHITE) || towersIntact(pos, BLACK)) {
        if (!(towersIntact(pos, ~c) && !hasMagician(pos, ~c)))
            magicianBonus = pos.Piececount[c][Magician2] ? 250
                            : pos.Piececount[c][Magician] ? 125
                            : pos.Piececount[c][Magician1] ? 50
                                                           : 0;
        if (towersIntact(pos, c) && !hasMagician(pos, c))
            magicianBonus -= 50;
    }

    const int towerBonus =
        pos.siege2CaptiveAlive[c] && !pos.siege2CaptiveReleased[c] && pos.siege2Breached[c] ? TowerBonus : 0;

    const int colorSign = c == WHITE ? 1 : -1;
    const int carrierSign = carrier != NoPiece && colorOf(carrier) == BLACK ? -1 : 1;
    // With a carrier, the tower bonus is signed by the carrier's colour; without one, it is signed
    // by c. The magician term is always signed by c.
    int final = carrier != NoPiece
                    ? carrierSign * (towerBonus + value + killed + imminent + position - penalty)
                    : colorSign * towerBonus;
    final += colorSign * magicianBonus;

    if (trace)
        std::cout << "scoreSiege2(" << colorName(c) << "):"
                  << "magicianBonus=" << colorSign * magicianBonus
                  << ", captivePositionBonus=" << carrierSign * position
                  << ", captiveValueBonus=" << carrierSign * value
                  << ", captiveImminentDropoffBonus=" << carrierSign * imminent
                  << ", captiveEnemyKilledBonus=" << carrierSign * killed
                  << ", captiveAsSwordPenalty=" << carrierSign * penalty
                  << ", towerBonus=" << colorSign * towerBonus << ", final=" << final << "\n";
    return final;
}

bool isSiege1WinningMove(const Position& pos, Move m) {
    // A carrier that walks into a tower takes the captive off the board.
    const Square to = toSquare(m);
    // A transfer into a tower is excluded. Reading captiveWinSquares for the side to move gives a
    // square on both lists to White.
    return rescueGeneral && captiveAction(m) == Transfer && moveType(m) != DEMOTION &&
           !(pos.siege1Towers & SquareMask[to]) && (captiveWinSquares(pos.sideToMove) & SquareMask[to]);
}

bool leaderMissing(const Position& pos) {
    return leaderSquare(pos, WHITE) == NoSquare || leaderSquare(pos, BLACK) == NoSquare;
}

bool captiveRescued(const Position& pos, Color& winner) {
    if (!rescueGeneral)
        return false;
    const Square cs = pos.siege1CaptiveSquare;
    if (cs == NoSquare || pos.boardPieces[cs] == NoPiece)
        return false;
    // captiveWinSquares(BLACK) already leaves out White's squares, so the loop order cannot hand a
    // shared square to Black. winner is left untouched when the result is false.
    for (const Color c : {WHITE, BLACK})
        if (captiveWinSquares(c) & SquareMask[cs]) {
            winner = c;
            return true;
        }
    return false;
}

}  // namespace varlok
