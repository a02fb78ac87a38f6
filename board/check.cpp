/*
 * Answers attack and check questions for the rules' pieces and formats threats and piece text.
 * singleShields is the one walk behind both discoveryCandidates and pinnedToLeader; they differ
 * only in whose leader is the target and whose pieces are the line pieces. CheckContext combines
 * the pinned set, the discovery set and per-type check squares read from the step and hashed
 * tables. The leader-attack queries start from possibleLeaderAttackers, which drops pieces that
 * can never take a leader. attackersAfterMove then reruns squareAttackers on an occupancy with the
 * mover lifted.
 */
#include "board/check.h"

namespace varlok {

namespace {

// The mount types for the Sword rule are Warrior, Bondsman and Zarn.
[[nodiscard]] bool isMount(Piece pc) {
    const PieceType t = typeOf(pc);
    return t == Warrior || t == Bondsman || t == Zarn;
}

// The walk shared by discovery candidates and pins: the line pieces of
// colour `lines` that could reach k on an empty board, and the pieces of
// colour `shields` that alone stand in their way.
Bitboard singleShields(const Position& pos, Square k, Color lines, Color shields) {
    // With no leader there is nothing to shield, so the result is empty and no table is read with
    // NoSquare.
    if (k == NoSquare)
        return 0;
    const Bitboard* bt = pos.byType;
    const Bitboard own = pos.byColor[shields];
    // Tower squares count as blockers, so a line held by a tower and one own piece has two
    // blockers and yields nothing.
    const Bitboard blocked = occupied(pos) | towerSquares(pos);
    Bitboard result = 0;

    Bitboard walkers = pos.byColor[lines] & ((bt[Warrior] & EmptyBoardMoves[Warrior][k]) |
                                             (bt[Bondsman] & EmptyBoardMoves[Bondsman][k]) |
                                             (bt[Zarn] & EmptyBoardMoves[Zarn][k]));
    while (walkers) {
        const Square s = popLsb(walkers);
        // For a two-square step with leg squares, every own piece on any leg is added, whatever
        // stands on the other legs, and the straight-line test is skipped.
        if (const Bitboard legs = LegSquares[s][k]) {
            result |= legs & own;
            continue;
        }
        // On a straight line the blocker counts only when it is the one blocked square; with two
        // blockers, say an own and an enemy piece, nothing is added.
        const Bitboard between = SquaresBetween[s][k] & blocked;
        if (between && !moreThanOne(between))
            result |= between & own;
    }

    // An Assassin jump has a single middle square; an own piece there is added.
    Bitboard jumpers = pos.byColor[lines] & bt[Assassin] & EmptyBoardMoves[Assassin][k];
    while (jumpers)
        result |= MidSquare[popLsb(jumpers)][k] & own;
    return result;
}

// Enemy pieces of `c`'s opponent that could ever capture a leader of the
// given type: no magicians, and no Swords against a mount unless allowed.
Bitboard possibleLeaderAttackers(const Position& pos, Color c, bool mountLeader) {
    const Bitboard* bt = pos.byType;
    // The three magician types never capture a leader, so they are dropped before any attack
    // lookup.
    Bitboard mask = pos.byColor[~c] & ~(bt[Magician] | bt[Magician1] | bt[Magician2]);
    if (mountLeader && !rules.swordsCaptureMounts)
        mask &= ~(bt[Sword] | bt[Zarn_sword]);
    return mask;
}

Bitboard attackersAfterMove(const Position& pos, Color c, Move m, Square leader, Bitboard mask) {
    Bitboard occ = occupied(pos);
    // Demotions, exchanges and siege exchanges leave the mover in place, so only a relocating move
    // clears its from-square; the mover is never put on its to-square.
    if (moveRelocatesPiece(pos, m))
        occ &= ~SquareMask[fromSquare(m)];
    // The enemy pieces left on the board serve as ride mask, so rides are looked up only when an
    // enemy stands on a distance-3 square of the leader; the result keeps only occupied squares of
    // the allowed types.
    return squareAttackers(pos, leader, occ, pos.byColor[~c] & occ, ~c) & occ & mask;
}

}  // namespace

Bitboard discoveryCandidates(const Position& pos) {
    const Color us = pos.sideToMove;
    // Discovery: our line pieces against their leader, with our own pieces as the shields.
    return singleShields(pos, leaderSquare(pos, ~us), us, us);
}

Bitboard pinnedToLeader(const Position& pos) {
    const Color us = pos.sideToMove;
    // Pins: their line pieces against our leader, with our pieces again as the shields.
    return singleShields(pos, leaderSquare(pos, us), ~us, us);
}

// Every field starts at zero, so a non-royal side keeps no pins. If the enemy is not royal or has
// no leader square, the discovery set and every check-square row stay empty.
CheckContext::CheckContext(const Position& pos) : discoveryCandidates(0), pinned(0), checkSquares{} {
    const Color us = pos.sideToMove;
    const Color them = ~us;
    const bool usRoyal = isSingleLeader(pos, us);
    const bool themRoyal = isSingleLeader(pos, them);

    if (usRoyal)
        pinned = pinnedToLeader(pos);
    if (!themRoyal)
        return;
    discoveryCandidates = varlok::discoveryCandidates(pos);

    const Square k = leaderSquare(pos, them);
    if (k == NoSquare)
        return;
    const Bitboard occ = occupied(pos);
    const Bitboard own = pos.byColor[us];
    // The Sword row is cleared when the enemy leader stands on a mount and the rule forbids it;
    // Zarn_sword below copies that cleared row.
    const bool swordsBlocked = isMount(pos.boardPieces[k]) && !rules.swordsCaptureMounts;

    // Because every attack relation is symmetric, the squares a type reaches from k are the
    // squares from which it attacks k.
    checkSquares[Sword] = swordsBlocked ? 0 : StepTargets[Sword][k];
    checkSquares[Assassin] = assassinAttacks(pos, k, occ);
    checkSquares[Archer] = StepTargets[Archer][k];
    checkSquares[Warrior] = warriorAttacks(pos, k, occ);
    // The rides use the plain occupancy here; the gives-check test widens
    // these entries further when it meets a ride that is not yet in them.
    checkSquares[Bondsman] = checkSquares[Warrior];
    // Example: with the enemy leader on e1 and an own piece on e4, the orthogonal distance-3 row
    // meets our pieces and the ride is added; otherwise the Bondsman keeps only the Warrior set.
    if (own & StepTargets[RowOrthogonal3][k])
        checkSquares[Bondsman] |= orthogonalRide3(k, occ);

    // A leader threatens only a weaker leader (or any leader when the
    // defending side leads with a Bondsman or we are not royal).
    const PieceType themLeader = zarnType(pos, them);
    const PieceType usLeader = zarnType(pos, us);
    // Only the row of our own leader type is filled here; the other leader rows stay zero.
    if (themLeader == Bondsman || !usRoyal || themLeader > usLeader) {
        switch (usLeader) {
        case Zarn:
            checkSquares[Zarn] = checkSquares[Bondsman];
            if (own & StepTargets[RowDiagonal3][k])
                checkSquares[Zarn] |= diagonalRide3(k, occ);
            break;
        case Zarn_archer: checkSquares[Zarn_archer] = checkSquares[Archer]; break;
        case Zarn_sword: checkSquares[Zarn_sword] = checkSquares[Sword]; break;
        default: break;
        }
    }
}

// Unlike squareAttackersBoth, the rides add no tower squares, and they are looked up only when occ
// meets q's distance-3 squares.
Bitboard lineAttackers(const Position& pos, Square q, Bitboard occ) {
    const Bitboard* bt = pos.byType;
    Bitboard attackers = (bt[Assassin] & assassinAttacks(pos, q, occ)) |
                         ((bt[Warrior] | bt[Bondsman] | bt[Zarn]) & warriorAttacks(pos, q, occ));
    if (occ & StepTargets[RowDiagonal3][q])
        attackers |= bt[Zarn] & diagonalRide3(q, occ);
    if (occ & StepTargets[RowOrthogonal3][q])
        attackers |= (bt[Bondsman] | bt[Zarn]) & orthogonalRide3(q, occ);
    return attackers;
}

// The groups are tried in a fixed order, and the first non-empty group is returned whole, so it
// may hold several pieces; an Assassin is returned only when no walker of c attacks q.
Bitboard firstLineAttacker(const Position& pos, Square q, Bitboard occ, Color c, bool raw) {
    const Bitboard* bt = pos.byType;
    const Bitboard mine = pos.byColor[c];
    if (const Bitboard b = mine & (bt[Warrior] | bt[Bondsman] | bt[Zarn]) & warriorAttacks(pos, q, occ, raw))
        return b;
    if (const Bitboard b = mine & bt[Assassin] & assassinAttacks(pos, q, occ, raw))
        return b;
    if (occ & StepTargets[RowOrthogonal3][q])
        if (const Bitboard b = mine & (bt[Bondsman] | bt[Zarn]) & orthogonalRide3(q, occ))
            return b;
    if (occ & StepTargets[RowDiagonal3][q])
        if (const Bitboard b = mine & bt[Zarn] & diagonalRide3(q, occ))
            return b;
    return 0;
}

Bitboard leaderCheckers(const Position& pos, Color c) {
    const PieceType leader = zarnType(pos, c);
    // The mount flag here follows the leader type: it is set for Bondsman and Zarn only.
    return possibleLeaderAttackers(pos, c, leader == Bondsman || leader == Zarn);
}

Bitboard leaderCheckers(const Position& pos, Color c, Move m) {
    const Bitboard mask = leaderCheckers(pos, c);
    const Square leader = leaderSquare(pos, c);
    if (leader == NoSquare)
        return 0;
    return attackersAfterMove(pos, c, m, leader, mask);
}

Bitboard leaderAttackedAfter(const Position& pos, Color c, Move m, Square leader) {
    if (leader == NoSquare)
        return 0;
    // Here mount status is read from the piece on the given square, so a Warrior there counts as a
    // mount too.
    const Bitboard mask = possibleLeaderAttackers(pos, c, isMount(pos.boardPieces[leader]));
    return attackersAfterMove(pos, c, m, leader, mask);
}

Bitboard pieceAttacks(const Position& pos, Piece pc, Square q, Bitboard occ, bool maskFlag) {
    switch (typeOf(pc)) {
    case Assassin: return assassinAttacks(pos, q, occ);
    case Warrior: return warriorAttacks(pos, q, occ);
    case Bondsman: return bondsmanAttacks(pos, q, occ, maskFlag);
    case Zarn: return zarnAttacks(pos, q, occ, maskFlag);
    case Magician:
    case Magician2: {
        const Bitboard* bt = pos.byType;
        const Bitboard towers = towerSquares(pos);
        // Demotion victims are enemy pieces other than Swords, Magician1 and Zarn_sword. The occ
        // argument is not read in this case: both branches use the position's own occupancy.
        const Bitboard victims = pos.byColor[~colorOf(pc)] & ~(bt[Sword] | bt[Magician1] | bt[Zarn_sword]);
        const Bitboard empty = ~(occupied(pos) | towers);
        const Bitboard steps = typeOf(pc) == Magician ? StepTargets[RowOrthogonal1][q]
                                                      : warriorAttacks(pos, q, occupied(pos));
        // The targets are the step row where it meets towers or victims, plus the stepping set
        // onto squares that are neither occupied nor towers.
        return (StepTargets[pc][q] & (towers | victims)) | (steps & empty);
    }
    // Magician1 and the step pieces read their own step row, indexed by piece code.
    default: return StepTargets[pc][q];
    }
}

Bitboard pieceAttacksForCheck(const Position& pos, Piece pc, Square q, Bitboard occ) {
    switch (typeOf(pc)) {
    case Bondsman: return bondsmanAttacksOnOccupancy(pos, q, occ);
    case Zarn: return zarnAttacksOnOccupancy(pos, q, occ);
    case Magician:
    case Magician2: {
        const Bitboard* bt = pos.byType;
        // Unlike pieceAttacks, this uses the given occ, and tower squares are not demotion
        // targets.
        const Bitboard victims = pos.byColor[~colorOf(pc)] & ~(bt[Sword] | bt[Magician1] | bt[Zarn_sword]);
        const Bitboard empty = ~(occ | towerSquares(pos));
        const Bitboard steps =
            typeOf(pc) == Magician ? StepTargets[RowOrthogonal1][q] : warriorAttacks(pos, q, occ);
        return (StepTargets[pc][q] & victims) | (steps & empty);
    }
    default: return pieceAttacks(pos, pc, q, occ, false);
    }
}

Bitboard magicianReach(const Position& pos, Piece pc, Square q) {
    const Bitboard enemies = pos.byColor[~colorOf(pc)];
    switch (typeOf(pc)) {
    // These are squares holding no enemy, whether empty or own.
    case Magician: return StepTargets[RowOrthogonal1][q] & ~enemies;
    case Magician2: return warriorAttacks(pos, q, occupied(pos)) & ~enemies;
    default: return 0;
    }
}

bool demotedPieceAttacksLeader(const Position& pos, PieceType t, Square q, Square k) {
    if (t == Magician1 || t == Magician || t == Magician2)
        return false;
    if ((t == Sword || t == Zarn_sword) && isMount(pos.boardPieces[k]) && !rules.swordsCaptureMounts)
        return false;
    // By symmetry, the demoted piece attacks k from q when its move set from k holds q; a White
    // piece serves because the step rows are colour-independent.
    return (pieceAttacks(pos, makePiece(WHITE, t), k, occupied(pos), true) & SquareMask[q]) != 0;
}

Bitboard twoStepSquares(const Position& pos, Square q) { return twoStepSquares(pos, q, occupied(pos)); }

Bitboard twoStepSquares(const Position&, Square q, Bitboard occ) {
    Bitboard result = 0;
    // Example: q = e4 gives e2, e6, c4 and g4; e6 is kept only when e5 is not in occ.
    for (Bitboard jumps = StepTargets[RowOrthogonal2][q]; jumps;) {
        const Square to = popLsb(jumps);
        if (!(MidSquare[q][to] & occ))
            result |= SquareMask[to];
    }
    return result;
}

Bitboard lineBetween(Square a, Square b, int& code) {
    // Legs are read from b to a and the plain line from a to b; when neither exists, the result is
    // empty and code is -2.
    if (const Bitboard legs = LegSquares[b][a]) {
        code = LegCount[b][a];
        return legs;
    }
    code = -2;
    return SquaresBetween[a][b];
}

bool moveRelocatesPiece(const Position& pos, Move m) {
    const MoveType type = moveType(m);
    if (type == DEMOTION || type == EXCHANGE)
        return false;
    // A siege exchange hands the captive to an own piece; the mover stays.
    if (captiveAction(m) == Transfer && (rescueGeneral || rescueZarn) && rules.siegeExchanges &&
        (pos.byColor[pos.sideToMove] & SquareMask[toSquare(m)]))
        return false;
    return true;
}

bool leaderEntersTower(const Position& pos, Move m) {
    const Color us = pos.sideToMove;
    // Only a royal leader counts, and the mover must stand on the leader square.
    return fromSquare(m) == leaderSquare(pos, us) && isSingleLeader(pos, us) && isTowerSquare(pos, toSquare(m));
}

std::string threatsText(const Position& pos, Bitboard threats) {
    if (!threats)
        return {};
    std::string text = "[ ";
    while (threats) {
        text += squareText(popLsb(threats));
        text += ' ';
    }
    text += "] threatens [ ";
    const Square leader = leaderSquare(pos, pos.sideToMove);
    // "-" is printed when the side to move has no leader square.
    text += leader == NoSquare ? std::string("-") : squareText(leader);
    text += " ]";
    return text;
}

std::string pieceDisplayText(const Position& pos, Move m) {
    const Piece pc = pos.boardPieces[fromSquare(m)];
    // Three characters are looked up by piece code in the glyph tables.
    return std::string{textAt(PieceDisplayPrefixes, pc), textAt(PieceDisplayLetters, pc),
                       textAt(PieceDisplaySuffixes, pc)};
}

}  // namespace varlok
