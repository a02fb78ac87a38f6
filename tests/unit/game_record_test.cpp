// The words "startpos moves" that end the position text of a game record:
// found only as words of their own, as the replay and the position reader
// read them, and added to a text whose replay would read no move.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "interface/game_record.h"

namespace varlok {
namespace {

TEST(GameRecord, StartposMovesCountOnlyAsWords) {
    constexpr size_t None = std::string_view::npos;
    const std::string head = "fen k7/8/8/8/8/8/8/7K w 0 1 ";
    struct Case {
        std::string text;
        size_t at;       // where findStartposMoves finds the words
        bool movesWord;  // a word "moves" of its own, after which the replay reads moves
    };
    const Case cases[] = {
        {"startpos moves", 0, true},
        {head + "startpos moves", head.size(), true},
        {head + "startpos moves h1g1", head.size(), true},
        {head + "startpos \t moves", head.size(), true},
        {head + "startpos\nmoves", head.size(), true},
        // Only inside other words: a move after them would be position text.
        {head + "startpos moves2", None, false},
        {head + "startposx moves", None, true},
        {head + "xstartpos moves", None, true},
        {head + "startpos xmoves", None, false},
        {head + "startposmoves", None, false},
        {head + "startpos movesh1g1", None, false},
        {head + "startpos x moves", None, true},
        {head + "moves startpos", None, true},
        {head + "startpos", None, false},
        {"", None, false},
        // The first place where both stand as words.
        {head + "startpos moves2 startpos moves", head.size() + 16, true},
        {head + "startpos startpos moves", head.size() + 9, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findStartposMoves(c.text), c.at) << c.text;
        // The words are added exactly when the replay would read no move.
        EXPECT_EQ(addStartposMoves(c.text), c.movesWord ? c.text : c.text + " startpos moves ") << c.text;
    }
}

}  // namespace
}  // namespace varlok
