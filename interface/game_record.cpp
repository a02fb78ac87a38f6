/*
 * Keeps the console game's record text and redo stack, with the word-level helpers that edit and
 * read the record. popLastMove takes the last move word off a record and can pass it to
 * pushRedoMove, while recordMoves runs popLastMove on a copy to list the moves in game order.
 * findStartposMoves and addStartposMoves find or append the "startpos moves" words after which
 * moves are read. The bondsmen-leader checks look for a Zarn form on each side, by board letters
 * in a text or by count on a position, and reportGameOver turns the game-end judgement into a
 * console line.
 */
#include "interface/game_record.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

#include "board/display.h"
#include "board/gameend.h"
#include "board/piece.h"
#include "board/rule_settings.h"

namespace varlok {

std::string gameRecord;
std::vector<std::string> redoMoves;
int32_t redoCount = 0;
Move hintMove = NoMove;
const std::string backupFileName = "backup.txt";

// Walks word by word and keeps the offset of the previous word only while that word was
// "startpos", since any other word resets it. For example, "a startpos moves" gives 2, while
// "startpos x moves" gives npos.
size_t findStartposMoves(std::string_view text) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t startpos = std::string_view::npos;  // offset of the word before, when it is "startpos"
    for (size_t at = 0; at < text.size();) {
        if (blank(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !blank(text[end]))
            ++end;
        const std::string_view word = text.substr(at, end - at);
        if (word == "moves" && startpos != std::string_view::npos)
            return startpos;
        startpos = word == "startpos" ? at : std::string_view::npos;
        at = end;
    }
    return std::string_view::npos;
}

std::string addStartposMoves(const std::string& text) {
    // The replay reads the moves after the first word "moves", whatever
    // stands before it (positionTextWords).
    std::istringstream words(text);
    for (std::string word; words >> word;)
        if (word == "moves")
            return text;
    return text + " startpos moves ";
}

bool newGameRecord(const std::string& positionText) {
    if (positionText.empty())
        return false;
    gameRecord = addStartposMoves("fen " + positionText);
    return true;
}

// Steps back over trailing blanks and then over the last word. The word is refused when it is the
// record's only word, holds "moves" or "startpos", or starts with a digit. Refusing these means
// popping stops at the "startpos moves" words and never eats position text.
std::string popLastMove(std::string& record, bool pushRedo) {
    if (record.empty())
        return "";
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t end = record.size();
    while (end > 0 && blank(record[end - 1]))
        --end;
    size_t start = end;
    while (start > 0 && !blank(record[start - 1]))
        --start;
    if (start == 0)
        return "";  // one word: no move
    const std::string word = record.substr(start, end - start);
    if (word.empty() || word.find("moves") != std::string::npos || word.find("startpos") != std::string::npos ||
        std::isdigit(static_cast<unsigned char>(word[0])))
        return "";
    // start is at least 1 here, so this removes the blank before the word along with the word. For
    // example, "fen X startpos moves e2e4" becomes "fen X startpos moves".
    record.erase(start - 1);
    if (pushRedo)
        pushRedoMove(word);
    return word;
}

// A slot left over from an earlier stack is overwritten instead of growing the vector, so entries
// past redoCount stay until they are reused.
void pushRedoMove(const std::string& word) {
    if (size_t(redoCount) < redoMoves.size())
        redoMoves[redoCount] = " " + word;
    else
        redoMoves.push_back(" " + word);
    ++redoCount;
}

// The record is taken by value, so popping leaves the caller's record as it was. Words come off
// last first and are reversed into game order, and the loop stops at the first word popLastMove
// refuses.
std::vector<std::string> recordMoves(std::string record) {
    std::vector<std::string> moves;
    for (std::string word; !(word = popLastMove(record, false)).empty();)
        moves.push_back(word);
    std::reverse(moves.begin(), moves.end());
    return moves;
}

// Only the first word, or the word after "fen", is read as the board. Upper-case letters stand for
// white and lower-case for black, so an empty text counts as needing bondsmen leaders.
bool needsBondsmenLeaders(std::string_view positionText) {
    std::istringstream words{std::string(positionText)};
    std::string board;
    words >> board;
    if (board == "fen")
        words >> board;
    // The board letters of the Zarn, the Zarn_archer and the Zarn_sword.
    const bool white = board.find_first_of("KJI") != std::string::npos;
    const bool black = board.find_first_of("kji") != std::string::npos;
    return !white || !black;
}

bool needsBondsmenLeaders(const Position& pos) {
    return zarnFormCount(pos, WHITE) == 0 || zarnFormCount(pos, BLACK) == 0;
}

bool refuseWithoutBondsmenLeaders(std::string_view refused, std::string_view start, const Position* inForce) {
    if (rules.bondsmenLeaders)
        return false;
    // A refusal needs a non-empty start lacking a Zarn form for a side, or a given position in
    // force lacking one.
    if (!(!start.empty() && needsBondsmenLeaders(start)) && !(inForce && needsBondsmenLeaders(*inForce)))
        return false;
    std::cout << "? " << refused << " refused: the game starts without Zarns and needs bondsmen leaders\n";
    return true;
}

bool reportGameOver(const Position& pos) {
    const GameEnd end = judgeGameEnd(pos);
    // Only a lost leader or a rescued captive ends the game here, and the lost-leader line names
    // no winner.
    switch (end.kind) {
    case GameEnd::LeaderLost:
        std::cout << "Game is over\n";
        return true;
    case GameEnd::CaptiveRescued:
        std::cout << "Game is over, " << colorName(end.winner) << " wins...\n";
        return true;
    case GameEnd::NoLegalMove:
    case GameEnd::Draw:
    case GameEnd::None:
        break;
    }
    return false;
}

}  // namespace varlok
