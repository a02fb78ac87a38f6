#include "board/see.h"

#include <algorithm>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/check.h"
#include "board/movewords.h"
#include "board/piece.h"
#include "board/values.h"

namespace varlok {

namespace {

constexpr int GainListSize = 72;  // more than one entry per piece, plus the closing one

constexpr Bitboard bit(Square s) { return Bitboard(1) << s; }

inline int value(int pt) { return PieceValue[MG][pt]; }

constexpr bool isMagicianType(int t) { return t == Magician || t == Magician1 || t == Magician2; }
constexpr bool isMount(int t) { return t == Warrior || t == Bondsman || t == Zarn; }
constexpr bool isZarnForm(int t) { return t == Zarn || t == Zarn_archer || t == Zarn_sword; }

// The piece sets of the position as scratch space: saved on the first change
// and put back when the evaluation ends.
class ScratchSets {
public:
    explicit ScratchSets(Position& pos) : pos_(pos) {}
    ~ScratchSets() {
        if (!saved_)
            return;
        std::copy(std::begin(byType_), std::end(byType_), std::begin(pos_.byType));
        std::copy(std::begin(byColor_), std::end(byColor_), std::begin(pos_.byColor));
    }
    ScratchSets(const ScratchSets&) = delete;
    ScratchSets& operator=(const ScratchSets&) = delete;

    // Sets the piece counted on s (type 0: none).
    void place(Square s, int pt, Color c) {
        save();
        const Bitboard b = bit(s);
        for (int t = Sword; t <= Zarn_sword; ++t)
            pos_.byType[t] &= ~b;
        pos_.byColor[WHITE] &= ~b;
        pos_.byColor[BLACK] &= ~b;
        if (pt != NoPieceType) {
            pos_.byType[pt] |= b;
            pos_.byColor[c] |= b;
        }
    }

private:
    void save() {
        if (saved_)
            return;
        saved_ = true;
        std::copy(std::begin(pos_.byType), std::end(pos_.byType), std::begin(byType_));
        std::copy(std::begin(pos_.byColor), std::end(pos_.byColor), std::begin(byColor_));
    }

    Position& pos_;
    bool saved_ = false;
    Bitboard byType_[PieceTypeNb];
    Bitboard byColor_[ColorNb];
};

// Line pieces behind a capturer that just left occ: only the groups that
// can reach s at all are looked up.
Bitboard hiddenAttackers(const Position& pos, Square s, Bitboard occ) {
    const Bitboard* bt = pos.byType;
    const Bitboard blocked = occ | towerSquares(pos);
    Bitboard found = 0;
    const Bitboard walkers = (bt[Warrior] | bt[Bondsman] | bt[Zarn]) & EmptyBoardMoves[Warrior][s];
    if (walkers)
        found |= walkers & warriorAttacks(pos, s, occ);
    if ((bt[Bondsman] | bt[Zarn]) & StepTargets[RowOrthogonal3][s])
        found |= (bt[Bondsman] | bt[Zarn]) & orthogonalRide3(s, blocked);
    if (bt[Zarn] & StepTargets[RowDiagonal3][s])
        found |= bt[Zarn] & diagonalRide3(s, blocked);
    if (bt[Assassin] & EmptyBoardMoves[Assassin][s])
        found |= bt[Assassin] & assassinAttacks(pos, s, occ);
    return found;
}

}  // namespace

int see(Position& pos, Move m) {
    const Square from = fromSquare(m), to = toSquare(m);
    const MoveType type = moveType(m);
    const CaptiveAction action = captiveAction(m);
    const Color us = pos.sideToMove, them = ~us;
    const Piece mover = pos.boardPieces[from];
    const PieceType pt = typeOf(mover);
    const Piece target = pos.boardPieces[to];
    const PieceType ct = typeOf(target);
    const bool rescue = rescueGeneral || rescueZarn;
    const bool toTower = rescue && (towerSquares(pos) & bit(to));

    ScratchSets scratch(pos);
    Bitboard occ = occupied(pos);
    if (type != DEMOTION && type != EXCHANGE)
        occ &= ~bit(from);

    // 2. The square fought for, the piece standing on it and the first gain
    // (with and without enemy recaptures).
    int pickup = action == Pickup && rescue ? CaptiveValue[pt] + 100 : 0;
    Square s = to;
    int onS = pt;
    int firstGain = 0, unanswered = 0;

    switch (type) {
    case NORMAL:
        // A mover walking into a tower is lost.
        if (toTower)
            return -value(pt);
        if (rescueZarn && action == Dropoff && zarnFormCount(pos, us) == 0) {
            // The released Zarn stands on the from-square, the carrier on the to-square.
            scratch.place(to, pt, us);
            scratch.place(from, Zarn, us);
            occ |= bit(from) | bit(to);
            s = from;
            onS = Zarn;
            firstGain = value(ct) + 2 * pickup + value(Zarn);
            unanswered = value(Zarn) + value(ct);
        } else {
            firstGain = value(ct) + 2 * pickup;
            unanswered = value(ct) + pickup;
        }
        break;
    case PROMOTION: {
        if (toTower)
            return -value(pt);
        PieceType nt = promotype(mover, to, target);
        if (nt == NoPieceType)
            nt = pt;
        onS = nt;
        const int pickup2 = pickup + (action == Dropoff ? value(Zarn) / 2 : 0);
        firstGain = unanswered = value(nt) - value(pt) + value(ct) + 2 * pickup2;
        break;
    }
    case DEMOTION:
        s = from;
        if (toTower) {
            const bool ownTower = rescueGeneral ? (OwnHalf[us] & bit(to)) != 0 : (pos.siege2Towers[us] & bit(to)) != 0;
            firstGain = unanswered = ownTower ? 120 : 0;
        } else {
            const PieceType nt = demotionType(pos, target);
            if (nt == NoPieceType)
                return 0;
            scratch.place(to, nt, them);
            firstGain = unanswered = value(ct) - value(nt);
        }
        break;
    case EXCHANGE: {
        PieceType a = NoPieceType;
        const PieceType b = exchangeType(mover, target, a);
        if (a == NoPieceType || b == NoPieceType)
            return 0;
        scratch.place(from, a, us);
        scratch.place(to, b, us);
        s = from;
        onS = a;
        firstGain = unanswered = value(a) - value(pt) - value(ct) + value(b);
        break;
    }
    }

    // 3. Nothing of the opponent attacks the square: the first gain stands.
    Bitboard attackers = squareAttackersOnOccupancy(pos, s, occ);
    Color x = them;
    if (!(attackers & pos.byColor[x]))
        return unanswered;

    // 4. The exchange sequence.
    ++pos.statistics.exchangeSequences;
    bool royal[ColorNb];
    int leaderLimit[ColorNb];
    Square leader[ColorNb];
    for (Color c : {WHITE, BLACK}) {
        royal[c] = isSingleLeader(pos, c);
        leaderLimit[c] = royal[c] ? int(zarnType(pos, c)) : 12;
        leader[c] = leaderSquare(pos, c);
    }

    int gain[GainListSize];
    gain[0] = firstGain;
    int d = 0;
    Color onSColor = us;
    const Bitboard* bt = pos.byType;

    while (d < GainListSize - 2) {
        ++d;
        gain[d] = value(onS) - gain[d - 1] + 2 * pickup;

        // b. x's least valuable suitable capturer.
        const Bitboard mine = attackers & pos.byColor[x];
        const int* order = TypesByValue[royal[x] ? 0 : 1];
        int capType = NoPieceType;
        Square capSq = NoSquare;
        for (int i = 1; i <= Zarn_sword; ++i) {
            const int t = order[i];
            if (t >= leaderLimit[x]) {
                // The leader; its square stays in occ.
                if (leader[x] != NoSquare && (mine & bit(leader[x]))) {
                    capType = leaderLimit[x];
                    capSq = leader[x];
                }
                break;
            }
            const Bitboard b = mine & bt[t];
            if (!b)
                continue;
            if ((t == Sword || t == Zarn_sword) && isMount(onS) && !rules.swordsCaptureMounts)
                continue;
            // A magician cannot demote these; it stays available for later captures.
            if (isMagicianType(t) && (onS == Sword || onS == Zarn_sword || onS == Magician1 ||
                                      (!rules.magicianDemotesZarn && (onS == Zarn || onS == Zarn_archer))))
                continue;
            capType = t;
            capSq = lsb(b);
            occ &= ~bit(capSq);
            break;
        }
        if (capSq == NoSquare) {
            --d;  // no capture: the entry does not count
            break;
        }

        if (isMagicianType(capType)) {
            // d. The magician demotes and stays: its square is fought for next.
            const int demoted = demotionType(pos, makePiece(onSColor, onS));
            gain[d] -= value(demoted) + 2 * pickup;
            pickup = 0;
            scratch.place(s, demoted, onSColor);
            occ |= bit(s);
            s = capSq;
            attackers = squareAttackersOnOccupancy(pos, s, occ);
        } else if (capSq != leader[x] || !royal[x]) {
            // c. Pieces behind the capturer's square.
            attackers |= hiddenAttackers(pos, s, occ);
        }
        onS = capType;
        onSColor = x;

        // e.
        attackers &= occ;
        const Color next = ~x;

        // f. A leader that captured must not be taken back.
        if (isZarnForm(capType) || (capType == Bondsman && rules.bondsmenLeaders)) {
            const Bitboard leaders = bt[Zarn] | bt[Zarn_archer] | bt[Zarn_sword] | bt[Bondsman];
            if (royal[x] || !(attackers & pos.byColor[x] & leaders)) {
                if (attackers & pos.byColor[next])
                    gain[++d] = 16 * value(Bondsman);
                break;
            }
        }

        // g.
        if (!(attackers & pos.byColor[next]))
            break;
        x = next;
    }

    // 5. Each side stops capturing where going on would lose.
    while (--d >= 0)
        gain[d] = std::min(gain[d], -gain[d + 1]);
    return gain[0];
}

int seeIfLosing(Position& pos, Move m) {
    if (value(pos.boardPieces[toSquare(m)]) < value(pos.boardPieces[fromSquare(m)]))
        return see(pos, m);
    return 1;
}

}  // namespace varlok
