// The vocabulary of the game: piece texts, the rule settings (their record
// is board/rule_settings.h), the game types with their start positions, and
// the small leader and royalty queries.
//
// Text tables indexed by piece code (colour * 16 + type) cover White 1..13
// and Black 17..29; those indexed by piece type cover 0..11 (TypeLetters
// also 12, the tower code). Accessors below return ' ' beyond a table's end.
//
// A colour's leader is its Zarn, else its Zarn_archer, else its Zarn_sword,
// else (rule bondsmenLeaders) its first Bondsman. A colour is royal (its
// leader can be in check) unless bondsmenLeaders is on and it has two
// leaders: two or more Bondsmen, or one Bondsman and a Zarn form.
//
// The rule settings, gameType and the rescue flags are process-wide; they are
// written only by the command thread and read by every search thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/position.h"
#include "board/rule_settings.h"
#include "board/types.h"

namespace varlok {

// Texts.
constexpr std::string_view PieceLetters = " SGNAMWHFKJI     sgnamwhfkji";
constexpr std::string_view ChessPieceLetters = " PNBRQK  pnbrqk";
constexpr std::string_view PieceDisplayLetters = " SMNAMWMFKKK#*   smnamwmfkkk#*";
constexpr std::string_view PieceDisplaySuffixes = "  -    +  AS      -    +  as";
constexpr std::string_view PieceDisplayPrefixes = "           -               -";
constexpr std::string_view TypeLetters = " SGNAMWHFKJI%";
constexpr std::string_view TypeLettersLower = " sgnamwhfkji%";
constexpr std::string_view TypeSanLetters = " SMNAMWMFKKK";
constexpr std::string_view TypeSanSuffixes = "  -    +  --";
constexpr std::string_view TypeSanPrefixes = "           -";
constexpr std::string_view PieceTypeName[PieceTypeNb] = {
    "",         "Sword",    "Magician1", "Assassin", "Archer", "Magician", "Warrior", "Magician2",
    "Bondsman", "Zarn",     "Zarn_archer", "Zarn_sword", "?",    "?",        "?",       "?"};
constexpr std::string_view ColorNames[ColorNb] = {"WHITE", "BLACK"};

// The character at index i of a text table, a blank beyond its end.
[[nodiscard]] constexpr char textAt(std::string_view table, int i) {
    return i >= 0 && size_t(i) < table.size() ? table[size_t(i)] : ' ';
}

// Reason of the last failed board validation; empty until one fails.
extern std::string lastError;

// Game type: index into GameTypeTable. rescueGeneral is set exactly when the
// type is 3, rescueZarn exactly when it is 4.
extern int32_t gameType;
extern int32_t rescueGeneral;
extern int32_t rescueZarn;

// Sets gameType together with the two rescue flags (startFen is left alone).
void setGameType(int32_t type);

struct StartSetup {
    Bitboard squares;  // occupied squares of the start position, 0 when absent
    const char* fen;   // start position text, "" when absent
};

struct GameTypeEntry {
    int32_t id;
    const char* name;
    StartSetup setups[2];
    int32_t openingExcludedType;  // the random opening move never moves this type
};

constexpr int GameTypeCount = 5;
constexpr Bitboard StartSquares = 0x1f1f0303c0c0f8f8ull;

constexpr GameTypeEntry GameTypeTable[GameTypeCount] = {
    {0, "basic", {{StartSquares, "wwwwa3/wksfa3/wn6/aa6/6AA/6NW/3AFSKW/3AWWWW w 0 1"}, {0, ""}}, Bondsman},
    {1, "magician", {{StartSquares, "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1"}, {0, ""}}, 0},
    {2, "powermagician", {{StartSquares, "wfwwa3/wksha3/wn6/aa6/6AA/6NW/3AHSKW/3AWWFW w 0 1"}, {0, ""}}, 0},
    {3,
     "rescuegeneral",
     {{StartSquares, "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1"},
      {StartSquares, "wfwma3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AMWFW w 0 1"}},
     0},
    {4, "rescuezarn", {{StartSquares, "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1"}, {0, ""}}, 0},
};

// Start position text of the current game; set with the game type by the
// commands that change it.
extern const char* startFen;

// Type a piece becomes by a base promotion, 0 for the types that never do.
constexpr int32_t BasePromotionType[PieceTypeNb] = {0, 6, 5, 6, 6, 7, 0, 0, 0, 0, 9, 9, 0, 0, 0, 0};

// Types that can promote on the base squares, 0-terminated; filled when the
// command loop starts.
extern int32_t BasePromotableTypes[PieceTypeNb];
void initBasePromotableTypes();

// The leader type whose demotion removes the leader; set when the command
// loop starts.
extern int32_t leaderDemotionCaptureType;
void initLeaderDemotionCaptureType();

// Queries; none changes the position. The leader queries run at every
// search node (move generation, check tests, evaluation), so they are inline.
[[nodiscard]] inline bool swordCanCapture(PieceType victim) {
    const bool mount = victim == Warrior || victim == Bondsman || victim == Zarn;
    return !mount || rules.swordsCaptureMounts != 0;
}

[[nodiscard]] inline int zarnFormCount(const Position& pos, Color c) {
    return pos.Piececount[c][Zarn] + pos.Piececount[c][Zarn_archer] + pos.Piececount[c][Zarn_sword];
}

[[nodiscard]] inline Square leaderSquare(const Position& pos, Color c) {
    const int32_t* count = pos.Piececount[c];
    const auto& list = pos.pieceList[c];
    if (count[Zarn] > 0)
        return list[Zarn][0];
    if (count[Zarn_archer] > 0)
        return list[Zarn_archer][0];
    if (count[Zarn_sword] > 0)
        return list[Zarn_sword][0];
    if (rules.bondsmenLeaders && count[Bondsman] > 0)
        return list[Bondsman][0];
    return NoSquare;
}

// Reports a colour without a leader (the callers never ask for one) and
// answers Zarn.
[[gnu::cold, gnu::noinline]] PieceType missingLeaderType(const Position& pos);

[[nodiscard]] inline PieceType zarnType(const Position& pos, Color c) {
    const int32_t* count = pos.Piececount[c];
    if (count[Zarn] > 0)
        return Zarn;
    if (count[Zarn_archer] > 0)
        return Zarn_archer;
    if (count[Zarn_sword] > 0)
        return Zarn_sword;
    if (rules.bondsmenLeaders && count[Bondsman] > 0)
        return Bondsman;
    return missingLeaderType(pos);
}

[[nodiscard]] inline bool hasTwoLeaders(const Position& pos, Color c) {
    if (!rules.bondsmenLeaders)
        return false;
    const int bondsmen = pos.Piececount[c][Bondsman];
    return bondsmen >= 2 || (bondsmen == 1 && zarnFormCount(pos, c) > 0);
}

[[nodiscard]] inline bool isSingleLeader(const Position& pos, Color c) { return !hasTwoLeaders(pos, c); }

[[nodiscard]] inline Bitboard piecesOfTypes(const Position& pos, Color c, PieceType t1, PieceType t2) {
    return pos.byColor[c] & (pos.byType[t1] | pos.byType[t2]);
}
[[nodiscard]] inline Bitboard piecesOfTypes(const Position& pos, Color c, PieceType t1, PieceType t2,
                                            PieceType t3) {
    return pos.byColor[c] & (pos.byType[t1] | pos.byType[t2] | pos.byType[t3]);
}

[[nodiscard]] Piece siege1CaptivePiece(const Position& pos);
[[nodiscard]] Piece siege2CaptivePiece(const Position& pos, Color c);

}  // namespace varlok
