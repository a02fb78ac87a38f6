// Constants and tables of the static evaluation, and the three weights that
// the engine options set.
//
// Every pair is a packed Score (types.h): middle-game half above, end-game
// half below. Tables indexed by piece type cover 0..15; types without an
// entry hold (0, 0).
//
// Three things change at run time, all through evalInit: the mobility and
// space weights and the Zarn_sword row (11) of the threat table, which
// follows swordsCaptureMounts as it stood at the last evalInit. Both rows
// are kept as two complete tables and evalInit only switches the index, so
// a running search that reads the weights while an option changes sees one
// whole table or the other. The three values are relaxed atomics: the
// evaluation loads each once per call.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"

namespace varlok {

// Scales a pair by a weight pair: each half times the weight's half / 256,
// truncated toward zero.
[[nodiscard]] constexpr Score applyWeight(Score s, Score w) {
    return makeScore(mgValue(s) * mgValue(w) / 256, egValue(s) * egValue(w) / 256);
}

constexpr Score Tempo = makeScore(24, 11);
constexpr Score UndefendedPieceBonus = makeScore(25, 10);
constexpr Score BondsmenLeadersSafetyBonus = makeScore(10, 15);  // trace only
constexpr Score InternalMobilityWeight = makeScore(252, 344);
constexpr Score InternalSpaceWeight = makeScore(46, 0);

// Space mask by colour: files c to f of ranks 2 to 4 (White), 5 to 7 (Black).
constexpr Bitboard SpaceMask[ColorNb] = {0x3c3c3c00ull, 0x3c3c3c00000000ull};

constexpr int MobilityCounts = 32;

namespace evaldetail {

constexpr Score S(int mg, int eg) { return makeScore(mg, eg); }

struct MobilityRows {
    Score v[12][MobilityCounts];
};

// Rows of the listed counts; counts beyond a list are (0, 0) unless a tail
// value fills them up to a last count.
constexpr MobilityRows buildMobility() {
    MobilityRows t{};
    constexpr Score sword[] = {S(-30, -25), S(12, 7), S(18, 12), S(25, 18), S(32, 24)};
    constexpr Score magician1[] = {S(-35, -25), S(12, 7), S(18, 12), S(25, 18), S(35, 24)};
    constexpr Score archer[] = {S(-38, -33), S(-25, -23), S(-12, -13), S(0, -3), S(9, 7),
                                S(18, 15),   S(26, 22),   S(32, 24),   S(38, 27)};
    constexpr Score magician[] = {S(-38, -33), S(-25, -23), S(-12, -13), S(0, -3), S(5, 7),
                                  S(10, 17),   S(15, 22),   S(20, 27),   S(25, 30), S(30, 39),
                                  S(35, 49),   S(40, 59),   S(45, 70)};
    constexpr Score warrior[] = {S(-16, -24), S(-12, -17), S(-9, -10), S(-6, -5), S(-3, 0),  S(0, 7),
                                 S(3, 13),    S(5, 19),    S(8, 23),   S(10, 27), S(12, 32), S(15, 34),
                                 S(16, 35),   S(17, 35),   S(18, 35),  S(20, 35), S(22, 37), S(22, 37),
                                 S(24, 39),   S(24, 39)};
    auto fill = [&t](int type, const Score* row, int n) {
        for (int i = 0; i < n; ++i)
            t.v[type][i] = row[i];
    };
    fill(Sword, sword, 5);
    fill(Magician1, magician1, 5);
    fill(Assassin, archer, 9);
    fill(Archer, archer, 9);
    fill(Magician, magician, 13);
    fill(Magician2, magician, 13);
    fill(Warrior, warrior, 20);
    fill(Bondsman, warrior, 20);
    for (int i = 20; i <= 24; ++i)
        t.v[Warrior][i] = t.v[Bondsman][i] = S(28, 42);
    for (int i = 25; i < MobilityCounts; ++i)
        t.v[Bondsman][i] = S(30, 44);
    return t;
}

struct ThreatRows {
    Score v[2][PieceTypeNb][PieceTypeNb];
};

constexpr ThreatRows buildThreats() {
    // Columns are victim types 1..11.
    constexpr Score rows[9][11] = {
        {S(15, 25), S(15, 25), S(0, 0), S(24, 49), S(30, 60), S(41, 100), S(41, 100), S(41, 100), S(41, 100),
         S(25, 49), S(15, 39)},  // Assassin
        {S(15, 25), S(15, 25), S(24, 49), S(0, 0), S(30, 60), S(41, 100), S(41, 100), S(41, 100), S(41, 100),
         S(25, 49), S(15, 39)},  // Archer
        {S(0, 0), S(0, 0), S(16, 30), S(16, 30), S(0, 0), S(30, 60), S(0, 0), S(32, 65), S(35, 70), S(16, 30),
         S(0, 0)},  // Magician
        {S(7, 25), S(7, 25), S(15, 39), S(15, 39), S(20, 45), S(0, 0), S(17, 42), S(20, 45), S(24, 49), S(15, 39),
         S(10, 20)},  // Warrior
        {S(0, 0), S(0, 0), S(15, 39), S(15, 39), S(0, 0), S(15, 39), S(0, 0), S(17, 42), S(16, 41), S(15, 49),
         S(0, 0)},  // Magician2
        {S(7, 25), S(7, 25), S(15, 39), S(15, 39), S(20, 45), S(15, 39), S(17, 42), S(0, 0), S(20, 45), S(15, 39),
         S(10, 20)},  // Bondsman
        {S(7, 25), S(7, 25), S(15, 39), S(15, 39), S(20, 45), S(15, 39), S(17, 42), S(15, 39), S(0, 0), S(15, 39),
         S(10, 20)},  // Zarn
        {S(15, 25), S(15, 25), S(24, 49), S(24, 49), S(30, 60), S(38, 90), S(38, 90), S(39, 95), S(40, 98), S(0, 0),
         S(15, 25)},  // Zarn_archer
        {},
    };
    // Zarn_sword, without and with swordsCaptureMounts.
    constexpr Score zarnSword[2][11] = {
        {S(7, 15), S(7, 15), S(24, 49), S(24, 49), S(24, 49), S(0, 0), S(39, 95), S(0, 0), S(0, 0), S(24, 49),
         S(0, 0)},
        {S(7, 15), S(7, 15), S(24, 49), S(24, 49), S(24, 49), S(38, 90), S(39, 95), S(40, 98), S(41, 100),
         S(24, 49), S(0, 0)},
    };
    ThreatRows t{};
    for (int v = 0; v < 2; ++v) {
        for (int attacker = Assassin; attacker <= Zarn_archer; ++attacker)
            for (int victim = Sword; victim <= Zarn_sword; ++victim)
                t.v[v][attacker][victim] = rows[attacker - Assassin][victim - 1];
        for (int victim = Sword; victim <= Zarn_sword; ++victim)
            t.v[v][Zarn_sword][victim] = zarnSword[v][victim - 1];
    }
    return t;
}

struct SafeSquareRows {
    int32_t v[6][SquareNb];
};

// Ranks 3 to 6 of each type (files a to h); all other squares are 0.
constexpr SafeSquareRows buildSafeSquares() {
    constexpr int32_t ranks[6][4][8] = {
        {{0, 0, 4, 8, 8, 4, 0, 0}, {0, 2, 9, 15, 15, 9, 2, 0}, {0, 6, 15, 22, 22, 15, 6, 0}, {}},      // Magician1
        {{0, 0, 6, 12, 12, 6, 0, 0}, {0, 4, 12, 22, 22, 12, 4, 0}, {0, 5, 16, 26, 26, 16, 5, 0}, {}},  // Assassin
        {{0, 0, 4, 8, 8, 4, 0, 0}, {0, 4, 17, 26, 26, 17, 4, 0}, {0, 8, 26, 30, 30, 26, 8, 0}, {}},    // Archer
        {{0, 0, 10, 20, 20, 10, 0, 0}, {0, 6, 25, 35, 35, 25, 6, 0}, {0, 8, 12, 15, 15, 12, 8, 0}, {}},  // Magician
        {{0, 0, 5, 5, 5, 5, 0, 0}, {0, 5, 6, 12, 12, 12, 5, 0}, {0, 3, 8, 9, 9, 8, 3, 0}, {0, 0, 3, 3, 3, 0, 0, 0}},
        {{0, 0, 10, 20, 20, 10, 0, 0}, {0, 6, 25, 35, 35, 25, 6, 0}, {0, 8, 12, 15, 15, 12, 8, 0}, {}},  // Magician2
    };
    SafeSquareRows t{};
    for (int type = 0; type < 6; ++type)
        for (int r = 0; r < 4; ++r)
            for (int f = 0; f < 8; ++f)
                t.v[type][makeSquare(f, 2 + r)] = ranks[type][r][f];
    return t;
}

}  // namespace evaldetail

// By piece type and by the number of counted squares of one piece; only the
// types 1..8 are read.
inline constexpr evaldetail::MobilityRows MobilityTableRows = evaldetail::buildMobility();
inline constexpr const auto& MobilityTable = MobilityTableRows.v;

// By swordsCaptureMounts (0 or 1) and the type of the threatened piece.
inline constexpr Score SwordThreatPenalty[2][PieceTypeNb] = {
    {0, 0, evaldetail::S(15, 25), evaldetail::S(40, 50), evaldetail::S(45, 60), evaldetail::S(56, 70), 0,
     evaldetail::S(62, 75), 0, 0, evaldetail::S(56, 70), 0, 0, 0, 0, 0},
    {0, 0, evaldetail::S(15, 25), evaldetail::S(40, 50), evaldetail::S(45, 60), evaldetail::S(56, 70),
     evaldetail::S(56, 70), evaldetail::S(62, 75), evaldetail::S(76, 99), evaldetail::S(86, 118),
     evaldetail::S(84, 116), evaldetail::S(82, 114), 0, 0, 0, 0},
};

// By the type of a piece on a square that enemy Magician1s reach.
inline constexpr Score Magician1ThreatPenalty[PieceTypeNb] = {
    0, 0, 0, evaldetail::S(30, 35), evaldetail::S(32, 40), evaldetail::S(38, 45), evaldetail::S(38, 45),
    evaldetail::S(40, 47), evaldetail::S(58, 60), evaldetail::S(53, 69), evaldetail::S(52, 68), 0, 0, 0, 0, 0};

// ThreatTables[v][attacker type][victim type]: v = 0 holds the Zarn_sword
// row without swordsCaptureMounts, v = 1 with it; all other rows are equal.
inline constexpr evaldetail::ThreatRows ThreatTableRows = evaldetail::buildThreats();
inline constexpr const auto& ThreatTables = ThreatTableRows.v;

// Safe-square bonus of the types 2..7 (row = type - 2), by square from
// White's side (Black reads square ^ 56).
inline constexpr evaldetail::SafeSquareRows SafeSquareRows = evaldetail::buildSafeSquares();
inline constexpr const auto& SafeSquareBonus = SafeSquareRows.v;

// Trace-only leader safety terms, by piece type 0..11.
inline constexpr Score ZarnDefenderBonus[12] = {
    0, evaldetail::S(1, 1), evaldetail::S(1, 1), evaldetail::S(1, 1), evaldetail::S(2, 3), evaldetail::S(2, 3),
    evaldetail::S(3, 5), evaldetail::S(3, 5), evaldetail::S(3, 5), evaldetail::S(3, 5), evaldetail::S(2, 3),
    evaldetail::S(1, 1)};
inline constexpr Score ZarnZoneAttackBonus[12] = {
    0, evaldetail::S(1, 1), evaldetail::S(3, 3), evaldetail::S(6, 9), evaldetail::S(6, 9), evaldetail::S(12, 16),
    evaldetail::S(12, 16), evaldetail::S(14, 18), evaldetail::S(16, 20), evaldetail::S(12, 16),
    evaldetail::S(10, 14), evaldetail::S(8, 12)};

// Weights set by evalInit; before the first call they hold the values of
// the option defaults (100, 100, 100).
extern std::atomic<Score> MobilityWeight;
extern std::atomic<Score> SpaceWeight;
extern std::atomic<int32_t> threatTableIndex;

// The threat table that evalInit selected last.
[[nodiscard]] inline const Score (&currentThreatTable())[PieceTypeNb][PieceTypeNb] {
    return ThreatTables[threatTableIndex.load(std::memory_order_relaxed)];
}

// Turns the option values "Mobility (Middle Game)", "Mobility (Endgame)" and
// "Space" (100 = normal) into the weights, and selects the threat table of
// the current swordsCaptureMounts. Runs at start-up and whenever one of the
// evaluation options changes.
void evalInit(int mobilityMiddleGame, int mobilityEndgame, int space);

}  // namespace varlok
