// Game files: the console game written to a text file ("save"), read back
// ("open"), and rewritten as "backup.txt" after every move; and the
// game-options block they carry, whose syntax "ucinewgame" also accepts.
//
// A game file is the position text as the position reader took it (its
// fields with single blanks, none of the words it passed over), the options
// block (the game type, the nine rule settings and six console search
// settings, one "key value" per line between "gameoptions [" and "]"), then
// " startpos moves" and the move texts, and a line end. When read back,
// line breaks and blanks only separate words. So save and open give the
// same game for any position text the reader takes, whatever words it holds.
//
// A save writes through links to the real file, keeps its permissions, and
// never damages it: the text replaces the old one only once it has been
// written whole (platform/files.h). A name holding a NUL byte is refused by
// "save", "open" and the backup alike.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "board/position.h"

namespace varlok {

// Game files above this size are refused; a real game is a few kilobytes.
constexpr uintmax_t MaxGameFileBytes = uintmax_t(1) << 20;

// Name of the current game type ("basic" ... "rescuezarn").
[[nodiscard]] const char* gameTypeName();

// The block from the current settings, starting "\ngameoptions [" and
// ending "\n ]\n".
[[nodiscard]] std::string writeGameOptions();

// The first blank-delimited word after the first occurrence of key in text
// (white space after the key skipped), or an empty text.
[[nodiscard]] std::string valueAfterKey(const std::string& text, const std::string& key);

// Applies a game-options text. partial: only the board and rule keys that
// the text holds change (the "ucinewgame" words); else every board, rule and
// search setting is read, an absent key giving 0 (a game file's block). A
// game type set here brings its first start position as startFen, the
// position "startpos" names.
void readGameOptions(const std::string& text, bool partial);

// Applies the options of "ucinewgame" (partly, as above), unless they would
// leave a game that cannot be played: with bondsmen leaders off, the start
// of the new game type (newGame), or the game played so far or the position
// in force (pos, the loop's), without a Zarn for a side. Then the refusal
// is written, every setting stays as it was, and the answer is false.
bool readNewGameOptions(const std::string& text, bool newGame, const Position& pos);

// Writes the record ("fen ... startpos moves ...") as a game file. True when
// the file was written whole; with verbose the outcome is reported.
bool saveGame(const std::string& fileName, const std::string& record, bool verbose);

// A game file's content as "open" takes it apart: its lines joined, each
// followed by one blank, less a leading UTF-8 byte-order mark.
struct GameFileParts {
    // The position text and the moves; with a block, the block cut out and
    // the rest reduced to single blanks.
    std::string game;
    // The block, from "gameoptions" to the first "]" after it; empty when
    // the file has none.
    std::string options;
    // The file has "gameoptions" and no "]" after it: game and options are
    // then empty, as no word of the file can be told to be the game's.
    bool unclosedBlock = false;
};
[[nodiscard]] GameFileParts splitGameFile(const std::string& content);

// "save" and "open" with the words after the command word.
void saveCommand(std::istream& words);
void openCommand(Position& pos, std::istream& words);

// Text helpers of the file format.
[[nodiscard]] std::string collapseSpaces(const std::string& text);
[[nodiscard]] std::string intText(int value);
[[nodiscard]] std::string doubleText(double value);

}  // namespace varlok
