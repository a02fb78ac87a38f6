// Slow reference legal-move generator for the tests.
//
// Built square by square from the movement and capture rules, without the
// engine's generators, attack tables or legality tests: every candidate move
// of every own piece is made with do_move, and it is legal when afterwards a
// side with a single leader does not have that leader attacked (found by
// walking the enemy pieces one by one). The move words take their captive
// flags from the move-word constructors.
//
// It follows the generation rules the engine keeps beyond the bare movement
// rules: only the leading Zarn form moves, no exchange is made while in
// check, and in check a piece other than the leader makes no base promotion
// (it steps onto the base square as a normal move).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/values.h"
#include "board/movewords.h"
#include "board/piece.h"
#include "board/position.h"
#include "game_setup.h"
#include "slow_moves.h"

namespace varlok::testref {

// One game type set up as the command loop does it, with the type's first
// start position as the start text; then the position from the text (that
// start position when empty). False when the text is rejected.
inline bool setUpGame(Position& pos, int type, const std::string& text = "") {
    startFen = GameTypeTable[type].setups[0].fen;
    return testing::setUpGame(pos, type, text.empty() ? std::string(startFen) : text);
}

inline Bitboard unbreachedTowers(const Position& pos) {
    if (rescueGeneral)
        return pos.siege1Towers;
    if (rescueZarn)
        return pos.siege2Towers[WHITE] | pos.siege2Towers[BLACK];
    return 0;
}

inline bool isBlocked(Bitboard blocked, int f, int r) { return (blocked & bit(f, r)) != 0; }

// The demotion reach of a magician type under the rule settings.
inline bool slowMagicianReach(PieceType t, Square s, Square k) {
    const int adf = absDiff(s % 8, k % 8), adr = absDiff(s / 8, k / 8);
    const int d = adf > adr ? adf : adr;
    if (t == Magician1)
        return adf + adr == 1;
    const int setting = t == Magician ? rules.magicianExtendedDemotionSqs : rules.powerMagicianExtendedDemotionSqs;
    const int far = 2 + (setting == 1 || setting == 2 ? setting : 0);
    if (adf == 0 || adr == 0)
        return d >= 1 && d <= far;
    if (adf == adr)
        return d >= 2 && d <= far;
    return false;
}

// Whether a piece of type t on s moves onto (or captures on) k.
inline bool slowReaches(PieceType t, Square s, Square k, Bitboard blocked) {
    if (s == k)
        return false;
    const int sf = s % 8, sr = s / 8, kf = k % 8, kr = k / 8;
    const int df = kf - sf, dr = kr - sr;
    const int adf = absDiff(sf, kf), adr = absDiff(sr, kr);
    const int d = adf > adr ? adf : adr;
    const auto walker = [&] {
        if (d == 1)
            return true;
        if (d != 2)
            return false;
        for (int nf = sf - 1; nf <= sf + 1; ++nf)
            for (int nr = sr - 1; nr <= sr + 1; ++nr)
                if (onBoard(nf, nr) && !(nf == sf && nr == sr) && absDiff(nf, kf) <= 1 && absDiff(nr, kr) <= 1 &&
                    !isBlocked(blocked, nf, nr))
                    return true;
        return false;
    };
    const auto ride3 = [&](bool diagonal) {
        if (d != 3)
            return false;
        const bool orth = adf == 0 || adr == 0;
        const bool diag = adf == adr;
        if (!(orth || (diagonal && diag)))
            return false;
        const int stepF = df / 3, stepR = dr / 3;
        return !isBlocked(blocked, sf + stepF, sr + stepR) && !isBlocked(blocked, sf + 2 * stepF, sr + 2 * stepR);
    };
    switch (t) {
    case Sword:
    case Zarn_sword: return adf == 1 && adr == 1;
    case Magician1: return adf + adr == 1;
    case Archer:
    case Zarn_archer: return d == 1;
    case Assassin:
        if (adf + adr == 1)
            return true;
        return d == 2 && (adf == 0 || adr == 0) && !isBlocked(blocked, sf + df / 2, sr + dr / 2);
    case Warrior: return walker();
    case Bondsman: return walker() || ride3(false);
    case Zarn: return walker() || ride3(true);
    default: return false;
    }
}

inline bool isMountType(PieceType t) { return t == Warrior || t == Bondsman || t == Zarn; }
inline bool isMagicianType(PieceType t) { return t == Magician || t == Magician1 || t == Magician2; }

// The piece of colour c on k, as a leader, stands attacked by the other
// colour's pieces.
inline bool slowSquareAttacked(const Position& pos, Color c, Square k) {
    const bool mountLeader = isMountType(typeOf(pos.boardPieces[k]));
    const Bitboard blocked = pos.byType[0] | unbreachedTowers(pos);
    for (Square s = 0; s < 64; ++s) {
        const Piece pc = pos.boardPieces[s];
        if (pc == NoPiece || colorOf(pc) == c)
            continue;
        const PieceType t = typeOf(pc);
        if (isMagicianType(t))
            continue;
        if ((t == Sword || t == Zarn_sword) && mountLeader && !rules.swordsCaptureMounts)
            continue;
        if (slowReaches(t, s, k, blocked))
            return true;
    }
    return false;
}

// Colour c's leader stands attacked.
inline bool slowLeaderAttacked(const Position& pos, Color c) {
    const Square k = leaderSquare(pos, c);
    return k != NoSquare && slowSquareAttacked(pos, c, k);
}

inline bool slowInCheck(const Position& pos) {
    const Color us = pos.sideToMove;
    return isSingleLeader(pos, us) && slowLeaderAttacked(pos, us);
}

// Magicians demote these enemies.
inline bool slowDemotable(PieceType t) {
    if (t == Sword || t == Magician1 || t == Zarn_sword)
        return false;
    return rules.magicianDemotesZarn || (t != Zarn && t != Zarn_archer);
}

// Capture promotions: the mover's type becomes another when it takes the victim.
inline bool slowCapturePromotes(PieceType mover, PieceType victim) {
    if (!rules.capturePromotions)
        return false;
    const bool swordLike = mover == Sword || mover == Zarn_sword;
    if (swordLike && victim == Archer)
        return true;
    if ((mover == Archer || mover == Assassin || mover == Zarn_archer) && isMountType(victim))
        return true;
    return rules.swordsCaptureMounts && swordLike && isMountType(victim);
}

// The pseudo-legal candidates by the rules (before the leader-safety test).
inline std::vector<Move> slowCandidates(const Position& pos) {
    std::vector<Move> moves;
    const Color us = pos.sideToMove;
    const Bitboard towers = unbreachedTowers(pos);
    const Bitboard blocked = pos.byType[0] | towers;
    const Square leader = leaderSquare(pos, us);
    const bool royal = isSingleLeader(pos, us);
    const bool inCheck = slowInCheck(pos);
    const Bitboard baseSquares = rules.basePromotions ? BasePromotionSquares[us] : 0;
    const bool rescue = rescueGeneral || rescueZarn;

    const auto own = [&](Square k) { return pos.boardPieces[k] != NoPiece && colorOf(pos.boardPieces[k]) == us; };
    const auto enemy = [&](Square k) { return pos.boardPieces[k] != NoPiece && colorOf(pos.boardPieces[k]) != us; };
    const auto tower = [&](Square k) { return (towers & (Bitboard(1) << k)) != 0; };
    const auto neighbours = [](Square a, Square b) { return a != b && dist(a, b) == 1; };

    for (Square s = 0; s < 64; ++s) {
        if (!own(s))
            continue;
        const Piece pc = pos.boardPieces[s];
        const PieceType t = typeOf(pc);
        const bool zarnForm = t == Zarn || t == Zarn_archer || t == Zarn_sword;
        if (zarnForm && s != leader)
            continue;
        const bool royalLeader = s == leader && royal;

        if (isMagicianType(t)) {
            for (Square k = 0; k < 64; ++k) {
                // Demotions of enemies and breaches of towers within the reach.
                if (slowMagicianReach(t, s, k) && ((enemy(k) && slowDemotable(typeOf(pos.boardPieces[k]))) || tower(k)))
                    moves.push_back(makeDemotion(pos, s, k));
                // Steps onto empty squares; the Magician may promote on its base squares.
                const bool step = t == Magician2 ? slowReaches(Warrior, s, k, blocked)
                                                 : absDiff(s % 8, k % 8) + absDiff(s / 8, k / 8) == 1;
                if (!step || pos.boardPieces[k] != NoPiece || tower(k))
                    continue;
                if (t == Magician && (baseSquares & (Bitboard(1) << k)) && !inCheck)
                    moves.push_back(makePromotion(pos, s, k));
                moves.push_back(makeNormalMove(pos, s, k));
            }
        } else {
            for (Square k = 0; k < 64; ++k) {
                if (!slowReaches(t, s, k, blocked) || own(k))
                    continue;
                const PieceType victim = typeOf(pos.boardPieces[k]);
                if ((t == Sword || t == Zarn_sword) && enemy(k) && isMountType(victim) && !rules.swordsCaptureMounts)
                    continue;
                if (tower(k) && royalLeader)
                    continue;
                const bool basePromoter = t == Sword || t == Assassin || t == Archer || t == Zarn_archer ||
                                          t == Zarn_sword;
                const bool base = basePromoter && (baseSquares & (Bitboard(1) << k)) && !(inCheck && s != leader);
                const bool capture = enemy(k) && slowCapturePromotes(t, victim);
                moves.push_back(base || capture ? makePromotion(pos, s, k) : makeNormalMove(pos, s, k));
            }
        }

        if (inCheck)
            continue;
        // Exchanges with an own neighbour.
        for (Square k = 0; k < 64; ++k) {
            if (!neighbours(s, k) || !own(k) || !rules.exchanges || tower(k))
                continue;
            const PieceType partner = typeOf(pos.boardPieces[k]);
            bool ok = false;
            if (t == Magician) {
                const int bondsmen = pos.Piececount[us][Bondsman];
                const bool ledByBondsman = bondsmen == 1 && zarnFormCount(pos, us) == 0 && rules.bondsmenLeaders;
                if (ledByBondsman)
                    ok = partner == Warrior;
                else if (bondsmen > 0 && rules.bondsmenLeaders)
                    ok = isMountType(partner);
                else
                    ok = partner == Warrior || partner == Bondsman;
            } else if (t == Zarn_archer)
                ok = partner == Warrior || partner == Bondsman;
            else if (t == Zarn_sword)
                ok = partner == Archer;
            if (ok)
                moves.push_back(makeExchange(pos, s, k));
        }
        // Siege exchanges: the carrier hands the captive to an own neighbour.
        if (!rescue || !rules.siegeExchanges)
            continue;
        bool handsOver = false;
        if (rescueGeneral)
            handsOver = s == pos.siege1CaptiveSquare;
        else {
            // Every move off a dropoff square of the carried captive's
            // colour drops the captive off: no hand-over from there, nor
            // from one of our own dropoff squares.
            for (Color c : {WHITE, BLACK}) {
                const bool live = pos.siege2CaptiveAlive[c] && !pos.siege2CaptiveReleased[c];
                if (s != pos.siege2CaptiveSquare[c] || !live)
                    continue;
                if (!((winSquares[us] | winSquares[c]) & (Bitboard(1) << s)))
                    handsOver = true;
            }
        }
        if (!handsOver)
            continue;
        for (Square k = 0; k < 64; ++k)
            if (neighbours(s, k) && own(k) && !tower(k) && !(t == Magician && isExchange(pos, s, k)))
                moves.push_back(makeNormalMove(pos, s, k));
    }
    return moves;
}

// The move would leave more than 16 pieces of one colour and type on the
// board (counted from the board array).
inline bool slowOverfills(const Position& pos, Move m) {
    int counts[ColorNb][PieceTypeNb] = {};
    for (Square s = 0; s < 64; ++s)
        if (pos.boardPieces[s] != NoPiece)
            ++counts[colorOf(pos.boardPieces[s])][typeOf(pos.boardPieces[s])];
    const Square to = toSquare(m);
    const Piece mover = pos.boardPieces[fromSquare(m)];
    const Piece target = pos.boardPieces[to];
    const bool intoTower = (unbreachedTowers(pos) & (Bitboard(1) << to)) != 0;
    const Color us = colorOf(mover);
    switch (moveType(m)) {
    case PROMOTION:
        if (intoTower || (target != NoPiece && colorOf(target) == us))
            return false;
        --counts[us][typeOf(mover)];
        ++counts[us][promotype(mover, to, target)];
        break;
    case DEMOTION:
        if (target == NoPiece || intoTower)
            return false;
        --counts[colorOf(target)][typeOf(target)];
        ++counts[colorOf(target)][demotionType(pos, target)];
        break;
    case EXCHANGE: {
        PieceType a;
        const PieceType b = exchangeType(mover, target, a);
        --counts[us][typeOf(mover)];
        --counts[us][typeOf(target)];
        ++counts[us][a];
        ++counts[us][b];
        break;
    }
    default:
        return false;
    }
    for (int c = 0; c < ColorNb; ++c)
        for (int t = 1; t < PieceTypeNb; ++t)
            if (counts[c][t] > PieceListSlots)
                return true;
    return false;
}

// The legal moves, sorted by move word.
inline std::vector<Move> slowLegalMoves(Position& pos) {
    std::vector<Move> legal;
    if (leaderSquare(pos, WHITE) == NoSquare || leaderSquare(pos, BLACK) == NoSquare)
        return legal;
    if (rescueGeneral) {
        const Square q = pos.siege1CaptiveSquare;
        if (q != NoSquare && pos.boardPieces[q] != NoPiece && ((winSquares[WHITE] | winSquares[BLACK]) & (Bitboard(1) << q)))
            return legal;
    }
    const Color us = pos.sideToMove;
    const Square leader = leaderSquare(pos, us);
    const bool royal = isSingleLeader(pos, us);
    // In check the replies are only those that meet the check by their
    // squares (the leader's flights, the checker taken or blocked). A reply
    // after which the side is led by two pieces needs no leader safe, so
    // for it which replies there are is the evasion generator's own word.
    const bool inCheck = slowInCheck(pos);
    ScoredMove replies[MoveListCapacity];
    ScoredMove* const repliesEnd = inCheck ? generateEvasions(pos, replies) : replies;
    const auto isReply = [&](Move m) {
        return std::any_of(replies, repliesEnd, [m](const ScoredMove& r) { return r.move == m; });
    };
    for (const Move m : slowCandidates(pos)) {
        // A royal leader keeps its captive: it hands it over to nobody.
        if (royal && fromSquare(m) == leader && isSiegeExchange(pos, m))
            continue;
        // No move makes a 17th piece of one colour and type.
        if (slowOverfills(pos, m))
            continue;
        PositionState st;
        do_move(pos, m, st);
        // A side then led by one piece needs that one unattacked, in check
        // or not; a side then led by two pieces may leave either attacked.
        const bool twoLeaders = !isSingleLeader(pos, us);
        const bool ok = twoLeaders || (leaderSquare(pos, us) != NoSquare && !slowLeaderAttacked(pos, us));
        undo_move(pos, m);
        if (ok && (!inCheck || !twoLeaders || isReply(m)))
            legal.push_back(m);
    }
    std::sort(legal.begin(), legal.end());
    return legal;
}

inline uint64_t slowPerft(Position& pos, int plies) {
    if (plies == 0)
        return 1;
    const std::vector<Move> moves = slowLegalMoves(pos);
    if (plies == 1)
        return moves.size();
    uint64_t leaves = 0;
    for (const Move m : moves) {
        PositionState st;
        do_move(pos, m, st);
        leaves += slowPerft(pos, plies - 1);
        undo_move(pos, m);
    }
    return leaves;
}

}  // namespace varlok::testref
