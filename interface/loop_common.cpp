#include "interface/loop_common.h"

#include <cstdlib>
#include <iostream>

#include "board/display.h"
#include "board/fen.h"
#include "board/piece.h"
#include "board/values.h"
#include "interface/game_files.h"
#include "interface/game_record.h"
#include "interface/io.h"
#include "interface/options.h"
#include "interface/position_command.h"
#include "interface/settings.h"
#include "interface/tool_commands.h"

namespace varlok {

void waitForLine() {
    std::string dropped;
    std::getline(std::cin, dropped);
}

void answerUnknownCommand(const std::string& line) { writeLockedLine("Unknown command: " + line); }

std::string nextCommandLine(const std::string& commandText) {
    if (!commandText.empty())
        return commandText;
    std::string line;
    if (!std::getline(std::cin, line))
        return "quit";
    return line;
}

bool startLoopPosition(Position& pos) {
    clear(pos);
    if (!setFen(pos, startFen, nullptr)) {
        waitForLine();
        return false;
    }
    initSieges(pos, false);
    setRuleValues(pos);
    initBasePromotableTypes();
    resetConsoleSettings();
    redoCount = 0;
    hintMove = NoMove;
    initLeaderDemotionCaptureType();
    uciGoActive = false;
    newGameRecord(startFen);
    if (!setPositionFromRecord(pos, gameRecord, false, positionStates)) {
        print(pos);
        std::cout << "Bad fen and/or moves\n";
        waitForLine();
        std::cout.flush();
        std::exit(0);
    }
    return true;
}

void displayGame(Position& pos) {
    setPositionFromRecord(pos, gameRecord, false, positionStates);
    // Built before the lock is taken: its move lists run the rules code,
    // whose reports take the lock themselves.
    const std::string board = boardText(pos, true);
    outputLock(std::cout, OutputAcquire) << board << std::endl;
    outputLock(std::cout, OutputRelease);
}

void ucinewgameCommand(Position& pos, std::istream& words) {
    std::string options;
    bool boardGiven = false;
    for (std::string word; words >> word;) {
        options += word + " ";
        boardGiven = boardGiven || word == "board";
    }
    const bool accepted = options.empty() || readNewGameOptions(options, boardGiven, pos);
    // A new game type starts a new game: the loop's position and the console
    // game become that type's start, so that no later command searches or
    // judges a position of the old type under the new type's rules.
    if (boardGiven && accepted) {
        newGameRecord(startFen);
        redoCount = 0;
        hintMove = NoMove;
        if (!setPositionFromRecord(pos, gameRecord, false, positionStates))
            print(pos);
    }
    // The demotion rows and the values they select, with the piece values.
    applyRuleValues(pos);
}

std::span<const CommandRow> sharedCommandRows() {
    constexpr WhileSearching AnyTimeLocked = WhileSearching::ServedLocked;
    static constexpr CommandRow Rows[] = {
        {"d", {}, AnyTimeLocked, serve<displayGame>, "d         [display board]\n"},
        {"isready", {}, AnyTimeLocked,
         [](CommandCall&) {
             writeLockedLine("readyok");
             return true;
         },
         {}},
        {"setoption", {}, AnyTimeLocked, serve<setoptionCommand>, {}},
        {"checklegalitymatedraw", {}, AnyTimeLocked, serve<checkLegalityCommand>, {}},
        {"convertmovestosan", {}, AnyTimeLocked,
         [](CommandCall& call) {
             convertMovesToSanCommand(call.pos, call.words, positionStates);
             return true;
         },
         {}},
        {"boardtypes", {}, AnyTimeLocked, serve<boardTypesCommand>, {}},
    };
    return Rows;
}

}  // namespace varlok
