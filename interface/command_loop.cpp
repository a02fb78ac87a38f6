/*
 * Builds the engine's command table from the game rows, the shared rows, the engine rows and the
 * debug rows, and runs the shared command loop over it. The hooks connect that loop to the search:
 * the busy test reads searchBusy, the per-line decision runs searchingForLine, refused lines get
 * answerBusy, and locked rows take consoleStateLock. After the loop returns, the function waits
 * for any search still running, drops deferred actions and flushes standard output.
 */
#include "interface/command_loop.h"

#include <iostream>
#include <string>

#include "board/display.h"
#include "board/position.h"
#include "interface/bench.h"
#include "interface/command_table.h"
#include "interface/console_game.h"
#include "interface/console_settings.h"
#include "interface/debug_commands.h"
#include "interface/engine_commands.h"
#include "interface/game_files.h"
#include "interface/game_record.h"
#include "interface/loop_common.h"
#include "interface/position_command.h"
#include "interface/search_commands.h"
#include "interface/settings.h"
#include "interface/uci.h"
#include "platform/output.h"
#include "search/thread.h"
#include "search/tt.h"

namespace varlok {

namespace {

// In computer-against-computer play each side searches with its own table,
// so neither profits from what the other side's searches stored.
void useSideTable(Color sideToMove) { currentTable = sideToMove == WHITE ? &secondTable : &mainTable; }

// Declared ahead because the "?" row in EngineRows names it, while its body reaches those rows
// through engineCommands().
bool printEngineHelp(CommandCall& call);

// A short alias that keeps the rows below on one line each; most rows are refused while a search
// runs.
constexpr WhileSearching Refused = WhileSearching::Refused;

// The rows of the help before "d", in help order.
constexpr CommandRow GameRows[] = {
    {"move", {"m"}, Refused, serve<moveCommand>, "m a2c3    [Moves piece from square A2 to C3]\n"},
    {"g", {}, Refused,
     [](CommandCall& c) {
         // useSideTable is applied only in computer-against-computer mode, because
         // consoleGoCommand calls the selector only when computerOnComputer is set.
         // startConsoleSearch starts the search once the limits are valid.
         consoleGoCommand(c.pos, c.words, useSideTable, startConsoleSearch);
         return true;
     },
     "g         [computer makes move in {moveTime}s]\n"
     "g 6       [computer makes move in 6s]\n"},
    {"undo", {"u"}, Refused, serve<undoCommand>, "undo      [undo last move]\n"},
    {"redo", {"r"}, Refused, serve<redoCommand>, "redo      [redo last move]\n"},
};

// The rest of the help in its order, then the rows without help.
constexpr CommandRow EngineRows[] = {
    {"start", {}, Refused, serve<startCommand>,
     "start     [go to the 1st move in the game (ie beginning)]\n"
     "start 3   [go to the 3rd move in the game]\n"},
    {"end", {}, Refused, serve<endCommand>, "end       [go to the last move in the game]\n"},
    {"mt", {}, Refused, serve<moveTimeCommand>, "mt 8      [set move time in seconds (default {moveTime}s)]\n"},
    {"skill", {"s"}, Refused, serve<skillCommand>, "skill 1   [skill level 1 (easy), range is 1-12]\n"},
    {"hint", {"h"}, Refused, serve<hintCommand>, "hint      [display hint, only after computer has moved]\n"},
    {"save", {}, Refused, serve<saveCommand>, "save mygame [save game to file 'mygame']\n"},
    {"open", {}, Refused, serve<openCommand>, "open mygame [load game from file 'mygame']\n"},
    {"new", {}, Refused, serve<newGameCommand>,
     "new       [start new game, either basic, magician, powermagician,"
     "                                  rescuegeneral, rescuezarn]\n"
     "    ex:   new magician\n"},
    {"game", {}, Refused,
     [](CommandCall&) {
         printGameSettings(std::cout);
         return true;
     },
     "game      [show game options: basic, magician or powermagician]\n"},
    {"rules", {}, Refused, serve<rulesCommand>,
     "rules     [set game rules, ex exchanges on/off, swordscapturemounts on/off\n"
     "               capturePromotions on/off, magiciandemoteszarn on/off\n"
     "    ex:    rules noexchanges swordscapturemounts nomagiciandemoteszarn\n"},
    {"showmoves", {}, Refused, serve<showMovesCommand>, "showmoves [shows all game moves made so far]\n"},
    {"sp", {}, Refused, serve<setPositionCommand>,
     "sp <fen>  [setup board position from fen string]\n"
     "    ex:   sp 8/1k2A/a5K w 0 1  'will set up a board with 2 Zarns/2 Archers,\n"
     "                                with white to move...\n"},
    {"cc", {}, Refused, serve<computerOnComputerCommand>,
     "cc        [sets computer vs computer mode, type 'cc off' to turn mode off]\n"},
    {"mtb", {}, Refused, serve<blackMoveTimeCommand>,
     "mtb       [sets move time for BLACK, for computer vs computer mode]\n"},
    {"skillb", {"sb"}, Refused, serve<blackSkillCommand>,
     "skillb    [sets skill level for BLACK, for computer vs computer mode]\n"},
    {"msglevel", {}, Refused, serve<messageLevelCommand>,
     "msglevel  [0=show no msgs,1=show search info/depth,2=legal moves&stats]\n"},
    {"setmem", {}, Refused, serve<setMemoryCommand>,
     "setmem 64 [set size in MB of memory used, default 32MB, min 4MB]\n"},
    {"quit", {"stop", "ponderhit"}, WhileSearching::Served,
     [](CommandCall& c) {
         // "quit", "stop" and "ponderhit" all pass the typed word to stopCommand, so it can tell
         // them apart. They are served even while a search runs. The loop itself ends on "quit" by
         // checking the word.
         stopCommand(c.word);
         return true;
     },
     "quit      [exits zarn]\n"},
    {"ucinewgame", {}, WhileSearching::Served, serve<engineUcinewgameCommand>, {}},
    {"uci", {}, Refused, serve<uciCommand>, {}},
    {"go", {}, Refused, serve<uciGoCommand>, {}},
    {"position", {}, Refused,
     [](CommandCall& c) {
         (void)positionCommand(c.pos, c.words, positionStates);
         // The result of positionCommand is discarded, so the line always counts as served and is
         // never reported as unknown.
         return true;
     },
     {}},
    {"bench", {}, Refused, serve<benchCommand>, {}},
    // Without a depth word "perft" is no command.
    {"perft", {}, Refused, [](CommandCall& c) { return perftCommand(c.pos, c.words); }, {}},
    {"eval", {}, Refused, serve<evalCommand>, {}},
    {"flip", {}, Refused, serve<flipCommand>, {}},
    {"flipb", {}, Refused, serve<flipBoardCommand>, {}},
    {"?", {}, Refused, printEngineHelp, {}},
};

const CommandTable& engineCommands() {
    // A function-local static, so the table is joined once on the first call. Table order decides
    // the help order and which row wins if two rows share a word, because findRow returns the
    // first match.
    static const CommandTable table = joinCommandRows({GameRows, sharedCommandRows(), EngineRows, debugCommandRows()});
    return table;
}

bool printEngineHelp(CommandCall&) {
    // Prints help for the whole joined table, so the shared rows and debug rows that have help
    // text are listed too.
    printHelp(std::cout, engineCommands());
    return true;
}

// Written whole under the output lock: the search writes its lines
// meanwhile. "q" stops the search the way "stop" does, waking a search that
// has finished its iterations and waits for the front end.
void answerBusy(CommandCall& call) {
    // The message is built into one string first, so writeLockedLine emits it whole. Lines the
    // search writes at the same time cannot split it.
    writeLockedLine(std::string(colorName(call.pos.sideToMove))
                    + " is still making a move...please wait (type q to quit search)");
    // "q" is checked only in the busy answer, so it has this stopping effect only while a search
    // runs.
    if (call.word == "q")
        stopCommand(call.word);
}

}  // namespace

void commandLoop(const std::string& commandText) {
    Position pos;
    // If the start position cannot be set up, the function returns before printing anything or
    // reading any line.
    if (!startLoopPosition(pos))
        return;
    std::cout << boardText(pos, true) << "\n" << "Type ? for help\n";

    CommandLoopHooks hooks;
    hooks.searching = [] { return searchBusy.load(); };
    hooks.busyAnswer = answerBusy;
    // "quit" ends the program: what waited for the search is dropped, so
    // no table is allocated or zeroed that nothing would use.
    hooks.searchingForLine = [](const std::string& word) { return searchingForLine(word != "quit"); };
    hooks.consoleLock = &consoleStateLock;
    // A non-empty commandText is served as a single line, and the call returns after it.
    runCommandLoop(pos, commandText, engineCommands(), hooks);

    // A "quit" only asks the search to stop, so this waits for it to finish before deferred
    // actions are dropped and output is flushed.
    threadPool.wait_search_done();
    dropDeferredActions();
    std::cout.flush();
}

}  // namespace varlok
