#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/piece.h"
#include "board/values.h"
#include "game_setup.h"
#include "interface/options.h"
#include "rule_settings_guard.h"
#include "search/book.h"
#include "search/signals.h"
#include "squares.h"

namespace varlok {
namespace {

namespace fs = std::filesystem;

using testing::sq;

// Books are written by the tests themselves, record by record, big-endian.
void appendRecord(std::string& bytes, Key key, uint16_t move, uint16_t weight, uint32_t learn = 0) {
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += char((key >> shift) & 0xFF);
    bytes += char(move >> 8);
    bytes += char(move & 0xFF);
    bytes += char(weight >> 8);
    bytes += char(weight & 0xFF);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((learn >> shift) & 0xFF);
}

std::string bookBytes(std::vector<BookRecord> records, bool sort = true) {
    if (sort)
        std::stable_sort(records.begin(), records.end(),
                         [](const BookRecord& a, const BookRecord& b) { return a.key < b.key; });
    std::string bytes;
    for (const BookRecord& r : records)
        appendRecord(bytes, r.key, r.move, r.weight, r.learn);
    return bytes;
}

// Keys of other positions, spread over the whole key range.
std::vector<BookRecord> fillerRecords(int count, Key avoid) {
    SmallFastRandom rng(11);
    std::vector<BookRecord> records;
    while (int(records.size()) < count) {
        const Key k = rng.rand64();
        if (k != avoid)
            records.push_back({k, uint16_t(moveWord(sq("g4"), sq("f5"))), 1, 0});
    }
    return records;
}

class Book : public ::testing::Test {
protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir = fs::temp_directory_path() /
              ("varlok-book-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(stamp));
        fs::create_directories(dir);
        ASSERT_TRUE(testing::setUpGame(start, 1, GameTypeTable[1].setups[0].fen));
    }

    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
        guard.reset();
    }

    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }

    // The first legal moves of the start position, as the book writes them
    // (squares only: all of them are plain moves).
    std::vector<Move> startMoves(int count) {
        std::vector<Move> moves;
        for (const ScoredMove& sm : LegalMoveList(start))
            if (int(moves.size()) < count)
                moves.push_back(sm.move);
        return moves;
    }

    std::optional<testing::RuleSettingsGuard> guard{std::in_place};
    fs::path dir;
    Position start;
};

TEST_F(Book, KeyIsThePolyGlotKeyWithThisEnginesKindsBeyondWarrior) {
    // Kinds 12-21 are the 640 draws of SmallFastRandom after 781 warm-up draws.
    SmallFastRandom rng(781);
    Key extended[640];
    for (Key& k : extended)
        k = rng.rand64();
    constexpr Key Turn = 0xF8D626AAAF278509ull;  // published entry 780

    Position pos;
    ASSERT_TRUE(testing::setUpGame(pos, 1, "f3k2w/8/8/8/8/8/4S3/H3K3 w 0 1"));
    const Key expected = 0xBB6E2924F03912EAull      // published 76: White Sword (kind 1) on e2
                         ^ 0xFF577222C14F0A3Aull    // published 703: Black Warrior (kind 10) on h8
                         ^ extended[64 * 5 + sq("e1")]   // White Zarn, kind 17
                         ^ extended[64 * 4 + sq("e8")]   // Black Zarn, kind 16
                         ^ extended[64 * 1 + sq("a1")]   // White Magician2, kind 13
                         ^ extended[64 * 2 + sq("a8")]   // Black Bondsman, kind 14
                         ^ Turn;
    EXPECT_EQ(bookKey(pos), expected);

    ASSERT_TRUE(testing::setUpGame(pos, 1, "f3k2w/8/8/8/8/8/4S3/H3K3 b 0 1"));
    EXPECT_EQ(bookKey(pos), expected ^ Turn);
}

TEST_F(Book, FindsThePositionsMoveWhereverItsRecordsLie) {
    const Key key = bookKey(start);
    ASSERT_TRUE(key > 1000000 && key < ~Key(0) - 1000000);
    const Move wanted = startMoves(3)[2];
    // 40 records of other positions, `below` of them with smaller keys: the
    // position's records come first, in the middle or last.
    for (const int below : {0, 20, 40}) {
        std::vector<BookRecord> book;
        for (int i = 0; i < 40; ++i) {
            const Key step = Key(1 + (i < below ? i : i - below)) * 1000;
            book.push_back({i < below ? key - step : key + step, uint16_t(moveWord(sq("g4"), sq("f5"))), 9, 0});
        }
        book.push_back({key, uint16_t(wanted & 0xFFF), 5, 0});
        const std::string path = writeFile("book" + std::to_string(below), bookBytes(book));
        PolyglotBook reader(0);
        EXPECT_EQ(reader.probe(start, path, false), wanted) << below;
        // A probe that read up to the end of the file leaves the next one intact.
        EXPECT_EQ(reader.probe(start, path, false), wanted) << below;
        EXPECT_EQ(reader.fileName(), path);
    }
}

TEST_F(Book, FirstIndexOfIsTheFirstRecordNotBelowTheKey) {
    std::vector<BookRecord> book;
    for (Key k : {10, 20, 20, 20, 30, 40})
        book.push_back({k, 1, 1, 0});
    PolyglotBook reader(0);
    ASSERT_TRUE(reader.open(writeFile("six.bin", bookBytes(book))));
    const struct {
        Key key;
        uint64_t index;
    } cases[] = {{5, 0}, {10, 0}, {15, 1}, {20, 1}, {25, 4}, {30, 4}, {40, 5}, {50, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(reader.firstIndexOf(c.key), c.index) << c.key;

    // One record: index 0 whatever the key.
    ASSERT_TRUE(reader.open(writeFile("one.bin", bookBytes({{30, 1, 1, 0}}))));
    EXPECT_EQ(reader.firstIndexOf(5), 0u);
    EXPECT_EQ(reader.firstIndexOf(50), 0u);
}

TEST_F(Book, RecordFieldsAreBigEndian) {
    PolyglotBook reader(0);
    std::string bytes;
    appendRecord(bytes, 0x0102030405060708ull, 0x090A, 0x0B0C, 0x0D0E0F10u);
    ASSERT_TRUE(reader.open(writeFile("fields.bin", bytes)));
    BookRecord r{};
    ASSERT_TRUE(reader.readEntry(r));
    EXPECT_EQ(r.key, 0x0102030405060708ull);
    EXPECT_EQ(r.move, 0x090A);
    EXPECT_EQ(r.weight, 0x0B0C);
    EXPECT_EQ(r.learn, 0x0D0E0F10u);
    EXPECT_FALSE(reader.readEntry(r));
}

TEST_F(Book, MovesAreDrawnInProportionToTheirWeights) {
    const Key key = bookKey(start);
    const std::vector<Move> moves = startMoves(3);
    std::vector<BookRecord> book = fillerRecords(10, key);
    book.push_back({key, uint16_t(moves[0]), 1, 0});
    book.push_back({key, uint16_t(moves[1]), 0, 0});  // weight 0: never drawn
    book.push_back({key, uint16_t(moves[2]), 3, 0});
    const std::string path = writeFile("weights.bin", bookBytes(book));

    PolyglotBook reader(0);
    constexpr int Probes = 4000;
    int counts[3] = {};
    for (int i = 0; i < Probes; ++i) {
        const Move m = reader.probe(start, path, false);
        const auto it = std::find(moves.begin(), moves.end(), m);
        ASSERT_NE(it, moves.end());
        ++counts[it - moves.begin()];
    }
    EXPECT_EQ(counts[1], 0);
    // Expected 1000 and 3000; the bounds lie six standard deviations out.
    EXPECT_NEAR(counts[0], Probes / 4, 165);
    EXPECT_NEAR(counts[2], Probes * 3 / 4, 165);
}

TEST_F(Book, BestBookMoveTakesTheHeaviestSeenSoFarWhenTheDrawPassesIt) {
    const Key key = bookKey(start);
    const std::vector<Move> moves = startMoves(3);
    const std::string rising = writeFile(
        "rising.bin", bookBytes({{key, uint16_t(moves[0]), 1, 0}, {key, uint16_t(moves[1]), 100, 0}}));
    const std::string zeros = writeFile("zeros.bin", bookBytes({{key, uint16_t(moves[0]), 0, 0},
                                                                {key, uint16_t(moves[1]), 0, 0},
                                                                {key, uint16_t(moves[2]), 0, 0}}));
    PolyglotBook reader(0);
    int lighter = 0;
    for (int i = 0; i < 200; ++i) {
        // The heaviest record comes last: it is taken by the draw or, failing
        // that, as the heaviest so far.
        EXPECT_EQ(reader.probe(start, rising, true), moves[1]);
        lighter += reader.probe(start, rising, false) == moves[0];
    }
    EXPECT_GT(lighter, 0);  // without the option the light move still comes up

    // All weights 0: the draw never takes a record; with the option each is
    // taken in turn and the last one stays.
    EXPECT_EQ(reader.probe(start, zeros, false), NoMove);
    EXPECT_EQ(reader.probe(start, zeros, true), moves[2]);
}

TEST_F(Book, BookMovesBecomeLegalMovesOfThePosition) {
    rules.capturePromotions = 1;
    Position pos;
    // The Archer's capture on d2 promotes it.
    ASSERT_TRUE(testing::setUpGame(pos, 0, "wwwwa3/wks1a3/wna5/a3F3/6AA/3WS1NW/3f2KW/3AW1WW w 0 1"));
    const Move capture = makeMove(pos, sq("d1"), sq("d2"));
    ASSERT_EQ(moveType(capture), PROMOTION);
    ASSERT_TRUE(LegalMoveList(pos).contains(capture));
    const Key key = bookKey(pos);

    const struct {
        uint16_t bookMove;
        Move expected;
    } cases[] = {
        {uint16_t(capture), capture},                                     // all 16 bits
        {uint16_t(capture & 0xFFF), capture},                             // squares only
        {uint16_t(moveWord(sq("d1"), sq("d2"), 0, EXCHANGE)), NoMove},    // other move type
        {uint16_t(moveWord(sq("d1"), sq("d2"), Pickup, NORMAL)), NoMove}, // other captive action
        {uint16_t(moveWord(sq("d1"), sq("d5"))), NoMove},                 // not a legal move
        {0, NoMove},                                                      // no move
    };
    PolyglotBook reader(0);
    for (const auto& c : cases) {
        EXPECT_EQ(legalBookMove(pos, c.bookMove), c.expected) << std::hex << c.bookMove;
        const std::string path = writeFile("m.bin", bookBytes({{key, c.bookMove, 1, 0}}));
        reader.open(path);
        EXPECT_EQ(reader.probe(pos, path, false), c.expected) << std::hex << c.bookMove;
    }
}

TEST_F(Book, BadFilesGiveNoMove) {
    const Key key = bookKey(start);
    const Move wanted = startMoves(1)[0];
    std::string good;
    appendRecord(good, key - 1, uint16_t(wanted), 1);
    appendRecord(good, key, uint16_t(wanted), 1);
    std::string partialLast;  // the position's record cut short
    appendRecord(partialLast, key - 1, uint16_t(wanted), 1);
    partialLast += good.substr(16, 10);
    std::string garbage;
    SmallFastRandom rng(5);
    while (garbage.size() < 1000)
        garbage += char(rng.rand64());

    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"empty", ""},
        {"short", good.substr(0, 10)},
        {"cut", partialLast},
        {"otherkey", good.substr(0, 16)},
        {"garbage", garbage},
    };
    for (const auto& f : files) {
        PolyglotBook reader(0);
        const std::string path = writeFile(f.name, f.bytes);
        const Move m = reader.probe(start, path, true);
        EXPECT_EQ(m, NoMove) << f.name;
    }

    PolyglotBook reader(0);
    // A folder is no book.
    EXPECT_EQ(reader.probe(start, dir.string(), true), NoMove);
    // Missing: no move and no open file; the next probe tries again.
    const std::string later = (dir / "later.bin").string();
    EXPECT_EQ(reader.probe(start, later, false), NoMove);
    EXPECT_EQ(reader.fileName(), "");
    writeFile("later.bin", good);
    EXPECT_EQ(reader.probe(start, later, false), wanted);

    // Bytes after the last whole record are ignored.
    const std::string odd = writeFile("odd.bin", good + "xyz");
    EXPECT_EQ(reader.probe(start, odd, false), wanted);

    // Empty name: no file at all.
    EXPECT_EQ(probeBook(start, "", true), NoMove);
}

TEST_F(Book, UnsortedKeysNeverGiveAForeignMove) {
    const Key key = bookKey(start);
    const Move wanted = startMoves(1)[0];
    std::vector<BookRecord> book = fillerRecords(30, key);
    std::reverse(book.begin(), book.end());  // descending keys
    book.insert(book.begin() + 7, {key, uint16_t(wanted), 1, 0});
    const std::string path = writeFile("unsorted.bin", bookBytes(book, false));
    PolyglotBook reader(0);
    for (int i = 0; i < 20; ++i) {
        const Move m = reader.probe(start, path, true);
        EXPECT_TRUE(m == NoMove || m == wanted) << moveText(m);
    }
}

TEST_F(Book, ChangingTheFileNameReopens) {
    const Key key = bookKey(start);
    const std::vector<Move> moves = startMoves(2);
    const std::string first = writeFile("first.bin", bookBytes({{key, uint16_t(moves[0]), 1, 0}}));
    const std::string second = writeFile("second.bin", bookBytes({{key, uint16_t(moves[1]), 1, 0}}));
    PolyglotBook reader(0);
    EXPECT_EQ(reader.probe(start, first, false), moves[0]);
    EXPECT_EQ(reader.probe(start, second, false), moves[1]);
    EXPECT_EQ(reader.fileName(), second);
    EXPECT_EQ(reader.probe(start, first, false), moves[0]);
}

// A run of the position's records: `count` records of move `plain` with
// weight `plainWeight`, where record `marked` (when below count) is move
// `marker` with weight `markerWeight`.
std::string runBytes(Key key, uint64_t count, uint16_t plain, uint16_t plainWeight, uint64_t marked, uint16_t marker,
                     uint16_t markerWeight) {
    std::string bytes;
    bytes.reserve(count * BookRecordSize);
    for (uint64_t i = 0; i < count; ++i)
        appendRecord(bytes, key, i == marked ? marker : plain, i == marked ? markerWeight : plainWeight);
    return bytes;
}

// Blocks of records are read from the position's first record on: its
// records are all read, however its run lies across the blocks and in the
// file, and nothing else is. Records of weight 0 are never drawn, so the
// one record of weight 1 is the move exactly when it was read.
TEST_F(Book, ReadsEveryRecordOfThePositionAcrossBlockEdges) {
    const Key key = bookKey(start);
    const std::vector<Move> moves = startMoves(3);
    const uint16_t plain = uint16_t(moves[0]), marker = uint16_t(moves[1]), other = uint16_t(moves[2]);
    constexpr uint64_t B = BookBlockRecords;
    constexpr uint64_t None = ~uint64_t(0);
    const struct {
        const char* name;
        uint64_t below;   // records of smaller keys before the run
        uint64_t count;   // records of the position
        uint64_t marked;  // index of the record of weight 1 in the run, None for none
        uint64_t above;   // records of larger keys after the run
        int cutBytes;     // bytes of a record of the position cut short at the file's end
    } cases[] = {
        {"first record of the file", 0, 3, 0, 4, 0},
        {"last record of a first block", 0, B, B - 1, 5, 0},
        {"first record of a second block", 0, B + 1, B, 5, 0},
        {"run ends at a block edge, file too", 0, 2 * B, 2 * B - 1, 0, 0},
        {"run in the middle, three blocks", 300, 2 * B + 1, 2 * B, 7, 0},
        {"last record of the file", 1000, 600, 599, 0, 0},
        {"one record, last in the file", 77, 1, 0, 0, 0},
        {"file ends mid-record inside a block", 10, B - 1, None, 0, 12},
        {"file ends mid-record at a block edge", 10, B, None, 0, 12},
        {"file ends mid-record after a marked last record", 0, B + 5, B + 4, 0, 15},
    };
    PolyglotBook reader(0);
    for (const auto& c : cases) {
        std::string bytes;
        for (uint64_t i = 0; i < c.below; ++i)
            appendRecord(bytes, key - 1000 + i, other, 9);
        bytes += runBytes(key, c.count, plain, 0, c.marked, marker, 1);
        for (uint64_t i = 0; i < c.above; ++i)
            appendRecord(bytes, key + 1 + i, other, 9);
        if (c.cutBytes) {
            // Key, move and weight 1 of a record that would be drawn.
            std::string cut;
            appendRecord(cut, key, marker, 1);
            bytes += cut.substr(0, size_t(c.cutBytes));
        }
        const std::string path = writeFile("run.bin", bytes);
        ASSERT_TRUE(reader.open(path)) << c.name;
        const Move expected = c.marked == None ? NoMove : moves[1];
        EXPECT_EQ(reader.probe(start, path, false), expected) << c.name;
        EXPECT_EQ(reader.recordsDrawn(), c.count) << c.name;
        // With the option the weight-0 records are taken up to the marked one.
        EXPECT_EQ(reader.probe(start, path, true), c.marked == None ? moves[0] : moves[1]) << c.name;
    }
}

// A position's records past the bound are never read: the move is drawn
// among the first BookPositionRecordLimit, and a heavy record just past
// them never comes up, even as the heaviest with "Best Book Move".
TEST_F(Book, ReadsNoMoreThanTheBoundOfOnePositionsRecords) {
    const Key key = bookKey(start);
    const std::vector<Move> moves = startMoves(2);
    const uint16_t light = uint16_t(moves[0]), heavy = uint16_t(moves[1]);
    constexpr uint64_t Limit = BookPositionRecordLimit;
    std::string below;
    appendRecord(below, key - 1, heavy, 9);
    const std::string over = writeFile("over.bin", below + runBytes(key, Limit + 1, light, 1, Limit, heavy, 65535));
    const std::string at = writeFile("at.bin", below + runBytes(key, Limit, light, 1, Limit - 1, heavy, 65535));
    PolyglotBook reader(0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(reader.probe(start, over, i % 2 == 0), moves[0]);
        EXPECT_EQ(reader.recordsDrawn(), Limit);
    }
    // The bound's last record is still read.
    EXPECT_EQ(reader.probe(start, at, true), moves[1]);
    EXPECT_EQ(reader.recordsDrawn(), Limit);
}

// A stop ends the probe before its next block: the move is drawn among the
// records read so far, so the heavy last record of a long run never comes
// up. The move choice's book obeys the search's stop.
TEST_F(Book, StopEndsTheProbeBetweenBlocks) {
    const Key key = bookKey(start);
    const std::vector<Move> moves = startMoves(2);
    constexpr uint64_t Count = 10 * BookBlockRecords;
    const std::string path =
        writeFile("long.bin", runBytes(key, Count, uint16_t(moves[0]), 1, Count - 1, uint16_t(moves[1]), 65535));

    PolyglotBook reader(0);
    std::atomic<bool> stop{true};
    EXPECT_EQ(reader.probe(start, path, true, &stop), moves[0]);
    EXPECT_EQ(reader.recordsDrawn(), uint64_t(BookBlockRecords));
    stop = false;
    EXPECT_EQ(reader.probe(start, path, true, &stop), moves[1]);
    EXPECT_EQ(reader.recordsDrawn(), Count);

    searchSignals.stopRequested = true;
    const Move stopped = probeBook(start, path, true);
    searchSignals.stopRequested = false;
    EXPECT_EQ(stopped, moves[0]);
    EXPECT_EQ(probeBook(start, path, true), moves[1]);
    // Let go of the file before its folder is removed.
    EXPECT_EQ(probeBook(start, (dir / "none.bin").string(), true), NoMove);
}

// The move choice's book: weights 0 are drawn only as best moves.
TEST_F(Book, MoveChoiceBookPicksBestOnlyWhenAsked) {
    const Key key = bookKey(start);
    const std::vector<Move> moves = startMoves(2);
    const std::string path = writeFile(
        "options.bin", bookBytes({{key, uint16_t(moves[0]), 0, 0}, {key, uint16_t(moves[1]), 0, 0}}));
    EXPECT_EQ(probeBook(start, path, false), NoMove);
    EXPECT_EQ(probeBook(start, path, true), moves[1]);
    // Let go of the file before its folder is removed.
    EXPECT_EQ(probeBook(start, (dir / "none.bin").string(), true), NoMove);
}

}  // namespace
}  // namespace varlok
