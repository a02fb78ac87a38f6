#include "interface/command_loop.h"

#include <cstdlib>
#include <mutex>
#include <iostream>
#include <sstream>

#include "board/display.h"
#include "board/fen.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"
#include "interface/console_game.h"
#include "interface/console_settings.h"
#include "interface/debug_commands.h"
#include "interface/bench.h"
#include "interface/engine_commands.h"
#include "interface/game_files.h"
#include "interface/game_record.h"
#include "interface/io.h"
#include "search/signals.h"
#include "search/thread.h"
#include "search/tt.h"
#include "interface/options.h"
#include "interface/settings.h"
#include "interface/position_command.h"
#include "interface/search_commands.h"
#include "interface/tool_commands.h"
#include "interface/uci.h"

namespace varlok {

namespace {

// The commands served while a search runs read the console game that the
// end of the search writes.
bool servedDuringSearch(const std::string& word, std::istream& words, Position& pos) {
    std::lock_guard<std::mutex> guard(consoleStateLock);
    return serveSharedCommand(word, words, pos);
}

// In computer-against-computer play each side searches with its own table,
// so neither profits from what the other side's searches stored.
void useSideTable(Color sideToMove) { currentTable = sideToMove == WHITE ? &secondTable : &mainTable; }

}  // namespace

void printHelp(std::ostream& os) {
    os << "m a2c3    [Moves piece from square A2 to C3]\n"
       << "g         [computer makes move in " << defaultMoveTime << "s]\n"
       << "g 6       [computer makes move in 6s]\n"
       << "undo      [undo last move]\n"
       << "redo      [redo last move]\n"
       << "d         [display board]\n"
       << "start     [go to the 1st move in the game (ie beginning)]\n"
       << "start 3   [go to the 3rd move in the game]\n"
       << "end       [go to the last move in the game]\n"
       << "mt 8      [set move time in seconds (default " << defaultMoveTime << "s)]\n"
       << "skill 1   [skill level 1 (easy), range is 1-12]\n"
       << "hint      [display hint, only after computer has moved]\n"
       << "save mygame [save game to file 'mygame']\n"
       << "open mygame [load game from file 'mygame']\n"
       << "new       [start new game, either basic, magician, powermagician,"
       << "                                  rescuegeneral, rescuezarn]\n"
       << "    ex:   new magician\n"
       << "game      [show game options: basic, magician or powermagician]\n"
       << "rules     [set game rules, ex exchanges on/off, swordscapturemounts on/off\n"
       << "               capturePromotions on/off, magiciandemoteszarn on/off\n"
       << "    ex:    rules noexchanges swordscapturemounts nomagiciandemoteszarn\n"
       << "showmoves [shows all game moves made so far]\n"
       << "sp <fen>  [setup board position from fen string]\n"
       << "    ex:   sp 8/1k2A/a5K w 0 1  'will set up a board with 2 Zarns/2 Archers,\n"
       << "                                with white to move...\n"
       << "cc        [sets computer vs computer mode, type 'cc off' to turn mode off]\n"
       << "mtb       [sets move time for BLACK, for computer vs computer mode]\n"
       << "skillb    [sets skill level for BLACK, for computer vs computer mode]\n"
       << "msglevel  [0=show no msgs,1=show search info/depth,2=legal moves&stats]\n"
       << "setmem 64 [set size in MB of memory used, default 32MB, min 4MB]\n"
       << "quit      [exits zarn]\n";
}

void commandLoop(const std::string& commandText) {
    Position pos;
    if (!startLoopPosition(pos))
        return;
    std::cout << boardText(pos, true) << "\n" << "Type ? for help\n";

    std::string line;
    std::string word;
    do {
        std::cout.flush();
        line = nextCommandLine(commandText);
        std::istringstream words(line);
        word.clear();
        words >> word;

        // What waited for the end of the last search comes first.
        runDeferredActions();

        // Served at any time, also while a search runs.
        if (word == "quit" || word == "stop" || word == "ponderhit") {
            stopCommand(word);
        } else if (word == "ucinewgame") {
            engineUcinewgameCommand(words);
        } else if (servedDuringSearch(word, words, pos)) {
        } else if (searchBusy) {
            std::cout << colorName(pos.sideToMove) << " is still making a move...please wait (type q to quit search)\n";
            if (word == "q")
                searchSignals.stopRequested.store(true, std::memory_order_relaxed);
        } else if (word == "key") {
            keyCommand(pos);
        } else if (word == "uci") {
            uciCommand();
        } else if (word == "mt") {
            moveTimeCommand(words);
        } else if (word == "cc") {
            computerOnComputerCommand(words);
        } else if (word == "mtb") {
            blackMoveTimeCommand(words);
        } else if (word == "go") {
            uciGoCommand(pos, words);
        } else if (word == "g") {
            consoleGoCommand(pos, words, useSideTable, startConsoleSearch);
        } else if (word == "bench") {
            benchCommand(pos, words);
        } else if (word == "perft" && perftCommand(pos, words)) {
        } else if (word == "new") {
            newGameCommand(pos, words);
        } else if (word == "rules") {
            rulesCommand(pos, words);
        } else if (word == "game") {
            printGameSettings(std::cout);
        } else if (word == "sp") {
            setPositionCommand(pos, words);
        } else if (word == "save") {
            saveCommand(words);
        } else if (word == "open") {
            openCommand(pos, words);
        } else if (word == "move" || word == "m") {
            moveCommand(pos, words);
        } else if (word == "skill" || word == "s") {
            skillCommand(words);
        } else if (word == "skillb" || word == "sb") {
            blackSkillCommand(words);
        } else if (word == "msglevel") {
            messageLevelCommand(words);
        } else if (serveDebugCommand(word, pos)) {
        } else if (word == "hint" || word == "h") {
            hintCommand(pos);
        } else if (word == "redo" || word == "r") {
            redoCommand(pos);
        } else if (word == "showmoves") {
            showMovesCommand();
        } else if (word == "start") {
            startCommand(pos, words);
        } else if (word == "end") {
            endCommand(pos);
        } else if (word == "undo" || word == "u") {
            undoCommand(pos);
        } else if (word == "flipb") {
            flipBoardCommand(pos);
        } else if (word == "setmem") {
            setMemoryCommand(words);
        } else if (word == "?") {
            printHelp(std::cout);
        } else if (word == "position") {
            (void)positionCommand(pos, words, positionStates);
        } else if (word == "flip") {
            flipCommand(pos);
        } else if (word == "eval") {
            evalCommand(pos);
        } else if (word.empty()) {
            std::cout << "Type ? for help\n";
        } else {
            answerUnknownCommand(line);
        }
    } while (word != "quit" && commandText.empty());
    threadPool.wait_search_done();
    runDeferredActions();
    std::cout.flush();
}

}  // namespace varlok
