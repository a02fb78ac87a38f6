#include "eval/evaluate.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iomanip>
#include <ostream>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/check.h"
#include "board/legality.h"
#include "board/piece.h"
#include "board/values.h"
#include "eval/weights.h"

namespace varlok {

Color rootColor = WHITE;
int32_t rootSwordBalance = 0;
int32_t rootPieceMaterial[ColorNb] = {0, 0};
Score traceScores[ColorNb][TraceTermNb] = {};

namespace {

// Scratch record of one evaluation. Every attack set starts empty: a set of
// a type that has not been evaluated yet (or that the colour does not lead
// with) reads as empty, never as stale stack memory.
struct EvalContext {
    MaterialRecord* material;
    Bitboard attackedBy[ColorNb][PieceTypeNb];  // index 0: the union of the defending types
    Bitboard attackedByNoSwords[ColorNb];
    // Loaded once per evaluation, so an option change during a search
    // never mixes two settings within one value.
    const Score (*threats)[PieceTypeNb];
    Score mobilityWeight;
    Score spaceWeight;
    // Leaders, looked up once per evaluation.
    Square leaderSq[ColorNb];
    PieceType leaderType[ColorNb];
    bool singleLeader[ColorNb];
};

// Inputs of one colour's piece evaluators.
struct SideInputs {
    Bitboard blocked;  // all pieces and the unbreached towers: what blocks a step or a ride
    Bitboard mobilityArea;
    Bitboard mountArea;
    Bitboard ownMounts;
    Bitboard othersOccupied;
    Bitboard xrayScreens;
    // Formed once per colour rather than once per piece.
    Bitboard diagonalXrayGate;       // ownMounts | xrayScreens
    Bitboard diagonalXrayBlockers;   // othersOccupied & ~xrayScreens
    Bitboard orthogonalScreenTypes;  // own Archers and Assassins
    // Squares an enemy Archer, Assassin or Magician1 reaches in one step,
    // and those an enemy Sword reaches: where a piece loses its safe-square
    // bonus. These steps go both ways, so the reach of the enemy pieces is
    // the set of squares from which a piece would reach one of them.
    Bitboard huntedBySteps;
    Bitboard huntedBySwords;
    Square secondLeaderSquare;  // NoSquare when the enemy has a single leader
    int safeSquareFlip;         // 0 for White, 56 mirrors Black's squares onto White's rows
};

[[nodiscard]] constexpr bool isMount(PieceType pt) { return pt == Warrior || pt == Bondsman || pt == Zarn; }

[[nodiscard]] Bitboard piecesOf(const Position& pos, Color c, PieceType pt) {
    return pos.byColor[c] & pos.byType[pt];
}

// --- Piece attack sets -------------------------------------------------------

// The mounts also see through an own mount or screen standing next to them.
[[nodiscard]] inline Bitboard diagonalXray(Square s, const SideInputs& in) {
    if (!(in.diagonalXrayGate & StepTargets[RowDiagonal1][s]))
        return 0;
    return diagonalRide(s, in.diagonalXrayBlockers) & StepTargets[RowDiagonal2][s];
}

[[nodiscard]] inline Bitboard orthogonalXray(Square s, const SideInputs& in) {
    const Bitboard screens = in.orthogonalScreenTypes & StepTargets[RowDistance2][s];
    if (!((in.ownMounts | screens) & StepTargets[RowOrthogonal2][s]))
        return 0;
    return orthogonalRide(s, in.othersOccupied & ~screens) & StepTargets[RowOrthogonal3][s];
}

[[nodiscard]] inline Bitboard longDiagonalXray(Square s, const SideInputs& in) {
    if (!((in.ownMounts | (in.xrayScreens & StepTargets[RowDistance2][s])) & StepTargets[RowDiagonal2][s]))
        return 0;
    return diagonalRide(s, in.othersOccupied) & StepTargets[RowDiagonal3][s];
}

template <PieceType Pt>
[[nodiscard]] inline Bitboard pieceAttackSet(const Position& pos, Square s, const SideInputs& in) {
    if constexpr (Pt == Sword || Pt == Zarn_sword)
        return StepTargets[Sword][s];
    else if constexpr (Pt == Archer || Pt == Zarn_archer)
        return StepTargets[Archer][s];
    else if constexpr (Pt == Magician1 || Pt == Magician || Pt == Magician2)
        return StepTargets[Pt][s];
    else if constexpr (Pt == Assassin)
        return assassinAttacks(pos, s, in.blocked, true);
    else if constexpr (Pt == Warrior)
        return warriorAttacks(pos, s, in.blocked, true) | diagonalXray(s, in);
    else if constexpr (Pt == Bondsman)
        return bondsmanAttackSet(pos, s, in.blocked) | diagonalXray(s, in) | orthogonalXray(s, in);
    else
        return zarnAttackSet(pos, s, in.blocked) | diagonalXray(s, in) | orthogonalXray(s, in) |
               longDiagonalXray(s, in);
}

// --- Terms of one piece --------------------------------------------------------

template <PieceType Pt>
[[nodiscard]] inline Score threatPenalty(Color us, const EvalContext& ctx, Square s) {
    const Color them = ~us;
    const Bitboard square = SquareMask[s];
    const bool bySword = (ctx.attackedBy[them][Sword] & square) && swordCanCapture(Pt);
    if constexpr (Pt != Sword) {
        if (bySword)
            return SwordThreatPenalty[rules.swordsCaptureMounts != 0][Pt];
    }
    if constexpr (Pt != Magician1) {
        if (ctx.attackedBy[them][Magician1] & square)
            return Magician1ThreatPenalty[Pt];
    }
    return ScoreZero;
}

[[nodiscard]] constexpr bool isSafeSquareDefender(PieceType pt) { return pt == Archer || pt == Assassin || pt == Magician1; }

// What decides the safe-square bonus of the pieces of one type: the enemy
// pieces whose step takes the bonus away, and the own defence sets of the
// other types. The same for every piece of the type, so set up once per type.
struct SafeSquareInputs {
    Bitboard hunted;
    Bitboard otherDefence;  // own Archer, Assassin and Magician1 sets but the type's own
    Bitboard swordDefence;
    bool enemyHasType;
    int flip;

    template <PieceType Pt>
    static SafeSquareInputs of(Color us, const Position& pos, const EvalContext& ctx, const SideInputs& in) {
        const bool swords = Pt != Warrior || rules.swordsCaptureMounts;
        const Bitboard* own = ctx.attackedBy[us];
        return {in.huntedBySteps | (swords ? in.huntedBySwords : 0),
                (Pt == Archer ? 0 : own[Archer]) | (Pt == Assassin ? 0 : own[Assassin]) |
                    (Pt == Magician1 ? 0 : own[Magician1]),
                own[Sword],
                pos.Piececount[~us][Pt] != 0,
                in.safeSquareFlip};
    }
};

// ownTypeSet: the set of the pieces of this type handled so far, this one
// included; it defends only where the type is itself a defender.
template <PieceType Pt>
[[nodiscard]] inline Score safeSquareBonus(const SafeSquareInputs& si, Bitboard ownTypeSet, Square s) {
    if (si.hunted & SquareMask[s])
        return ScoreZero;

    int b = SafeSquareBonus[Pt - Magician1][s ^ si.flip];
    if (b != 0) {
        const Bitboard square = SquareMask[s];
        Bitboard defence = si.otherDefence;
        if constexpr (isSafeSquareDefender(Pt))
            defence |= ownTypeSet;
        const bool defended = (defence & square) != 0;
        const bool swordDefended = (si.swordDefence & square) != 0;
        if (!defended && swordDefended)
            b = b * 3 / 4;
        if (defended || swordDefended)
            b = si.enemyHasType ? b + b / 2 : b / 2 + 2 * b;
    }
    return makeScore(b, b / 2);
}

// Bonus for enemy pieces standing between this piece and an enemy leader
// square within the piece's reach.
template <PieceType Pt>
[[nodiscard]] inline Score pinAgainst(Color us, const Position& pos, const EvalContext& ctx, Square s, Square leader,
                                      bool singleLeader) {
    const Color them = ~us;
    if (!(EmptyBoardMoves[Pt][leader] & SquareMask[s]))
        return ScoreZero;

    Bitboard path;
    int legCount = 0;
    if constexpr (Pt == Assassin)
        path = MidSquare[leader][s];
    else if (LegSquares[leader][s]) {
        path = LegSquares[leader][s];
        legCount = LegCount[leader][s];
    } else
        path = SquaresBetween[s][leader];

    Bitboard blockers = path & pos.byColor[them];
    if (!blockers)
        return ScoreZero;

    const int pieces = popCount(path & occupied(pos));
    const bool applies = legCount ? singleLeader || (pieces >= 2 && pieces == legCount) : pieces == 1;
    if (!applies)
        return ScoreZero;

    Score bonus = ScoreZero;
    while (blockers)
        bonus += ctx.threats[Pt][typeOf(pos.boardPieces[popLsb(blockers)])];
    return bonus;
}

// Of two enemy leaders, one worth less than the piece is no pin target.
template <PieceType Pt>
[[nodiscard]] inline bool firstLeaderIsPinTarget(Color us, const EvalContext& ctx) {
    const Color them = ~us;
    return ctx.leaderSq[them] != NoSquare &&
           (ctx.singleLeader[them] || PieceValue[MG][ctx.leaderType[them]] >= PieceValue[MG][Pt]);
}

// The squares from which a piece of type Pt reaches a pin target at all;
// the same for every piece of the type.
template <PieceType Pt>
[[nodiscard]] inline Bitboard pinReach(Color us, const EvalContext& ctx, Square secondLeaderSquare) {
    const Color them = ~us;
    Bitboard reach = firstLeaderIsPinTarget<Pt>(us, ctx) ? EmptyBoardMoves[Pt][ctx.leaderSq[them]] : 0;
    if (secondLeaderSquare != NoSquare)
        reach |= EmptyBoardMoves[Pt][secondLeaderSquare];
    return reach;
}

template <PieceType Pt>
[[nodiscard]] inline Score pinBonus(Color us, const Position& pos, const EvalContext& ctx, Square s,
                                    Square secondLeaderSquare) {
    const Color them = ~us;
    Score bonus = ScoreZero;
    if (firstLeaderIsPinTarget<Pt>(us, ctx))
        bonus += pinAgainst<Pt>(us, pos, ctx, s, ctx.leaderSq[them], ctx.singleLeader[them]);
    if (secondLeaderSquare != NoSquare)
        bonus += pinAgainst<Pt>(us, pos, ctx, s, secondLeaderSquare, false);
    return bonus;
}

// --- Piece-type evaluators ------------------------------------------------------

// Scores all pieces of one type of one colour, builds their attack set and
// adds their mobility. The own-type part of the defence sets grows piece by
// piece, so a piece counts as defended by those of its type handled before it.
template <PieceType Pt, bool Trace>
Score evaluatePieces(Color us, const Position& pos, EvalContext& ctx, Score& mobility, const SideInputs& in) {
    Score score = ScoreZero;
    const int n = pos.Piececount[us][Pt];
    if (n == 0) {
        ctx.attackedBy[us][Pt] = 0;
        if constexpr (Trace)
            traceScores[us][Pt] = score;
        return score;
    }
    constexpr bool HasSafeSquareBonus = Pt >= Magician1 && Pt <= Magician2;  // Warriors and Assassins too
    constexpr bool Pins = Pt == Assassin || Pt == Warrior || Pt == Bondsman || Pt == Zarn;
    SafeSquareInputs safeSquares{};
    if constexpr (HasSafeSquareBonus)
        safeSquares = SafeSquareInputs::of<Pt>(us, pos, ctx, in);
    Bitboard pinSquares = 0;
    if constexpr (Pins)
        pinSquares = pinReach<Pt>(us, ctx, in.secondLeaderSquare);
    // Where an enemy Sword or Magician1 threatens a piece of this type.
    Bitboard threatened = 0;
    if constexpr (Pt != Sword) {
        if (swordCanCapture(Pt))
            threatened |= ctx.attackedBy[~us][Sword];
    }
    if constexpr (Pt != Magician1)
        threatened |= ctx.attackedBy[~us][Magician1];

    // The set and the mobility are summed in locals: the per-piece terms
    // read the type's set only through the argument given them.
    Bitboard attacks = 0;
    Score typeMobility = ScoreZero;
    const int32_t* list = pos.pieceList[us][Pt];
    for (int i = 0; i < n; ++i) {
        const Square s = list[i];
        const Bitboard b = pieceAttackSet<Pt>(pos, s, in);
        attacks |= b;

        // Counts stay below MobilityCounts: the largest set (a Bondsman's)
        // has 28 squares.
        if constexpr (Pt == Warrior)
            typeMobility += MobilityTable[Pt][popCount(b & in.mountArea)];
        else if constexpr (Pt == Bondsman) {
            if (!rules.bondsmenLeaders)
                typeMobility += MobilityTable[Pt][popCount(b & in.mountArea)];
        } else if constexpr (Pt < Bondsman)
            typeMobility += MobilityTable[Pt][popCount(b & in.mobilityArea)];

        if (threatened & SquareMask[s])
            score -= threatPenalty<Pt>(us, ctx, s);
        if constexpr (HasSafeSquareBonus)
            score += safeSquareBonus<Pt>(safeSquares, attacks, s);
        if constexpr (Pins) {
            if (pinSquares & SquareMask[s])
                score += pinBonus<Pt>(us, pos, ctx, s, in.secondLeaderSquare);
        }
    }
    ctx.attackedBy[us][Pt] = attacks;
    mobility += typeMobility;

    if constexpr (Trace)
        traceScores[us][Pt] = score;
    return score;
}

// Runs the evaluators of one colour in their fixed order (each may read the
// sets of those before it), then builds the colour's union sets.
template <bool Trace>
Score evaluateSide(Color us, const Position& pos, EvalContext& ctx, Score& mobility) {
    const Color them = ~us;
    mobility = ScoreZero;

    Bitboard own = pos.byColor[us];
    if (rescueGeneral)
        own |= pos.siege1Towers;

    SideInputs in;
    in.blocked = occupied(pos) | towerSquares(pos);
    in.mobilityArea = ~(own | ctx.attackedBy[them][Sword]);
    in.mountArea = rules.swordsCaptureMounts ? in.mobilityArea : ~own;
    in.ownMounts = piecesOfTypes(pos, us, Warrior, Bondsman, Zarn);
    in.othersOccupied = occupied(pos) & ~in.ownMounts;
    in.xrayScreens = piecesOf(pos, us, Archer) | (rules.swordsCaptureMounts ? piecesOf(pos, us, Sword) : 0);
    in.diagonalXrayGate = in.ownMounts | in.xrayScreens;
    in.diagonalXrayBlockers = in.othersOccupied & ~in.xrayScreens;
    in.orthogonalScreenTypes = piecesOfTypes(pos, us, Archer, Assassin);
    in.safeSquareFlip = us == WHITE ? 0 : 56;
    // The enemy Sword and Magician1 sets are complete by now: Black reads
    // White's from step 3, White reads Black's own.
    in.huntedBySwords = ctx.attackedBy[them][Sword];
    in.huntedBySteps = ctx.attackedBy[them][Magician1];
    for (Bitboard b = piecesOf(pos, them, Archer); b;)
        in.huntedBySteps |= StepTargets[Archer][popLsb(b)];
    for (Bitboard b = piecesOf(pos, them, Assassin); b;)
        in.huntedBySteps |= StepTargets[Assassin][popLsb(b)];
    in.secondLeaderSquare = rules.bondsmenLeaders && !ctx.singleLeader[them]
                                ? bondsmanSquare(pos, them, ctx.leaderSq[them])
                                : NoSquare;

    Score score = evaluatePieces<Sword, Trace>(us, pos, ctx, mobility, in);
    score += evaluatePieces<Magician1, Trace>(us, pos, ctx, mobility, in);
    score += evaluatePieces<Assassin, Trace>(us, pos, ctx, mobility, in);
    score += evaluatePieces<Archer, Trace>(us, pos, ctx, mobility, in);
    score += evaluatePieces<Magician, Trace>(us, pos, ctx, mobility, in);
    score += evaluatePieces<Warrior, Trace>(us, pos, ctx, mobility, in);
    score += evaluatePieces<Magician2, Trace>(us, pos, ctx, mobility, in);
    score += evaluatePieces<Bondsman, Trace>(us, pos, ctx, mobility, in);

    // A Bondsman leader has been evaluated with the Bondsmen.
    switch (ctx.leaderType[us]) {
    case Zarn: score += evaluatePieces<Zarn, Trace>(us, pos, ctx, mobility, in); break;
    case Zarn_archer: score += evaluatePieces<Zarn_archer, Trace>(us, pos, ctx, mobility, in); break;
    case Zarn_sword: score += evaluatePieces<Zarn_sword, Trace>(us, pos, ctx, mobility, in); break;
    default: break;
    }

    const Bitboard* a = ctx.attackedBy[us];
    ctx.attackedByNoSwords[us] = a[ctx.leaderType[us]] | a[Bondsman] | a[Warrior] | a[Magician] | a[Magician1];
    ctx.attackedBy[us][0] = ctx.attackedByNoSwords[us] | a[Sword];
    return score;
}

// --- Whole-position terms -----------------------------------------------------------

// One colour attacking the other: undefended enemy minor pieces and weak enemy pieces
// under attack.
Score threatScore(Color us, const Position& pos, const EvalContext& ctx) {
    const Color them = ~us;
    const Bitboard theirs = pos.byColor[them];

    const Bitboard undefended = piecesOfTypes(pos, them, Assassin, Archer, Magician) & ~ctx.attackedBy[them][0];
    const Score bonus = !undefended ? ScoreZero : moreThanOne(undefended) ? 2 * UndefendedPieceBonus : UndefendedPieceBonus;

    const Bitboard protectedSquares =
        ctx.attackedBy[them][Assassin] | (rules.swordsCaptureMounts ? ctx.attackedBy[them][Sword] : ctx.attackedBy[them][Archer]);
    const Bitboard weak = theirs & ctx.attackedBy[us][0] & ~protectedSquares;
    if (!weak)
        return bonus;

    // Each attacking type scores once against each type among its targets,
    // up to the enemy leader's type. The few targets are walked square by
    // square into a set of types rather than testing every type.
    Score score = bonus;
    const uint32_t victimTypes = (2u << ctx.leaderType[them]) - 1;
    for (int pt = Assassin; pt <= ctx.leaderType[us]; ++pt) {
        Bitboard targets = weak & ctx.attackedBy[us][pt];
        if (!targets)
            continue;
        uint32_t types = 0;
        while (targets)
            types |= 1u << typeOf(pos.boardPieces[popLsb(targets)]);
        types &= victimTypes;
        // Without swordsCaptureMounts only the mounts' threats count against
        // a type that the enemy Swords cover.
        const bool mountAttacker = pt == Warrior || pt == Bondsman || pt == Zarn;
        while (types) {
            const int vt = std::countr_zero(types);
            types &= types - 1;
            if (!rules.swordsCaptureMounts && !mountAttacker && (pos.byType[vt] & ctx.attackedBy[them][Sword]))
                continue;
            score += ctx.threats[pt][vt];
        }
    }
    return score;
}

// Safe squares in the own centre, twice over where own Swords stand in front.
int spaceCount(Color us, const Position& pos, const EvalContext& ctx) {
    const Color them = ~us;
    const Bitboard swords = piecesOf(pos, us, Sword);
    const Bitboard safe = SpaceMask[us] & ~swords & ~ctx.attackedBy[them][Sword] &
                          (ctx.attackedBy[us][0] | ~ctx.attackedBy[them][0]);
    Bitboard behind = swords;
    if (us == WHITE)
        behind |= (swords >> 8) | (swords >> 16) | (swords >> 24);
    else
        behind |= (swords << 8) | (swords << 16) | (swords << 24);
    return popCount(safe) + popCount(safe & behind);
}

// Bonus for trading down while ahead of the root's Sword balance.
Score tradeBonus(Color us, const Position& pos) {
    const Color them = ~us;
    const int32_t mg = mgValue(pos.st->psqScore);
    const int32_t advantage = us == WHITE ? mg - rootSwordBalance : rootSwordBalance - mg;
    if (advantage < 1)
        return ScoreZero;
    const int32_t lost = rootPieceMaterial[them] - pos.st->npm[them];
    if (lost < 1)
        return ScoreZero;

    int bonus = lost < 600 ? 50 : lost < 650 ? 55 : lost < 1600 ? 60 : 70;
    bonus += advantage >= 1480 ? 60 : advantage >= 1180 ? 50 : 0;
    if (us == rootColor && rootMoveWasForcing(pos))
        bonus += 15;
    // The rescue blend scales this term to 0.4; undo that in "rescuegeneral".
    // bonus * 5 / 2 equals trunc(bonus / 0.4) for every bonus here.
    if (rescueGeneral && !rescueZarn)
        bonus = bonus * 5 / 2;
    return makeScore(bonus, bonus);
}

// Penalty per enemy piece attacking the own carrier of a captive.
Score captiveSafety(Color us, const Position& pos) {
    const Color them = ~us;
    const Square q = rescueGeneral ? pos.siege1CaptiveSquare : pos.siege2CaptiveSquare[us];
    if (q < 0 || q >= SquareNb)
        return ScoreZero;
    const Piece carrier = pos.boardPieces[q];
    if (carrier == NoPiece || colorOf(carrier) != us)
        return ScoreZero;

    Bitboard attackers = squareAttackers(pos, q, occupied(pos), pos.byColor[them], them);
    if (isMount(typeOf(carrier)) && !rules.swordsCaptureMounts)
        attackers &= ~(pos.byType[Sword] | pos.byType[Zarn_sword]);
    return makeScore(-50, -50) * popCount(attackers);
}

// Leader safety and leader threat of one colour: shown by the trace only.
void zarnSafety(Color us, const Position& pos, const EvalContext& ctx) {
    const Color them = ~us;
    Bitboard free = ctx.attackedBy[us][ctx.leaderType[us]] & ~ctx.attackedByNoSwords[them] & ~pos.byColor[us];
    if (rescueGeneral)
        free &= ~pos.siege1Towers;
    const int n = popCount(free);

    Score safety = makeScore(2 * n, 3 * n);
    if (const Square leader = ctx.leaderSq[us]; leader != NoSquare) {
        Bitboard defenders = pos.byColor[us] & StepTargets[Archer][leader];
        while (defenders)
            safety += ZarnDefenderBonus[typeOf(pos.boardPieces[popLsb(defenders)])];
    }
    if (rules.bondsmenLeaders && hasTwoLeaders(pos, us))
        safety += BondsmenLeadersSafetyBonus;

    Score threat = ScoreZero;
    if (const Square enemyLeader = ctx.leaderSq[them]; enemyLeader != NoSquare) {
        Bitboard attackers = pos.byColor[us] & StepTargets[Warrior][enemyLeader];
        while (attackers)
            threat += ZarnZoneAttackBonus[typeOf(pos.boardPieces[popLsb(attackers)])];
    }
    traceScores[us][TraceZarnSafety] = safety;
    traceScores[us][TraceZarnThreat] = threat;
}

// Score half / display unit, formed in double precision. The volatile store
// rounds away any wider intermediate (the x87 unit of 32-bit builds), so the
// truncated figure is the same on every build.
double inUnits(int32_t v) {
    volatile double units = double(v) / double(SwordValueMg);
    return units;
}

int32_t hundredths(int32_t v) {
    volatile double h = inUnits(v) * 100.0;
    return int32_t(h);
}

// Each half of a Score holds 16 bits, and a board crowded with pieces of
// one side holds more material than that: the halves then wrap around. The
// rest of the evaluation (piece-square bonuses and every other term) stays
// far inside 16 bits, so a half is recovered as the value nearest to the
// material balance of its phase that agrees with it modulo 2^16.
// Below this material balance no half can have wrapped.
constexpr int32_t WrapFreeMaterial = 16384;

[[nodiscard]] int32_t materialBalance(const Position& pos, Phase phase) {
    int32_t balance = 0;
    for (int pt = Sword; pt <= Zarn_sword; ++pt)
        balance += (pos.Piececount[WHITE][pt] - pos.Piececount[BLACK][pt]) * PieceValue[phase][pt];
    return balance;
}

[[nodiscard]] Value unwrapHalf(Value half, int32_t balance) {
    return balance + int16_t(uint16_t(uint32_t(half - balance) & 0xFFFFu));
}

// The halves of s as wide values. An end-game half that wrapped by k times
// 2^16 has also moved the middle-game half read back by k.
void unwrapScore(Score s, int32_t mgBalance, int32_t egBalance, Value& mg, Value& eg) {
    const Value egRead = egValue(s);
    eg = unwrapHalf(egRead, egBalance);
    mg = unwrapHalf(mgValue(s) - (eg - egRead) / 65536, mgBalance);
}

template <bool Trace>
Value doEvaluate(const Position& pos, MaterialTable& table, Value& margin, std::ostream* out) {
    ++pos.statistics.evaluations;
    margin = 0;

    // Step 1. Material and piece-square scores with the tempo bonus.
    Score s = pos.sideToMove == WHITE ? Tempo : -Tempo;
    addScore(s, pos.st->psqScore);

    // Step 2. The material record; a lone-leader evaluator decides alone.
    EvalContext ctx{};
    ctx.material = &materialProbe(pos, table);
    if (const Endgame* endgame = ctx.material->evaluator) {
        const Value v = (*endgame)(pos);
        if constexpr (Trace)
            *out << std::showpos << "Total evaluation: " << inUnits(v) << "(" << hundredths(v) << ") (v=" << v
                 << ")";
        return v;
    }

    ctx.threats = currentThreatTable();
    ctx.mobilityWeight = MobilityWeight.load(std::memory_order_relaxed);
    ctx.spaceWeight = SpaceWeight.load(std::memory_order_relaxed);
    for (Color c : {WHITE, BLACK}) {
        ctx.leaderSq[c] = leaderSquare(pos, c);
        ctx.leaderType[c] = ctx.leaderSq[c] == NoSquare ? Zarn : typeOf(pos.boardPieces[ctx.leaderSq[c]]);
        ctx.singleLeader[c] = isSingleLeader(pos, c);
    }

    // Step 3. Black's evaluators read White's Sword and Magician1 reach
    // before White's own evaluators have run.
    for (Bitboard b = piecesOf(pos, WHITE, Sword); b;)
        ctx.attackedBy[WHITE][Sword] |= StepTargets[Sword][popLsb(b)];
    for (Bitboard b = piecesOf(pos, WHITE, Magician1); b;)
        ctx.attackedBy[WHITE][Magician1] |= StepTargets[Magician1][popLsb(b)];

    // Step 4. Piece-type terms, Black first.
    Score mobility[ColorNb];
    subScore(s, evaluateSide<Trace>(BLACK, pos, ctx, mobility[BLACK]));
    addScore(s, evaluateSide<Trace>(WHITE, pos, ctx, mobility[WHITE]));

    // Step 5. Mobility.
    addScore(s, applyWeight(mobility[WHITE] - mobility[BLACK], ctx.mobilityWeight));

    // Step 6. Threats.
    const Score threats[ColorNb] = {threatScore(WHITE, pos, ctx), threatScore(BLACK, pos, ctx)};
    addScore(s, threats[WHITE] - threats[BLACK]);

    // Step 7. Space, only with enough material on the board.
    const int32_t spaceWeight = ctx.material->spaceWeight;
    int space[ColorNb] = {0, 0};
    if (spaceWeight != 0) {
        space[WHITE] = spaceCount(WHITE, pos, ctx);
        space[BLACK] = spaceCount(BLACK, pos, ctx);
        addScore(s, applyWeight(makeScore((space[WHITE] - space[BLACK]) * spaceWeight, 0), ctx.spaceWeight));
    }

    // Step 8. Trade bonus.
    const Score trades[ColorNb] = {tradeBonus(WHITE, pos), tradeBonus(BLACK, pos)};
    addScore(s, trades[WHITE] - trades[BLACK]);

    // Step 9. Rescue game types: material and siege score count in full,
    // everything else at 0.4 (x * 2 / 5 truncates exactly as 0.4 * x does
    // in double precision for every 16-bit x).
    const auto& count = pos.Piececount;
    const int32_t material = (count[WHITE][Sword] - count[BLACK][Sword]) * SwordValueMg +
                             (count[WHITE][Magician1] - count[BLACK][Magician1]) * 250 + pos.st->npm[WHITE] -
                             pos.st->npm[BLACK];
    Score captive[ColorNb] = {ScoreZero, ScoreZero};
    if (rescueGeneral || rescueZarn) {
        captive[WHITE] = captiveSafety(WHITE, pos);
        captive[BLACK] = captiveSafety(BLACK, pos);
        Score rest = s;
        addScore(rest, captive[WHITE] - captive[BLACK]);
        subScore(rest, makeScore(material, material));
        s = pos.st->siegeScore;
        addScore(s, makeScore(material, material));
        addScore(s, makeScore(mgValue(rest) * 2 / 5, egValue(rest) * 2 / 5));
    }

    // Step 10. Interpolate by the game phase (the end-game scale is always
    // the normal 64/64) and round to the nearest multiple of 8, halves up.
    // The halves are first recovered where the material overflows them.
    Value mg = mgValue(s);
    Value eg = egValue(s);
    if (material > WrapFreeMaterial || material < -WrapFreeMaterial) {
        if (rescueGeneral || rescueZarn)
            unwrapScore(s, material, material, mg, eg);
        else
            unwrapScore(s, materialBalance(pos, MG), materialBalance(pos, EG), mg, eg);
    }
    const GamePhase phase = ctx.material->gamePhase;
    Value v = (mg * phase + eg * (PhaseMidgame - phase)) / PhaseMidgame;
    v = (v + 4) & ~7;
    // However large the material surplus, a static value is never a mate.
    v = std::clamp(v, -(MateInMaxPlyValue - 1), MateInMaxPlyValue - 1);

    if constexpr (Trace) {
        zarnSafety(WHITE, pos, ctx);
        zarnSafety(BLACK, pos, ctx);
        traceScores[WHITE][TraceMaterial] = pos.st->psqScore;
        traceScores[WHITE][TraceImbalance] = makeScore(ctx.material->value, ctx.material->value);
        for (Color c : {WHITE, BLACK}) {
            traceScores[c][TraceMobility] = applyWeight(mobility[c], ctx.mobilityWeight);
            traceScores[c][TraceThreats] = threats[c];
            if (spaceWeight != 0)
                traceScores[c][TraceSpace] = applyWeight(makeScore(space[c] * spaceWeight, 0), ctx.spaceWeight);
            traceScores[c][TraceTradeBonus] = trades[c];
            traceScores[c][TraceCaptiveSafety] = captive[c];
        }
        traceScores[WHITE][TraceTotal] = s;

        *out << "\nUncertainty margin: White: " << inUnits(margin) << ", Black: " << inUnits(margin)
             << "\nScaling: " << std::noshowpos << std::setw(6) << 100.0 * phase / 128.0 << "% MG, "
             << std::setw(6) << (1.0 - phase / 128.0) * 100.0 << "% * " << std::setw(6) << 100.0 << "% EG.\n"
             << "Total evaluation: " << inUnits(v) << "(" << hundredths(v) << ") (v=" << v << ")";
    }

    return pos.sideToMove == WHITE ? v : -v;
}

}  // namespace

Value evaluate(const Position& pos, MaterialTable& table, Value& margin) {
    return doEvaluate<false>(pos, table, margin, nullptr);
}

Value evaluateTraced(const Position& pos, MaterialTable& table, Value& margin, std::ostream& out) {
    out << std::showpos << std::fixed << std::setprecision(2);
    return doEvaluate<true>(pos, table, margin, &out);
}

}  // namespace varlok
