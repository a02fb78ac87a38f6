#include "interface/game_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string_view>

#include "board/display.h"
#include "board/fen.h"
#include "board/piece.h"
#include "board/rule_settings.h"
#include "board/values.h"
#include "interface/console_settings.h"
#include "interface/game_record.h"
#include "interface/options.h"
#include "interface/position_command.h"
#include "interface/settings.h"
#include "platform/files.h"

namespace varlok {

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A move time read from a file, in seconds. An absent key, and 0, read as 0:
// no time of the side's own, for which the console's search start chooses
// one. A value that is no time ("mt" and "mtb" refuse it: not a number,
// negative, infinite, above MaxMoveTime) keeps the time held before.
double readMoveTime(const std::string& text, double held) {
    if (text.empty())
        return 0;
    const double t = std::strtod(text.c_str(), nullptr);
    return t >= 0 && t <= MaxMoveTime ? t : held;
}

// What a game file's options block changes, held so that a file whose game
// cannot be started at all leaves everything as it was.
struct HeldGameSettings {
    int32_t type = gameType;
    const char* start = startFen;
    RuleSettings ruleSettings = rules;
    double whiteTime = defaultMoveTime;
    double blackTime = blackMoveTime;
    int32_t whiteDepth = defaultDepth;
    int32_t blackDepthLimit = blackDepth;
    int32_t computerPlaysComputer = computerOnComputer;
    int32_t level = msgLevel;

    void restore() const {
        setGameType(type);
        startFen = start;
        rules = ruleSettings;
        defaultMoveTime = whiteTime;
        blackMoveTime = blackTime;
        defaultDepth = whiteDepth;
        blackDepth = blackDepthLimit;
        setComputerOnComputer(intText(computerPlaysComputer), false);
        setMessageLevel(intText(level), false);
    }
};

// The text of a game file, less its last line end, for a record: "fen", a
// position text, "startpos moves" and the moves (game_record.h).
std::string gameFileText(const std::string& record) {
    // The position as the replay reads it: the fields that the reader takes
    // from the position text, each as the reader understood it (a number
    // without the word glued to it, a square by its name). A set-up text
    // keeps every word typed in the record, and "open" would read one
    // holding "gameoptions" as the start of the block, or one holding
    // "startpos" as the end of the position; the words the reader passes
    // over are no part of the game and are not written.
    std::istringstream words(record);
    std::string word;
    if (words >> word && word == "fen") {
        if (const std::string position = positionTextAsRead(positionTextWords(words)); !position.empty()) {
            std::string text = position + " " + writeGameOptions() + " startpos moves";
            while (words >> word)
                text += " " + word;
            return text;
        }
    }

    // A position the reader refuses (the rules changed under it) is written
    // as it stands, with single blanks, less the words from one holding
    // "gameoptions" on: "open" refuses it alike, unless it read the game's
    // settings from such a word. The block goes before the words "startpos
    // moves", as the moves follow them.
    std::string text = collapseSpaces(record.substr(std::min<size_t>(4, record.size())));
    size_t at = findStartposMoves(text);
    const size_t stray = text.find("gameoptions");
    if (stray != std::string::npos && stray < at) {
        size_t from = stray;
        while (from > 0 && !isBlank(text[from - 1]))
            --from;
        text.erase(from, at == std::string::npos ? std::string::npos : at - from);
        at = findStartposMoves(text);
    }
    if (at == std::string::npos)
        text += writeGameOptions() + " startpos moves";
    else
        text.replace(at, 8, writeGameOptions() + " startpos");
    return text;
}

}  // namespace

const char* gameTypeName() {
    return gameType >= 0 && gameType < GameTypeCount ? GameTypeTable[gameType].name : "";
}

std::string intText(int value) {
    std::ostringstream os;
    os << value;
    return os.str();
}

std::string doubleText(double value) {
    std::ostringstream os;
    os << value;
    return os.str();
}

std::string collapseSpaces(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (i == 0 || !isBlank(text[i]) || !isBlank(text[i - 1]))
            out += text[i];
    if (!out.empty() && isBlank(out.back()))
        out.pop_back();
    return out;
}

std::string writeGameOptions() {
    std::string s = "\ngameoptions [";
    s += "\n board ";
    s += gameTypeName();
    s += "\n rules:";
    for (const RuleDescriptor& rule : RuleTable)
        s += "\n  " + std::string(rule.key) + " " + intText(rules.*rule.member);
    s += "\n search:";
    s += "\n  defaultMoveTime " + doubleText(defaultMoveTime);
    s += "\n  blackMoveTime " + doubleText(blackMoveTime);
    s += "\n  defaultDepth " + intText(defaultDepth);
    s += "\n  blackDepth " + intText(blackDepth);
    s += "\n  computerOnComputer " + intText(computerOnComputer);
    s += "\n  msgLevel " + intText(msgLevel);
    s += "\n ]\n";
    return s;
}

std::string valueAfterKey(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return "";
    size_t start = at + key.size();
    while (start < text.size() && isBlank(text[start]))
        ++start;
    size_t end = start;
    while (end < text.size() && !isBlank(text[end]))
        ++end;
    return text.substr(start, end - start);
}

void readGameOptions(const std::string& text, bool partial) {
    // 1. The game type, and with it the start position that "startpos"
    //    means: a position set up after "ucinewgame board X" or "open" is
    //    played under X's rules, so it starts from X's start.
    const std::string name = valueAfterKey(text, "board");
    if (!name.empty() || !partial) {
        int32_t type = -1;
        for (const GameTypeEntry& entry : GameTypeTable)
            if (name == entry.name) {
                type = entry.id;
                break;
            }
        if (type < 0) {
            type = 1;
            std::cout << "? unknown gameType " << name << ", using default " << type << "\n";
        }
        setGameType(type);
        startFen = GameTypeTable[type].setups[0].fen;
    }

    // 2. The rules, without a range test: the rules read odd reach values as 0.
    for (const RuleDescriptor& rule : RuleTable) {
        const std::string v = valueAfterKey(text, std::string(rule.key));
        if (!v.empty() || !partial)
            rules.*rule.member = parseInt(v);
    }
    if (partial)
        return;

    // 3. The search settings, read only from a game file.
    //    Each value stands as the file gives it; the times are chosen when
    //    a search starts (setConsoleGoLimits): Black without a time of its
    //    own (0) takes White's, and a side left without any gets one there.
    defaultMoveTime = readMoveTime(valueAfterKey(text, "defaultMoveTime"), defaultMoveTime);
    blackMoveTime = readMoveTime(valueAfterKey(text, "blackMoveTime"), blackMoveTime);
    // A depth limit below 0 means none, as "skill" makes it.
    defaultDepth = std::max(0, parseInt(valueAfterKey(text, "defaultDepth")));
    blackDepth = std::max(0, parseInt(valueAfterKey(text, "blackDepth")));
    computerOnComputer = parseInt(valueAfterKey(text, "computerOnComputer"));
    const std::string level = valueAfterKey(text, "msgLevel");
    setComputerOnComputer(intText(computerOnComputer), false);
    setMessageLevel(level, false);
}

bool readNewGameOptions(const std::string& text, bool newGame, const Position& pos) {
    const HeldGameSettings held;
    readGameOptions(text, true);
    // The game these settings leave: the new type's start, or the game
    // played so far (none in the rules service) and the position in force.
    const bool refused = newGame ? refuseWithoutBondsmenLeaders(gameTypeName(), startFen)
                                 : refuseWithoutBondsmenLeaders("bondsmenLeaders 0", gameRecord, &pos);
    if (refused)
        held.restore();
    return !refused;
}

bool saveGame(const std::string& fileName, const std::string& record, bool verbose) {
    if (fileName.empty()) {
        if (verbose)
            std::cout << "?No filename entered\n";
        return false;
    }
    auto fail = [&](const char* what, const char* state = "") {
        if (verbose)
            std::cout << what << fileName << state << "\n";
        return false;
    };

    switch (writeWholeFile(fileName, gameFileText(record) + "\n")) {
    case FileWriteOutcome::Written:
        break;
    case FileWriteOutcome::NotCreated:
        return fail("Can't create file ");
    case FileWriteOutcome::NotWritten:
        return fail("Can't write file ");
    case FileWriteOutcome::OldTextKept:
        return fail("Can't write file ", ", the old file is kept");
    case FileWriteOutcome::OldTextLost:
        return fail("Can't write file ", ", nor restore its old text: the file is incomplete");
    }
    if (verbose)
        std::cout << "Saved game to " << fileName << "\n";
    return true;
}

GameFileParts splitGameFile(const std::string& content) {
    // Some editors begin a UTF-8 text with a byte-order mark; it is no word
    // of the game.
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    const size_t from = std::string_view(content).substr(0, ByteOrderMark.size()) == ByteOrderMark
                            ? ByteOrderMark.size()
                            : 0;
    GameFileParts parts;
    std::istringstream in(content.substr(from));
    for (std::string line; std::getline(in, line);)
        parts.game += line + " ";

    const size_t block = parts.game.find("gameoptions");
    if (block == std::string::npos)
        return parts;
    const size_t close = parts.game.find(']', block);
    if (close == std::string::npos) {
        // Where the block's words end is not known: none of the text is
        // taken, so that they never become part of the game.
        parts.game.clear();
        parts.unclosedBlock = true;
        return parts;
    }
    parts.options = parts.game.substr(block, close - block + 1);
    parts.game.erase(block, close - block + 1);
    parts.game = collapseSpaces(parts.game);
    return parts;
}

void saveCommand(std::istream& words) {
    std::string fileName;
    words >> fileName;
    saveGame(fileName, gameRecord, true);
}

void openCommand(Position& pos, std::istream& words) {
    std::string fileName;
    if (!(words >> fileName)) {
        std::cout << "?No filename entered\n";
        return;
    }
    if (!isUsableFileName(fileName)) {
        std::cout << "Unable to open file " << fileName << "\n";
        return;
    }

    // 1. The whole file. Only a regular file of a game file's size is
    //    read: a folder, a device or a pipe could block or never end.
    GameFileParts file;
    {
        std::string whole;
        switch (readPlainFile(fileName, MaxGameFileBytes, whole)) {
        case PlainFileCheck::Plain:
            break;
        case PlainFileCheck::TooLarge:
            std::cout << "Unable to open file " << fileName << ", it is too large for a game file\n";
            return;
        default:
            std::cout << "Unable to open file " << fileName << "\n";
            return;
        }
        file = splitGameFile(whole);
    }

    // 2. The options block. A block without its end brace is reported and
    //    nothing of it is used; the game restarts from its type's start
    //    (an empty record replays nothing and so falls back to it).
    const HeldGameSettings held;
    const std::string heldRecord = gameRecord;
    if (file.unclosedBlock) {
        std::cout << "?game file has no matching end brace '" << "]" << "' for '" << "[" << "'\n";
    } else if (!file.options.empty()) {
        readGameOptions(file.options, false);
        // The game replays under its own rules: the magicians' demotion
        // reach and the piece values follow them before the moves are read.
        applyRuleValues(pos);
    }

    // 3. The game, or a new game when it cannot be replayed. When the game
    //    type's start cannot be set up either (it needs bondsmen leaders and
    //    they are off), the file is refused and the game and its settings
    //    stay as they were: a type without a game would refuse every move.
    gameRecord = file.unclosedBlock ? std::string() : addStartposMoves("fen " + file.game);
    if (!setPositionFromRecord(pos, gameRecord, true, positionStates)) {
        if (refuseWithoutBondsmenLeaders(gameTypeName(), startFen)) {
            held.restore();
            applyRuleValues(pos);
            gameRecord = heldRecord;
            setPositionFromRecord(pos, gameRecord, false, positionStates);
            return;
        }
        gameRecord = addStartposMoves(std::string("fen ") + startFen);
        setPositionFromRecord(pos, gameRecord, true, positionStates);
    }
    std::cout << boardText(pos, true) << "\n";
    redoCount = 0;
    hintMove = NoMove;
}

}  // namespace varlok
