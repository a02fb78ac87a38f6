/*
 * Holds the piece values, piece-square scores and hash keys, and recomputes the values when rule
 * options change. The bonus grids become a per-type table at compile time. initPieceSquare adds a
 * type's value to its bonuses for White and stores the negated, rank-mirrored entry for Black.
 * initKeysAndTables draws all keys from one seeded generator and fills the tables from the
 * starting values. setRuleValues then rewrites the rule-dependent values, the magician reach and
 * the exchange order, and applyRuleValues also refreshes the current state's cached psqScore and
 * npm. The compute functions rebuild keys, scores and npm from the board.
 */
#include "board/values.h"

#include "board/bitboard.h"
#include "board/piece.h"

namespace varlok {

// Only types up to Warrior are listed; the other types start at zero until setRuleValues stores
// them. The Black codes 16 and up are copied from the White entries.
int32_t PieceValue[2][PieceNb] = {
    {0, 275, 250, 600, 650, 0, 1600},
    {0, 300, 240, 625, 700, 0, 1700},
};
int32_t SwordValueMg = 275;

Score PieceSquareScore[PieceNb][SquareNb] = {};
int32_t TypesByValue[2][PieceTypeNb] = {};

Key psqKeys[ColorNb][PieceTypeNb][SquareNb] = {};
Key sideKey = 0;
Key exclusionKey = 0;
Key captiveSquareKeys[CaptiveSquareKeyCount] = {};
Key towerCountKeys[TowerCountKeyCount] = {};

namespace {

constexpr Score S(int mg, int eg) { return makeScore(mg, eg); }

// Grids as written for people: rank 8 first, files a to h.
using Grid = Score[8][8];

// Grid of type 1 (Sword)
constexpr Grid SwordGrid = {
    {S(-39, -30), S(-9, -12), S(0, -10), S(-1, -10), S(-2, -10), S(-3, -10), S(-10, -12), S(-40, -30)},
    {S(-27, -8), S(-2, 0), S(4, 2), S(14, 4), S(14, 4), S(4, 2), S(-2, 0), S(-22, -8)},
    {S(-27, -8), S(5, 2), S(12, 4), S(17, 6), S(15, 6), S(10, 4), S(4, 2), S(-23, -8)},
    {S(-27, -8), S(11, 4), S(19, 8), S(37, 16), S(36, 16), S(18, 8), S(9, 4), S(-24, -8)},
    {S(-27, -8), S(10, 4), S(18, 8), S(59, 16), S(58, 16), S(17, 8), S(9, 4), S(-25, -8)},
    {S(-27, -8), S(5, 2), S(10, 4), S(37, 6), S(36, 6), S(9, 4), S(4, 2), S(-27, -8)},
    {S(-27, -8), S(3, 0), S(5, 2), S(15, 4), S(14, 4), S(4, 2), S(2, 0), S(-28, -8)},
    {S(-39, -30), S(-10, -12), S(-1, -10), S(-2, -10), S(-3, -10), S(-4, -10), S(-10, -12), S(-40, -30)},
};
// Grid of types 2, 3, 4, 5, 7 (Magician1, Assassin, Archer, Magician, Magician2)
constexpr Grid MinorGrid = {
    {S(-192, -104), S(-66, -79), S(-38, -55), S(-24, -42), S(-25, -42), S(-39, -55), S(-67, -79), S(-193, -104)},
    {S(-52, -79), S(8, -30), S(2, -30), S(14, -17), S(13, -17), S(1, -30), S(7, -30), S(-53, -79)},
    {S(-10, -55), S(15, -20), S(44, -6), S(57, 5), S(56, 5), S(42, -6), S(14, -20), S(-11, -55)},
    {S(-10, -42), S(14, -17), S(43, 5), S(56, 18), S(55, 18), S(41, 5), S(13, -17), S(-11, -42)},
    {S(-24, -42), S(0, -17), S(28, 5), S(41, 18), S(41, 18), S(27, 5), S(1, -17), S(-25, -42)},
    {S(-52, -55), S(-4, -20), S(3, -6), S(13, 5), S(13, 5), S(1, -6), S(-5, -20), S(-53, -55)},
    {S(-92, -79), S(-14, -30), S(-7, -30), S(-7, -17), S(-8, -17), S(-10, -30), S(-15, -30), S(-93, -79)},
    {S(-134, -104), S(-106, -79), S(-79, -55), S(-66, -42), S(-67, -42), S(-80, -55), S(-107, -79), S(-135, -104)},
};
// Grid of type 6 (Warrior)
constexpr Grid WarriorGrid = {
    {S(-63, -104), S(-6, -79), S(0, -55), S(1, -42), S(-2, -42), S(-1, -55), S(-7, -79), S(-193, -104)},
    {S(-15, -79), S(13, -20), S(44, -30), S(58, -17), S(57, -17), S(43, -30), S(12, -20), S(-53, -79)},
    {S(-8, -55), S(16, -2), S(46, -6), S(60, 5), S(59, 5), S(45, -6), S(15, -2), S(-11, -55)},
    {S(-11, -42), S(14, 0), S(42, 5), S(56, 18), S(55, 18), S(41, 5), S(13, 0), S(-11, -42)},
    {S(-24, -42), S(2, 0), S(28, 5), S(42, 18), S(41, 18), S(27, 5), S(1, 0), S(-25, -42)},
    {S(-52, -55), S(-4, -2), S(2, -6), S(14, 5), S(13, 5), S(1, -6), S(-5, -2), S(-53, -55)},
    {S(-92, -79), S(-14, -20), S(-9, -30), S(-7, -17), S(-8, -17), S(-10, -30), S(-15, -20), S(-93, -79)},
    {S(-134, -104), S(-106, -79), S(-79, -55), S(-65, -42), S(-66, -42), S(-80, -55), S(-107, -79), S(-135, -104)},
};
// Grid of type 8 (Bondsman)
constexpr Grid BondsmanGrid = {
    {S(-9, -80), S(2, -54), S(4, -42), S(6, -30), S(5, -30), S(6, -42), S(4, -54), S(-10, -80)},
    {S(4, -54), S(5, -30), S(6, -18), S(10, -6), S(9, -6), S(8, -18), S(6, -30), S(2, -54)},
    {S(6, -42), S(7, -18), S(8, -6), S(12, 6), S(11, 6), S(10, -6), S(8, -18), S(7, -42)},
    {S(12, -30), S(13, -6), S(18, 6), S(17, 18), S(16, 18), S(15, 6), S(14, -6), S(11, -30)},
    {S(11, -30), S(12, -6), S(17, 6), S(16, 18), S(15, 18), S(14, 6), S(13, -6), S(10, -30)},
    {S(10, -42), S(13, -18), S(16, -6), S(15, 6), S(14, 6), S(13, -6), S(12, -18), S(9, -42)},
    {S(9, -54), S(12, -30), S(15, -18), S(14, -6), S(13, -6), S(12, -18), S(11, -30), S(8, -54)},
    {S(-9, -80), S(9, -54), S(6, -42), S(4, -30), S(3, -30), S(5, -42), S(8, -54), S(-10, -80)},
};
// Grid of types 9, 10, 11 (Zarn, Zarn_archer, Zarn_sword)
constexpr Grid ZarnGrid = {
    {S(-30, -80), S(-13, -54), S(-10, -42), S(-9, -30), S(-8, -30), S(-7, -42), S(-10, -54), S(-20, -80)},
    {S(-16, -54), S(-11, -30), S(-8, -18), S(-6, -6), S(-5, -6), S(-4, -18), S(-3, -30), S(-5, -54)},
    {S(-14, -42), S(-9, -18), S(-6, -6), S(-3, 6), S(-2, 6), S(-1, -6), S(-2, -18), S(0, -42)},
    {S(-12, -30), S(-7, -6), S(-4, 6), S(-2, 18), S(-1, 18), S(2, 6), S(0, -6), S(-1, -30)},
    {S(-10, -30), S(-6, -6), S(-3, 6), S(1, 18), S(2, 18), S(4, 6), S(5, -6), S(2, -30)},
    {S(-8, -42), S(-5, -18), S(-1, -6), S(3, 6), S(5, 6), S(6, -6), S(8, -18), S(1, -42)},
    {S(-6, -54), S(-3, -30), S(2, -18), S(5, -6), S(7, -6), S(8, -18), S(10, -30), S(-2, -54)},
    {S(-15, -80), S(-5, -54), S(-2, -42), S(3, -30), S(1, -30), S(4, -42), S(5, -54), S(-10, -80)},
};

// One row per type 0..11; row 0 stays zero.
struct BonusTable {
    Score v[12][SquareNb];
};

constexpr void fillType(BonusTable& t, int pieceType, const Grid& g) {
    // Grids start at rank 8, so row 7 - rank flips them. For example, d4 (27) has rank 3 and file
    // 3 and reads row 4, column 3, which for Swords is S(59, 16).
    for (Square s = 0; s < SquareNb; ++s)
        t.v[pieceType][s] = g[7 - rankOf(s)][fileOf(s)];
}

constexpr BonusTable makeBonusTable() {
    BonusTable t{};
    fillType(t, Sword, SwordGrid);
    for (int pt : {Magician1, Assassin, Archer, Magician, Magician2})
        fillType(t, pt, MinorGrid);
    fillType(t, Warrior, WarriorGrid);
    fillType(t, Bondsman, BondsmanGrid);
    for (int pt : {Zarn, Zarn_archer, Zarn_sword})
        fillType(t, pt, ZarnGrid);
    return t;
}

constexpr BonusTable Bonus = makeBonusTable();

struct ValuePair {
    int mg;
    int eg;
};

// Magician and Magician2 values by demotion reach 0, 1, 2. The reach-0
// entries are raised in "rescuegeneral" while every tower stands.
ValuePair magicianChoices[3] = {{1025, 575}, {1425, 975}, {2250, 1800}};
ValuePair magician2Choices[3] = {{1450, 1150}, {1850, 1550}, {2250, 1950}};
// These are the pairs in use; applyDemotionSquareRules picks them from the tables above.
ValuePair magicianPair = magicianChoices[0];
ValuePair magician2Pair = magician2Choices[0];

// Any setting other than 1 or 2, such as 3, selects reach 0.
int reachIndex(int32_t setting) { return setting == 1 || setting == 2 ? setting : 0; }

void storeValue(int pieceType, ValuePair v) {
    // Writing both halves and then rerunning initPieceSquare keeps PieceSquareScore in step with
    // PieceValue. The Black value entries are copied later by the caller.
    PieceValue[MG][pieceType] = v.mg;
    PieceValue[EG][pieceType] = v.eg;
    initPieceSquare(pieceType, v.mg, v.eg);
}

}  // namespace

const Score (&PieceSquareBonus)[12][SquareNb] = Bonus.v;

void initPieceSquare(int pieceType, int mg, int eg) {
    // White's entry on s is the bonus plus makeScore(mg, eg). Black's code 16 + pt on s ^ 56 (a1 =
    // 0 becomes a8 = 56) gets its unsigned negation, so Black material subtracts in one wrapping
    // sum.
    const uint32_t v = uint32_t(makeScore(mg, eg));
    for (Square s = 0; s < SquareNb; ++s) {
        const uint32_t white = uint32_t(PieceSquareBonus[pieceType][s]) + v;
        PieceSquareScore[pieceType][s] = Score(white);
        PieceSquareScore[16 + pieceType][s ^ 56] = Score(0u - white);
    }
}

void initKeysAndTables() {
    // Every key depends on this drawing order.
    SmallFastRandom rng(73);
    for (int c = 0; c < ColorNb; ++c)
        for (int pt = 0; pt < 12; ++pt)
            for (Square s = 0; s < SquareNb; ++s)
                psqKeys[c][pt][s] = rng.rand64();
    sideKey = rng.rand64();
    exclusionKey = rng.rand64();
    for (int i = 0; i < CaptiveSquareKeyCount; ++i) {
        captiveSquareKeys[i] = rng.rand64();
        (void)rng.rand64();
    }
    for (int i = 0; i < TowerCountKeyCount; ++i)
        towerCountKeys[i] = rng.rand64();

    // Copies each type's starting values to its Black code and folds them into the piece-square
    // scores. setRuleValues later overwrites the rule-dependent types.
    for (int pt = 0; pt < 12; ++pt) {
        PieceValue[MG][16 + pt] = PieceValue[MG][pt];
        PieceValue[EG][16 + pt] = PieceValue[EG][pt];
        initPieceSquare(pt, PieceValue[MG][pt], PieceValue[EG][pt]);
    }
}

void applyDemotionSquareRules() {
    constexpr int ReachRows[3] = {RowMagicianReach0, RowMagicianReach1, RowMagicianReach2};
    // The attack row and the value pair share one index; for example, power setting 2 selects
    // RowMagicianReach2 and 2250 / 1950 for Magician2.
    const int power = reachIndex(rules.powerMagicianExtendedDemotionSqs);
    copyStepAttacks(Magician2, ReachRows[power]);
    magician2Pair = magician2Choices[power];
    const int plain = reachIndex(rules.magicianExtendedDemotionSqs);
    copyStepAttacks(Magician, ReachRows[plain]);
    magicianPair = magicianChoices[plain];
}

void setRuleValues(const Position& pos) {
    const ValuePair sword = rules.swordsCaptureMounts ? ValuePair{275, 275} : ValuePair{200, 205};
    const ValuePair bondsman = rules.bondsmenLeaders ? ValuePair{2100, 2200} : ValuePair{1800, 1900};
    // Both Zarn halves come from the Bondsman's middle-game value: 2100 gives 2300 and 2500.
    const ValuePair zarn{bondsman.mg + 200, bondsman.mg + 400};

    // Untouched towers make the magicians, the only tower breakers, worth more.
    const bool towersIntact = rescueGeneral && pos.siege1Towers == siegeTowers;
    // These must be set before applyDemotionSquareRules, which copies the chosen entry into
    // magicianPair and magician2Pair. Setting them afterwards would leave the old values in use.
    magicianChoices[0] = towersIntact ? ValuePair{1225, 775} : ValuePair{1025, 575};
    magician2Choices[0] = towersIntact ? ValuePair{1750, 1450} : ValuePair{1450, 1150};

    applyDemotionSquareRules();

    // With Swords taking mounts and bondsmen as leaders, zarn.mg is 2300. The Zarn_sword then gets
    // 275 + 2300 - 1675 = 900, with 910 in the end game, and the Zarn_archer gets 1150 and 1170.
    const int zarnSwordMg = sword.mg + zarn.mg - 1675;
    const ValuePair zarnSword{zarnSwordMg, zarnSwordMg + 10};
    const ValuePair zarnArcher{zarn.mg - 1150, zarn.mg - 1130};
    SwordValueMg = sword.mg;

    storeValue(Sword, sword);
    storeValue(Bondsman, bondsman);
    storeValue(Magician, magicianPair);
    storeValue(Magician2, magician2Pair);
    storeValue(Zarn_sword, zarnSword);
    storeValue(Zarn_archer, zarnArcher);
    storeValue(Zarn, zarn);

    // Runs after every storeValue so the Black codes receive the final values.
    for (int pt = 0; pt < 12; ++pt) {
        PieceValue[MG][16 + pt] = PieceValue[MG][pt];
        PieceValue[EG][16 + pt] = PieceValue[EG][pt];
    }
    // Must come last because it reads the values just stored.
    orderTypesByValue();
}

void orderTypesByValue() {
    // Stable insertion sort of the types 0..11 by middle-game value.
    int sorted[12];
    for (int pt = 0; pt < 12; ++pt) {
        int i = pt;
        // The strict comparison keeps equal-valued types in type order.
        while (i > 0 && PieceValue[MG][sorted[i - 1]] > PieceValue[MG][pt]) {
            sorted[i] = sorted[i - 1];
            --i;
        }
        sorted[i] = pt;
    }

    // The exchange order keeps the magicians together right after the five
    // cheapest types, since a magician's capture risk is judged with them.
    const auto isMagician = [](int pt) { return pt == Magician || pt == Magician2; };
    // The five cheapest come first, then any Magician or Magician2 not yet placed, then the rest
    // in sorted order. A Magician sorted eighth moves to sixth, and the types sorted sixth and
    // seventh shift back one place. Magician1 is not moved.
    int n = 0;
    bool placed[12] = {};
    for (int i = 0; i < 5; ++i) {
        TypesByValue[1][n++] = sorted[i];
        placed[sorted[i]] = true;
    }
    for (int i = 0; i < 12; ++i)
        if (isMagician(sorted[i]) && !placed[sorted[i]]) {
            TypesByValue[1][n++] = sorted[i];
            placed[sorted[i]] = true;
        }
    for (int i = 5; i < 12; ++i)
        if (!placed[sorted[i]])
            TypesByValue[1][n++] = sorted[i];

    // Row 0 is plain type order.
    for (int pt = 0; pt < 12; ++pt)
        TypesByValue[0][pt] = pt;
}

Key computeKey(const Position& pos) {
    Key k = 0;
    // Only piece-square keys and the side key go in; the loop walks every square in byType[0].
    for (Bitboard b = pos.byType[0]; b;) {
        const Square s = popLsb(b);
        const Piece pc = pos.boardPieces[s];
        k ^= psqKeys[colorOf(pc)][typeOf(pc)][s];
    }
    return pos.sideToMove == BLACK ? k ^ sideKey : k;
}

Key computeMaterialKey(const Position& pos) {
    Key k = 0;
    for (int c = 0; c < ColorNb; ++c)
        for (int pt = Sword; pt <= Zarn_sword; ++pt)
            for (int n = 0; n < pos.Piececount[c][pt]; ++n)
                k ^= psqKeys[c][pt][n];
    return k;
}

Score computePsqScore(const Position& pos) {
    uint32_t sum = 0;
    for (Bitboard b = pos.byType[0]; b;) {
        const Square s = popLsb(b);
        // The sum is taken as unsigned words, the same wrapping that addScore uses; Black entries
        // are already negated.
        sum += uint32_t(PieceSquareScore[pos.boardPieces[s]][s]);
    }
    return Score(sum);
}

int32_t computeNpm(const Position& pos, Color c) {
    int32_t npm = 0;
    // Starting at Assassin leaves Swords and Magician1 out of the sum; only middle-game values are
    // used.
    for (int pt = Assassin; pt <= Zarn_sword; ++pt)
        npm += pos.Piececount[c][pt] * PieceValue[MG][pt];
    return npm;
}

int32_t updateNpm(Position& pos, Color c) {
    return pos.st->npm[c] = computeNpm(pos, c);
}

void applyRuleValues(Position& pos) {
    // setRuleValues changes the tables the cached values came from, so the current state's
    // psqScore and both npm entries are recomputed. Only pos.st is refreshed.
    setRuleValues(pos);
    pos.st->psqScore = computePsqScore(pos);
    updateNpm(pos, WHITE);
    updateNpm(pos, BLACK);
}

}  // namespace varlok
