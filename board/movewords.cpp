/*
 * Builds move words and classifies square pairs for the rescue game types, reading only the
 * Position and the global rule flags (rules, rescueGeneral, rescueZarn). makeNormalMove and
 * makePromotion share relocationAction to choose a captive action; makeDemotion and makeExchange
 * work out only their own Pickup. The classifiers (isPromotion, isDemotion, isExchange) decide the
 * move type, and promotype, demotionType and exchangeType then give the new piece types. promotype
 * and exchangeType send a diagnostic line for a pair the classifiers would not accept, and then
 * keep the old types.
 */
#include "board/movewords.h"

#include <iostream>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/diagnostics.h"

namespace varlok {

namespace {

constexpr Bitboard bit(Square s) { return Bitboard(1) << s; }

// The mounts: capture promotions, promotype and exchangeType all treat these three types as one
// class of victim or partner.
constexpr bool isMount(PieceType pt) { return pt == Warrior || pt == Bondsman || pt == Zarn; }
constexpr bool isMagician(PieceType pt) { return pt == Magician || pt == Magician1 || pt == Magician2; }

// A pair of pieces that no promotion or exchange accepts reached the
// routine that names the new types.
[[gnu::cold]] void reportBadPair(const char* text, PieceType t) {
    reportDiagnostic([&] { std::cout << text << int(t) << "\n"; });
}

// NoSquare counts as empty, so the pickup tests below also pass when the captive has no square at
// all.
bool squareEmptyOrNone(const Position& pos, Square s) {
    return s == NoSquare || pos.boardPieces[s] == NoPiece;
}

// A captive counts only while it is alive and not yet released; every rescuezarn test below goes
// through this.
bool captiveLive(const Position& pos, Color c) {
    return pos.siege2CaptiveAlive[c] && !pos.siege2CaptiveReleased[c];
}

bool liveCaptiveOn(const Position& pos, Color c, Square s) {
    return pos.siege2CaptiveSquare[c] == s && captiveLive(pos, c);
}

// The captive action of a move that relocates the mover (normal moves and
// promotions).
uint32_t relocationAction(const Position& pos, Square from, Square to) {
    // The order of the tests matters. Leaving the captive's square is tested first, so a carrier
    // that steps from q onto a breached tower square gets Transfer, not Pickup. Entering q gets
    // Pickup even when q is not breached.
    if (rescueGeneral) {
        const Square q = pos.siege1CaptiveSquare;
        if (from == q)
            return Transfer;
        if (to == q)
            return Pickup;
        // Entering any breached tower square while the captive square is empty (or NoSquare) picks
        // the captive up, whichever breached square it is.
        if ((pos.siege1Breached & bit(to)) && squareEmptyOrNone(pos, q))
            return Pickup;
        return NoCaptiveAction;
    }
    if (rescueZarn) {
        // A live captive of either colour on `from` is carried along. The move becomes a Dropoff
        // when that square is a dropoff square of a live captive standing there, and a Transfer
        // otherwise.
        if (liveCaptiveOn(pos, WHITE, from) || liveCaptiveOn(pos, BLACK, from))
            return siege2CaptiveOnDropoff(pos, WHITE, from) || siege2CaptiveOnDropoff(pos, BLACK, from)
                       ? Dropoff
                       : Transfer;
        if (liveCaptiveOn(pos, WHITE, to) || liveCaptiveOn(pos, BLACK, to))
            return Pickup;
        // Pickup from a colour's breached towers needs its captive square to be empty or NoSquare
        // and its captive to be live; if both colours qualify, the answer is the same Pickup.
        for (Color c : {WHITE, BLACK})
            if ((pos.siege2Breached[c] & bit(to)) && squareEmptyOrNone(pos, pos.siege2CaptiveSquare[c]) &&
                captiveLive(pos, c))
                return Pickup;
    }
    return NoCaptiveAction;
}

}  // namespace

// Any breached square is enough, as long as nothing stands on the captive square.
bool siege1InitialPickupPending(const Position& pos) {
    return pos.siege1Breached && squareEmptyOrNone(pos, pos.siege1CaptiveSquare);
}

bool siege2InitialPickupPending(const Position& pos, Color c) {
    return pos.siege2Breached[c] && squareEmptyOrNone(pos, pos.siege2CaptiveSquare[c]) && captiveLive(pos, c);
}

// A colour's dropoff squares are its winSquares, and its captive must also be live and standing on
// `s`.
bool siege2CaptiveOnDropoff(const Position& pos, Color c, Square s) {
    return liveCaptiveOn(pos, c, s) && (winSquares[c] & bit(s));
}

DropoffOutcome dropoffOutcome(const Position& pos, Square from, Square to) {
    DropoffOutcome d;
    // When both captives stand on dropoff squares at `from`, White's is chosen. If neither does,
    // captive stays -1 and zarnBack stays false.
    if (siege2CaptiveOnDropoff(pos, WHITE, from))
        d.captive = WHITE;
    else if (siege2CaptiveOnDropoff(pos, BLACK, from))
        d.captive = BLACK;
    else
        return d;
    const Color c = Color(d.captive);
    const auto zarnFormOf = [c](Piece pc) {
        const PieceType t = typeOf(pc);
        return pc != NoPiece && colorOf(pc) == c && (t == Zarn || t == Zarn_archer || t == Zarn_sword);
    };
    // zarnBack holds when every Zarn form of colour c leaves the board in this move. For example,
    // with one Zarn_sword of c standing on `to`: count 1 == taken 1 + walkedIn 0, so it is true.
    // With a second Zarn form still on the board, 2 != 1, so it is false.
    const int taken = zarnFormOf(pos.boardPieces[to]);
    const int walkedIn = zarnFormOf(pos.boardPieces[from]) && (towerSquares(pos) & bit(to));
    d.zarnBack = zarnFormCount(pos, c) == taken + walkedIn;
    return d;
}

// `released` is written only when the function returns true.
bool dropoffReleasesZarn(const Position& pos, Move m, Color& released) {
    if (!rescueZarn || captiveAction(m) != Dropoff)
        return false;
    const DropoffOutcome d = dropoffOutcome(pos, fromSquare(m), toSquare(m));
    if (!d.zarnBack)
        return false;
    released = Color(d.captive);
    return true;
}

Square ownZarnDropoffSquare(const Position& pos) {
    const Color us = pos.sideToMove;
    const Square q = pos.siege2CaptiveSquare[us];
    if (!rescueZarn || !rules.bondsmenLeaders || q == NoSquare || !siege2CaptiveOnDropoff(pos, us, q))
        return NoSquare;
    // The carrier is ours, and the captive it drops is ours: White's is
    // dropped first where both stand.
    const Piece carrier = pos.boardPieces[q];
    if (carrier == NoPiece || colorOf(carrier) != us || (us == BLACK && siege2CaptiveOnDropoff(pos, WHITE, q)))
        return NoSquare;
    // Only a side with at least one Bondsman and no Zarn form gets the square.
    return pos.Piececount[us][Bondsman] > 0 && zarnFormCount(pos, us) == 0 ? q : NoSquare;
}

Move makeNormalMove(const Position& pos, Square from, Square to) {
    return moveWord(from, to, relocationAction(pos, from, to), NORMAL);
}

Move makePromotion(const Position& pos, Square from, Square to) {
    return moveWord(from, to, relocationAction(pos, from, to), PROMOTION);
}

// No Transfer or Dropoff can arise here; the only action is the rescuegeneral Pickup when `to` is
// a breached square and the captive square is empty.
Move makeDemotion(const Position& pos, Square from, Square to) {
    // A magician stays where it is: it can only open the way to the captive.
    const bool pickup = rescueGeneral && (pos.siege1Breached & bit(to)) &&
                        squareEmptyOrNone(pos, pos.siege1CaptiveSquare);
    return moveWord(from, to, pickup ? Pickup : NoCaptiveAction, DEMOTION);
}

// Landing on the captive square itself, or on a breached square while that square is empty, is a
// Pickup. rescuezarn exchanges never carry an action.
Move makeExchange(const Position& pos, Square from, Square to) {
    const bool pickup = rescueGeneral && (to == pos.siege1CaptiveSquare ||
                                          ((pos.siege1Breached & bit(to)) &&
                                           squareEmptyOrNone(pos, pos.siege1CaptiveSquare)));
    return moveWord(from, to, pickup ? Pickup : NoCaptiveAction, EXCHANGE);
}

// Only Sword, Assassin, Archer and Magician can base-promote. A Magician does so only onto an
// empty base square.
bool isBasePromotion(Color c, PieceType pt, Square to, bool occupied) {
    return rules.basePromotions && pt != Warrior && pt != Zarn && pt != Bondsman && pt != Magician2 &&
           pt != Magician1 && (BasePromotionSquares[c] & bit(to)) && !(pt == Magician && occupied);
}

bool isCapturePromotion(const Position& pos, Square from, Square to) {
    if (!rules.capturePromotions)
        return false;
    const Piece mover = pos.boardPieces[from];
    const Piece victim = pos.boardPieces[to];
    if (victim == NoPiece || colorOf(victim) == colorOf(mover))
        return false;
    const PieceType mt = typeOf(mover);
    const PieceType vt = typeOf(victim);
    // The three promoting captures: a Sword-like piece takes an Archer; an Archer, Assassin or
    // Zarn_archer takes a mount; and, under swordsCaptureMounts, a Sword-like piece takes a mount.
    const bool swordLike = mt == Sword || mt == Zarn_sword;
    if (swordLike && vt == Archer)
        return true;
    if ((mt == Archer || mt == Assassin || mt == Zarn_archer) && isMount(vt))
        return true;
    return rules.swordsCaptureMounts && swordLike && isMount(vt);
}

bool isPromotion(const Position& pos, Square from, Square to) {
    const Piece mover = pos.boardPieces[from];
    const Piece victim = pos.boardPieces[to];
    // An empty `to` passes this check and leaves only the base promotion, since isCapturePromotion
    // needs a victim.
    if (victim != NoPiece && colorOf(victim) == colorOf(mover))
        return false;
    return isBasePromotion(colorOf(mover), typeOf(mover), to, victim != NoPiece) ||
           isCapturePromotion(pos, from, to);
}

bool isDemotion(const Position& pos, Square from, Square to) {
    const Piece mover = pos.boardPieces[from];
    const PieceType mt = typeOf(mover);
    if (!isMagician(mt))
        return false;

    // A magician breaches an unbreached tower; the Magician2 only within its reach.
    const Bitboard towers = rescueGeneral ? pos.siege1Towers
                            : rescueZarn  ? pos.siege2Towers[WHITE] | pos.siege2Towers[BLACK]
                                          : 0;
    // The tower test comes before the victim test, so an unbreached tower square counts as a
    // demotion whatever stands on it.
    if (towers & bit(to))
        return mt != Magician2 || (StepTargets[Magician2][from] & bit(to));

    const Piece victim = pos.boardPieces[to];
    if (victim == NoPiece || colorOf(victim) == colorOf(mover))
        return false;
    const PieceType vt = typeOf(victim);
    // These victims are never demoted. Zarn and Zarn_archer are demoted only under
    // magicianDemotesZarn.
    if (vt == Sword || vt == Zarn_sword || vt == Magician1)
        return false;
    return rules.magicianDemotesZarn || (vt != Zarn && vt != Zarn_archer);
}

bool isExchange(const Position& pos, Square from, Square to) {
    const Piece a = pos.boardPieces[from];
    const Piece b = pos.boardPieces[to];
    if (b == NoPiece || a == NoPiece || colorOf(b) != colorOf(a))
        return false;
    const PieceType bt = typeOf(b);
    switch (typeOf(a)) {
    case Magician: {
        if (!rules.exchanges)
            return false;
        const Color us = pos.sideToMove;
        const int bondsmen = pos.Piececount[us][Bondsman];
        // The Piececount here is read for the side to move. Take one Bondsman that is the leader:
        // only a Warrior may be exchanged, so that Bondsman is excluded.
        if (bondsmen == 1 && zarnType(pos, us) == Bondsman)
            return bt == Warrior;
        if (bondsmen > 0 && rules.bondsmenLeaders)
            return bt == Warrior || bt == Bondsman || bt == Zarn;
        return bt == Warrior || bt == Bondsman;
    }
    case Zarn_archer:
        return rules.exchanges && (bt == Warrior || bt == Bondsman);
    case Zarn_sword:
        return rules.exchanges && (bt == Archer || bt == Warrior || bt == Bondsman);
    default:
        return false;
    }
}

// A base-promotion square takes precedence over the capture table, whatever was captured.
PieceType promotype(Piece mover, Square to, Piece captured) {
    const PieceType mt = typeOf(mover);
    if (rules.basePromotions && (BasePromotionSquares[colorOf(mover)] & bit(to)))
        return PieceType(BasePromotionType[mt]);

    const PieceType ct = typeOf(captured);
    switch (mt) {
    case Sword:
        if (ct == Archer)
            return Archer;
        if (isMount(ct))
            return Warrior;
        reportBadPair("bad ? promotype for Sword=", ct);
        return mt;
    case Assassin:
        if (isMount(ct))
            return Warrior;
        reportBadPair("bad ? promotype for Assassin=", ct);
        return mt;
    case Archer:
        // An Archer always becomes a Warrior and a Zarn_archer always becomes a Zarn; the victim
        // is not checked.
        return Warrior;
    case Zarn_archer:
        return Zarn;
    case Zarn_sword:
        if (ct == Archer)
            return Zarn_archer;
        if (isMount(ct))
            return Zarn;
        reportBadPair("bad ? promotype for Zarn Sword=", ct);
        return mt;
    default:
        return NoPieceType;
    }
}

PieceType demotionType(const Position& pos, Piece demoted) {
    switch (typeOf(demoted)) {
    case Assassin:
    case Archer:
        return Sword;
    case Magician:
        return Magician1;
    case Warrior:
        return Archer;
    case Magician2:
        return Magician;
    case Bondsman: {
        // A lone Bondsman that leads its side keeps a leader's rank.
        const Color c = colorOf(demoted);
        // With one Bondsman and no Zarn form, the Bondsman becomes a Zarn_archer. With two
        // Bondsmen, either one becomes an Archer.
        return zarnFormCount(pos, c) == 0 && pos.Piececount[c][Bondsman] < 2 ? Zarn_archer : Archer;
    }
    case Zarn:
        return Zarn_archer;
    case Zarn_archer:
        return Zarn_sword;
    default:  // Sword, Magician1 and Zarn_sword are removed
        return NoPieceType;
    }
}

// The return value is the partner's new type, and newFromType is the mover's. Example: Zarn_sword
// with Archer gives a mover of Zarn_archer and a partner of Sword. A mover type that never
// exchanges gives NoPieceType for both.
PieceType exchangeType(Piece fromPiece, Piece toPiece, PieceType& newFromType) {
    const PieceType at = typeOf(fromPiece);
    const PieceType bt = typeOf(toPiece);
    switch (at) {
    case Magician:
        if (isMount(bt)) {
            newFromType = Magician2;
            return Archer;
        }
        reportBadPair("bad ? exchangeType for Magician=", bt);
        break;
    case Zarn_archer:
        if (isMount(bt)) {
            newFromType = Zarn;
            return Archer;
        }
        reportBadPair("bad ? exchangeType for ZARN_ARCHER=", bt);
        break;
    case Zarn_sword:
        if (bt == Archer) {
            newFromType = Zarn_archer;
            return Sword;
        }
        if (isMount(bt)) {
            newFromType = Zarn;
            return Sword;
        }
        reportBadPair("bad ? exchangeType for ZARN_Sword=", bt);
        break;
    default:
        newFromType = NoPieceType;
        return NoPieceType;
    }
    // Reached only after an unaccepted pair has been reported; both pieces keep their own types.
    newFromType = at;
    return bt;
}

bool isSiegeExchange(const Position& pos, Move m) {
    // A move of type EXCHANGE is never a siege exchange, even when it carries Transfer.
    if (captiveAction(m) != Transfer || !(rescueGeneral || rescueZarn) || !rules.siegeExchanges ||
        moveType(m) == EXCHANGE)
        return false;
    const Piece target = pos.boardPieces[toSquare(m)];
    return target != NoPiece && colorOf(target) == pos.sideToMove;
}

int siege1State(const Position& pos) {
    const Square q = pos.siege1CaptiveSquare;
    if (q == NoSquare)
        return pos.siege1Towers == siegeTowers ? 0 : 1;
    return (pos.siege1Towers & bit(q)) ? 1 : 2;
}

}  // namespace varlok
