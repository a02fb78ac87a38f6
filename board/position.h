// The game position and its chain of per-move state records.
//
// A Position is a plain record without virtual functions and without owned
// memory: it is copied byte for byte wherever a copy is needed (the search's
// root copy, split points, the flipped copy). Invariants kept by every routine
// that changes it: boardPieces, byType, byColor, Piececount, pieceList and
// pieceListIndex describe the same pieces; byType[0] is the union of the two
// byColor sets; st is never null. Piece-list slots beyond a row's count hold
// 64 for the types 0..11 and 0 for the types 12..15.
//
// A PositionState is the record of one position in a game line, chained from
// the newest to the oldest through `previous`. Its storage always belongs to
// the caller of a move; a position set from text uses its own initialState.
// The members from the first word up to `key` are the part carried forward
// (copied by the move maker and updated incrementally), the rest is computed
// for each move.
//
// The siege globals below are shared by every position: all positions in use
// at one time belong to the same game.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"

namespace varlok {

class Thread;

struct PositionState {
    uint64_t unusedWord;  // keeps the carried-forward block's layout; always 0
    Key materialKey;
    int32_t npm[ColorNb];
    int32_t pliesSinceCapture;
    int32_t pliesSinceNull;
    Score psqScore;
    Score siegeScore;
    Key key;
    // Members below are not carried forward by the move maker.
    Bitboard checkers;
    uint32_t capturedPieceType;
    uint32_t towerEntrantType;
    uint8_t isSiege1Exchange;
    int32_t siege2_color;
    uint16_t isSiege2EnemyTransferKill;
    uint8_t isSuccessfulDropoff;
    PositionState* previous;
    // The move maker's own record of what undo_move needs beyond the fields
    // above: piece-list slots of the pieces that left a list, the colour of
    // the captured piece, flags, and the captive state of the rescue game
    // types as it was before the move (squares 0..64 fit in a byte).
    uint8_t capturedSlot;
    uint8_t moverSlot;
    uint8_t capturedColor;
    uint8_t undoFlags;
    int8_t prevSiege1Captive[2];  // captive square, last square
    int8_t prevSiege2Captive[ColorNb][2];
    uint8_t prevSiege2Alive[ColorNb];
    uint8_t prevSiege2Released[ColorNb];
};

constexpr int MoveStackSize = 30;

// The moves made on a position object since the search root was set, read
// by the evaluation's trade bonus (entry 0: the first move below the root).
// It lives in the position rather than in a global so that every search
// thread, and every split-point copy, carries the entries of its own line.
// At most MoveLogSize - 1 entries; the entry after the last one is kept 0.
constexpr int MoveLogSize = 200;
struct MoveLog {
    int32_t count;
    Move moves[MoveLogSize];
    uint8_t captured[MoveLogSize];
};

// Statistics of the searches run on a position, written with the search's
// debug figures. Every thread counts on its own position copy, so no cache
// line is shared on the hot paths; a split point adds its helpers' counts
// to the master's position as it does their nodes.
struct SearchStatistics {
    uint64_t evaluations;          // " evaluated:"
    uint64_t pseudoLegalTests;     // " PLT:" table moves and killers tested
    uint64_t pseudoLegalFailures;  // " FPL:" of those, not pseudo-legal
    // Moves the pseudo-legality test refused, by the reason's kind.
    uint64_t refusedNormal;        // " FPLN:"
    uint64_t refusedDemotion;      // " FPLD:"
    uint64_t refusedPromotion;     // " FPLP:"
    uint64_t refusedExchange;      // " FPLE:"
    uint64_t refusedSiege;         // "  FPLS1:"
    uint64_t exchangeSequences;    // " see:" exchange evaluations that ran the sequence

    SearchStatistics& operator+=(const SearchStatistics& other) {
        evaluations += other.evaluations;
        pseudoLegalTests += other.pseudoLegalTests;
        pseudoLegalFailures += other.pseudoLegalFailures;
        refusedNormal += other.refusedNormal;
        refusedDemotion += other.refusedDemotion;
        refusedPromotion += other.refusedPromotion;
        refusedExchange += other.refusedExchange;
        refusedSiege += other.refusedSiege;
        exchangeSequences += other.exchangeSequences;
        return *this;
    }
};

constexpr int InitialFenSize = 800;
constexpr int PieceListSlots = 16;  // most pieces of one colour and type a position can hold

struct Position {
    uint32_t moveStack[MoveStackSize];
    uint32_t moveStackCount;
    char _initialFen[InitialFenSize];
    Piece boardPieces[SquareNb];
    Bitboard byType[PieceTypeNb];  // index 0: all occupied squares
    Bitboard byColor[ColorNb];
    int32_t Piececount[ColorNb][PieceTypeNb];
    int32_t pieceList[ColorNb][PieceTypeNb][PieceListSlots];
    int32_t pieceListIndex[SquareNb];
    PositionState initialState;
    // Counted by the thread that owns the position, read by the timer thread
    // for node limits: accessed through countNode / nodeCountOf only.
    alignas(8) uint64_t nodeCount;
    int32_t plyCount;
    Color sideToMove;
    Thread* ownerThread;
    // Counting changes nothing of the position, so const users count too.
    mutable SearchStatistics statistics;
    PositionState* st;
    Square siege1CaptiveSquare;
    Square siege1LastCaptiveSquare;
    Bitboard siege1Towers;
    Bitboard siege1Breached;
    Square siege2CaptiveSquare[ColorNb];
    Square siege2LastCaptiveSquare[ColorNb];
    Bitboard siege2Towers[ColorNb];
    Bitboard siege2Breached[ColorNb];
    uint8_t siege2CaptiveAlive[ColorNb];
    uint8_t siege2CaptiveReleased[ColorNb];
    MoveLog moveLog;
};

// Sets every member to 0, points st at the position's own initialState and
// marks every piece-list slot of the types 0..11 as empty (64).
void clear(Position& pos);

// Board primitives: the only code that changes the board array, the piece
// sets, the counts and the piece lists together. Keys and incremental scores
// are the caller's business. putPiece needs a free slot in the piece list
// (count below PieceListSlots); removing moves the row's last entry into the
// freed slot. putPieceAt is the exact reverse of a removePiece that freed
// `slot`: the piece goes back into that slot and the entry that had filled
// it returns to the end of the row. Inline: the move maker calls them for
// every move.
inline void putPiece(Position& pos, Piece pc, Square s) {
    const Color c = colorOf(pc);
    const PieceType pt = typeOf(pc);
    const Bitboard b = Bitboard(1) << s;
    pos.boardPieces[s] = pc;
    pos.byType[0] |= b;
    pos.byType[pt] |= b;
    pos.byColor[c] |= b;
    const int slot = pos.Piececount[c][pt]++;
    pos.pieceListIndex[s] = slot;
    pos.pieceList[c][pt][slot] = s;
}

inline void removePiece(Position& pos, Square s) {
    const Piece pc = pos.boardPieces[s];
    const Color c = colorOf(pc);
    const PieceType pt = typeOf(pc);
    const Bitboard b = Bitboard(1) << s;
    pos.boardPieces[s] = NoPiece;
    pos.byType[0] &= ~b;
    pos.byType[pt] &= ~b;
    pos.byColor[c] &= ~b;
    const int last = --pos.Piececount[c][pt];
    const Square lastSq = pos.pieceList[c][pt][last];
    pos.pieceListIndex[lastSq] = pos.pieceListIndex[s];
    pos.pieceList[c][pt][pos.pieceListIndex[s]] = lastSq;
    pos.pieceList[c][pt][last] = NoSquare;
}

inline void movePiece(Position& pos, Square from, Square to) {
    const Piece pc = pos.boardPieces[from];
    const Color c = colorOf(pc);
    const PieceType pt = typeOf(pc);
    const Bitboard fromTo = (Bitboard(1) << from) | (Bitboard(1) << to);
    pos.byType[0] ^= fromTo;
    pos.byType[pt] ^= fromTo;
    pos.byColor[c] ^= fromTo;
    pos.boardPieces[from] = NoPiece;
    pos.boardPieces[to] = pc;
    pos.pieceListIndex[to] = pos.pieceListIndex[from];
    pos.pieceList[c][pt][pos.pieceListIndex[to]] = to;
}

inline void putPieceAt(Position& pos, Piece pc, Square s, int slot) {
    putPiece(pos, pc, s);
    int32_t* row = pos.pieceList[colorOf(pc)][typeOf(pc)];
    const int last = pos.pieceListIndex[s];
    if (slot != last) {
        const Square other = row[slot];
        row[last] = other;
        pos.pieceListIndex[other] = last;
        row[slot] = s;
        pos.pieceListIndex[s] = slot;
    }
}

[[nodiscard]] inline Bitboard occupied(const Position& pos) { return pos.byType[0]; }

// Copies a position whole. A position freshly set from text keeps its state
// in its own initialState, so the copy's st must point at its own record,
// not at the source's; a later state record is shared with the source.
inline void copyPosition(Position& dst, const Position& src) {
    dst = src;
    if (src.st == &src.initialState)
        dst.st = &dst.initialState;
}

// One more node searched. A relaxed load and store: only the owner writes,
// so nothing is lost, and the timer's reads are defined.
inline void countNode(Position& pos) {
    std::atomic_ref<uint64_t> count(pos.nodeCount);
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

[[nodiscard]] inline uint64_t nodeCountOf(const Position& pos) {
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(pos.nodeCount)).load(std::memory_order_relaxed);
}

// Siege globals of the rescue game types.
extern Bitboard siegeTowers;         // "rescuegeneral": all tower squares of the position text
extern Bitboard defaultSiegeTowers;  // "rescuegeneral": d4, e4, d5, e5
extern Bitboard towerWhite;          // "rescuezarn": towers holding White's captive
extern Bitboard towerBlack;          // "rescuezarn": towers holding Black's captive
extern Bitboard winSquares[ColorNb]; // win squares ("rescuegeneral") or dropoff squares ("rescuezarn")
extern int32_t winSquareCount[ColorNb];
extern int32_t lowestWinSquare[ColorNb];
// Default win squares of "rescuegeneral": a4 for White, h5 for Black.
constexpr Bitboard DefaultWinSquares[ColorNb] = {Bitboard(1) << 24, Bitboard(1) << 39};
extern Bitboard DarkSquares;   // file + rank even, the colour of a1
extern Bitboard LightSquares;

constexpr Bitboard OwnHalf[ColorNb] = {0x00000000FFFFFFFFull, 0xFFFFFFFF00000000ull};

// Worth of carrying a captive, by the carrier's piece type.
constexpr int32_t CaptiveValue[PieceTypeNb] = {0, 5, 0, 20, 40, 5, 100, 60, 120, 140, 50, 15, 0, 0, 0, 0};
extern Score CaptiveValueScore[ColorNb][12];

// The siege globals as one value, to keep or put back.
struct SiegeSettings {
    Bitboard siegeTowers, defaultSiegeTowers, towerWhite, towerBlack;
    Bitboard winSquares[ColorNb];
    int32_t winSquareCount[ColorNb], lowestWinSquare[ColorNb];

    [[nodiscard]] static SiegeSettings current();
    void setWinSquares(Color c, Bitboard squares);
};

// While set, setting up a position leaves the siege globals as they are and
// gives only the position its siege fields: a search under way reads the
// globals, and the commands served during it set up positions of their own.
extern std::atomic<bool> keepSiegeSettings;

// Makes s the siege globals, unless keepSiegeSettings is set.
void applySiegeSettings(const SiegeSettings& s);

// Puts the siege globals back, when it ends, as they were when it began.
class SiegeSettingsScope {
public:
    SiegeSettingsScope() = default;
    SiegeSettingsScope(const SiegeSettingsScope&) = delete;
    SiegeSettingsScope& operator=(const SiegeSettingsScope&) = delete;
    ~SiegeSettingsScope() { applySiegeSettings(saved_); }

private:
    SiegeSettings saved_ = SiegeSettings::current();
};

// Sets the siege defaults of the current game type in the globals and in the
// position, and returns them; with positionOnly false it first builds
// CaptiveValueScore and the square colours.
SiegeSettings initSieges(Position& pos, bool positionOnly);

}  // namespace varlok
