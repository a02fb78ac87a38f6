// The words "startpos moves" that end the position text of a game record:
// found only as words of their own, as the replay and the position reader
// read them, and added to a text that holds them only inside other words.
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
        size_t at;  // where findStartposMoves finds the words
    };
    const Case cases[] = {
        {"startpos moves", 0},
        {head + "startpos moves", head.size()},
        {head + "startpos moves h1g1", head.size()},
        {head + "startpos \t moves", head.size()},
        {head + "startpos\nmoves", head.size()},
        // Only inside other words: a move after them would be position text.
        {head + "startpos moves2", None},
        {head + "xstartpos moves", None},
        {head + "startposx moves", None},
        {head + "startpos xmoves", None},
        {head + "startposmoves", None},
        {head + "startpos movesh1g1", None},
        {head + "startpos x moves", None},
        {head + "moves startpos", None},
        {head + "startpos", None},
        {"", None},
        // The first place where both stand as words.
        {head + "startpos moves2 startpos moves", head.size() + 16},
        {head + "startpos startpos moves", head.size() + 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findStartposMoves(c.text), c.at) << c.text;
        // The words are added exactly when the text lacks them.
        EXPECT_EQ(addStartposMoves(c.text), c.at == None ? c.text + " startpos moves " : c.text) << c.text;
    }
}

}  // namespace
}  // namespace varlok
