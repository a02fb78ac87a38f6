// varlok-perft: counts the legal move paths from a position and reports the
// speed of move generation and move making.
//
//   varlok-perft [--type NAME] [--moves "m1 m2 ..."] PLIES ['POSITION TEXT']
//
// NAME is a game type ("basic", "magician", ...; default "magician"), which
// also decides the rescue rules; the position text defaults to the type's
// first start position. The moves, in coordinate text, are played from the
// position before counting. Prints one line: the leaf count, then the time
// and the leaves per second.
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "bench/arguments.h"
#include "bench/position_setup.h"
#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/perft.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"

using namespace varlok;

namespace {

int usage() {
    std::cerr << "usage: varlok-perft [--type NAME] [--moves \"m1 m2 ...\"] PLIES ['POSITION TEXT']\n"
              << "  PLIES: a whole number from 0 to " << MaxPerftPlies << "\n";
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string typeName = "magician";
    std::string moves;
    std::string pliesText;
    std::string text;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--type" && i + 1 < argc)
            typeName = argv[++i];
        else if (arg == "--moves" && i + 1 < argc)
            moves = argv[++i];
        else if (pliesText.empty())
            pliesText = arg;
        else {
            if (!text.empty())
                text += ' ';
            text += arg;
        }
    }
    const std::optional<long> plies = wholeNumberArgument(pliesText, 0, MaxPerftPlies);
    if (!plies)
        return usage();

    int type = -1;
    for (const GameTypeEntry& entry : GameTypeTable)
        if (typeName == entry.name)
            type = entry.id;
    if (type < 0) {
        std::cerr << "? unknown gameType " << typeName << "\n";
        return 2;
    }
    setGameType(type);
    startFen = GameTypeTable[type].setups[0].fen;
    if (text.empty())
        text = startFen;

    static Position pos;
    if (!setUpMeasuredPosition(pos, text))
        return 1;

    std::deque<PositionState> states;
    std::istringstream words(moves);
    for (std::string word; words >> word;) {
        const Move m = findLegalMove(pos, word);
        if (m == NoMove) {
            std::cout << "Illegal move: " << word << "\n";
            return 1;
        }
        do_move(pos, m, states.emplace_back());
    }

    const auto start = std::chrono::steady_clock::now();
    const uint64_t leaves = perft(pos, Depth(2 * *plies));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << leaves << " " << seconds << " s " << uint64_t(seconds > 0 ? double(leaves) / seconds : 0.0)
              << " leaves/s\n";
    return 0;
}
