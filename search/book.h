// Opening book: moves for the first positions of a game, read from a file in
// the PolyGlot book format ("Book File", read only).
//
// The file is a sequence of 16-byte records sorted by ascending key, the
// records of one position contiguous; every field is big-endian:
//   bytes  0-7   key     bookKey of the position
//   bytes  8-9   move    to-square bits 0-5, from-square bits 6-11 (a1 = 0,
//                        h8 = 63), bits 12-15 as the book's maker wrote them
//   bytes 10-11  weight  relative chance of the move
//   bytes 12-15  learn   not used
// The record count is the file size / 16; bytes beyond the last whole
// record are never used.
//
// The book key is not the engine's position key. It is the PolyGlot key:
// per piece the published random number 64 * kind + square, kind =
// 2 * (type - 1) + 1 for White and 2 * (type - 1) for Black, and the
// published turn number when White is to move. The published table covers
// the types Sword to Warrior; Magician2, Bondsman and the Zarn forms
// (kinds 12-21) use numbers of this engine, drawn from SmallFastRandom
// after 781 warm-up draws. Books for this engine must be made with both.
//
// Any file, missing, empty, short, of odd size, unsorted or unreadable,
// gives at worst no move: every read is checked, and every read names its
// own place in the file, so a read past the end in one probe never spoils
// the next. Only a regular file is opened: a folder, a device or a pipe is
// no book (a pipe would hold the search up at the opening).
//
// A probe runs on the search thread before the clock does, so it must cost
// a move no time whatever the file holds. It finds the position's first
// record by a binary search (one record read per halving, at most 64),
// then reads the position's records in blocks of BookBlockRecords (4 KiB,
// one call to the system each, into a buffer of the book object, so a
// probe allocates nothing), and at most BookPositionRecordLimit of them.
// A position has at most a few hundred legal moves and a book one record
// for each move it knows, so 65536 records lie far above any real book;
// yet they are only 1 MiB, which a probe reads and draws among in about a
// millisecond once the file is in memory (varlok-book measures it). The
// bound also keeps the weight sum below 2^32 (65536 x 65535), the range of
// the 32 random bits each draw takes, so every record's chance stays its
// weight / sum. A book with more records of a position draws among the
// first 65536 of them. Between blocks the probe looks at the stop flag it
// is given: after "stop" or "quit" it ends with the move drawn among the
// records read so far (NoMove when none was drawn), so the engine answers
// at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "board/bitboard.h"
#include "board/position.h"
#include "board/types.h"
#include "platform/files.h"

namespace varlok {

struct BookRecord {
    Key key;
    uint16_t move;
    uint16_t weight;
    uint32_t learn;
};

constexpr int BookRecordSize = 16;

// Records a probe reads with one call to the system (4 KiB).
constexpr int BookBlockRecords = 256;

// Records of one position a probe reads at most (see above).
constexpr uint64_t BookPositionRecordLimit = uint64_t(1) << 16;

// The book key of a position (see above).
[[nodiscard]] Key bookKey(const Position& pos);

// The legal move of the position that a book move names, NoMove when none
// does. The to- and from-squares must match; a legal move whose bits 12-15
// (captive action, move type) equal the book's is preferred, and a book
// move with bits 12-15 all 0 otherwise takes the first legal move with its
// squares in generation order.
[[nodiscard]] Move legalBookMove(const Position& pos, uint16_t bookMove);

class PolyglotBook {
public:
    // The generator starts after (wall-clock ms mod 10000) draws, so games
    // differ from run to run; tests give a fixed count.
    PolyglotBook();
    explicit PolyglotBook(int warmUp);

    PolyglotBook(const PolyglotBook&) = delete;
    PolyglotBook& operator=(const PolyglotBook&) = delete;

    // A book move of the position, legal in it, or NoMove. Each record of
    // the position read (the first BookPositionRecordLimit) is drawn with a
    // chance proportional to its weight; with pickBest a record whose
    // weight equals the largest seen so far is also taken when the draw
    // passes it by. Once stop is set the probe reads no further block and
    // ends with the move drawn so far. The file is opened when its name
    // differs from the open one (so a missing file is retried every time).
    [[nodiscard]] Move probe(const Position& pos, const std::string& name, bool pickBest,
                             const std::atomic<bool>* stop = nullptr);

    // Closes any open file and opens the named one; false when it cannot.
    bool open(const std::string& name);

    // Name of the open file, empty when none is open.
    [[nodiscard]] const std::string& fileName() const { return fileName_; }

    // Records of the position the last probe drew among.
    [[nodiscard]] uint64_t recordsDrawn() const { return recordsDrawn_; }

    // Reads the record at the read position; false (record unchanged) when
    // 16 bytes cannot be read.
    bool readEntry(BookRecord& record);

    // Index of the first record whose key is not below key (binary search;
    // a read error ends it early). Leaves the read position undefined.
    [[nodiscard]] uint64_t firstIndexOf(Key key);

private:
    PlainFile file_;
    uint64_t readOffset_ = 0;  // where readEntry reads next
    std::string fileName_;
    SmallFastRandom rng_;
    uint64_t recordsDrawn_ = 0;
    unsigned char block_[BookBlockRecords * BookRecordSize];
};

// The move choice's book: one object for the process, created on the first
// call. NoMove when the name is empty. A stop of the search
// (searchSignals.stopRequested: "stop", "quit") ends the probe.
[[nodiscard]] Move probeBook(const Position& pos, const std::string& fileName, bool pickBest);

}  // namespace varlok
