// varlok-book: the time of an opening-book probe on a book whose records all
// belong to one position, the worst a book file can do to the clock.
//
//   varlok-book [RECORDS [PROBES]]
//
// Writes a book of RECORDS records (default 1000000, 16 MB) of the start
// position of "magician" into the system's temporary folder, each the move
// g2f3 with weight 1, probes it once to open it, then times PROBES probes
// (default 20) and removes the file. The file is then in the system's
// memory: the figure is the probe's own work, not the disk's. Prints the
// records, the records a probe drew among, the probes, the seconds, the
// milliseconds a probe and the move the book gave.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "bench/arguments.h"
#include "bench/position_setup.h"
#include "board/bitboard.h"
#include "board/fen.h"
#include "board/notation.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"
#include "platform/files.h"
#include "search/book.h"

using namespace varlok;

namespace {

constexpr long MaxRecords = 1L << 24;  // 256 MiB of book
constexpr long MaxProbes = 100000;
constexpr uint16_t BookMove = 917;     // g2f3: from g2 (14), to f3 (21)

int usage() {
    std::fprintf(stderr,
                 "usage: varlok-book [RECORDS [PROBES]]\n"
                 "  RECORDS: a whole number from 1 to %ld (default 1000000)\n"
                 "  PROBES: a whole number from 1 to %ld (default 20)\n",
                 MaxRecords, MaxProbes);
    return 2;
}

// The book file: count records of the key, big-endian, written a block at a time.
bool writeBook(const std::string& path, Key key, long count) {
    unsigned char record[BookRecordSize] = {};
    for (int i = 0; i < 8; ++i)
        record[i] = (unsigned char)(key >> (56 - 8 * i));
    record[8] = BookMove >> 8;
    record[9] = BookMove & 0xFF;
    record[11] = 1;  // weight
    std::string block;
    for (int i = 0; i < 4096; ++i)
        block.append(reinterpret_cast<const char*>(record), BookRecordSize);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (long left = count; left > 0 && out; left -= 4096)
        out.write(block.data(), std::streamsize(std::min(left, 4096L) * BookRecordSize));
    out.close();
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    // A book past a file-size limit is a failed write, removed like any other.
    failWritesPastSizeLimit();
    if (argc > 3)
        return usage();
    const std::optional<long> records = argc > 1 ? wholeNumberArgument(argv[1], 1, MaxRecords) : 1000000L;
    const std::optional<long> probes = argc > 2 ? wholeNumberArgument(argv[2], 1, MaxProbes) : 20L;
    if (!records || !probes)
        return usage();

    // The magician game's start position.
    setGameType(1);
    startFen = GameTypeTable[1].setups[0].fen;
    static Position pos;
    if (!setUpMeasuredPosition(pos, startFen))
        return 1;

    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    const std::string path =
        (folder / ("varlok-book-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())
                   + ".bin"))
            .string();
    if (error || !writeBook(path, bookKey(pos), *records)) {
        std::fprintf(stderr, "Can't write file %s\n", path.c_str());
        std::filesystem::remove(path, error);
        return 1;
    }

    PolyglotBook book(0);
    Move move = book.probe(pos, path, false);
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < *probes; ++i)
        move = book.probe(pos, path, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove(path, error);

    std::printf("records: %ld\nrecords drawn among: %llu\nprobes: %ld\nseconds: %.3f\nmilliseconds per probe: %.3f\n"
                "move: %s\n",
                *records, static_cast<unsigned long long>(book.recordsDrawn()), *probes, seconds,
                1000 * seconds / double(*probes), moveText(move).c_str());
    return 0;
}
