/*
 * Renders a Position as text for a person reading it and prints move and state dumps to std::cout.
 * boardText copies the board, marks empty tower squares and builds a fixed 8x8 grid from string
 * templates. It then writes three glyph characters into each occupied cell and appends the side to
 * move, the captive state and the threats. Depending on msgMask bits and its flag, it also appends
 * the position text and the legal moves. The print helpers pass generator output through printMove
 * and printMoveList, and checkPieceCounts compares each piece list with its stored count.
 */
#include "board/display.h"

#include <cstring>
#include <iostream>

#include "board/bitboard.h"
#include "board/check.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/movewords.h"
#include "board/notation.h"
#include "board/piece.h"

namespace varlok {

// Only bits 0x2 (list legal moves even without threats) and 0x10 (append the position text) are
// read in this file; 5 sets neither.
uint32_t msgMask = 5;

namespace {

// Each rank of the grid is Separator, a newline, the rank digit and EmptyRow: 35 + 1 + 1 + 33 = 70
// characters, which is RowLength.
constexpr std::string_view FileLine = "\n---a---b---c---d---e---f---g---h--";
constexpr std::string_view Separator = "\n +---+---+---+---+---+---+---+---+";
constexpr std::string_view EmptyRow = "|   | . |   | . |   | . |   | . |";
constexpr int RowLength = 70;

// Tower marks are ordinary piece codes, so they are drawn through the same glyph tables as pieces.
constexpr Piece TowerMark = makePiece(WHITE, TowerType);
constexpr Piece TowerMarkBlack = makePiece(WHITE, TowerMark2);

// Every legal move in generation order as algebraic text and a blank. The
// algebraic text makes and unmakes moves, so it works on a copy.
std::string legalMovesSanText(const Position& pos) {
    Position copy = pos;
    std::string text;
    for (const ScoredMove& sm : LegalMoveList(copy)) {
        text += moveToSan(copy, sm.move);
        text += ' ';
    }
    return text;
}

// The title line and each move with its captive action.
void printGenerated(std::string_view title, const Position& pos, ScoredMove* (*generate)(const Position&, ScoredMove*)) {
    // The generator fills the local array and returns its end pointer, which bounds the printed
    // list.
    ScoredMove moves[MoveListCapacity];
    printMoveList(title, pos, moves, generate(pos, moves));
}

// Gives the middle character of a square's cell. The first cell middle of the top rank sits at 35
// + 1 + 1 + 2 = 39; each lower rank adds 70 and each file adds 4. So a8 gives 39, a1 gives 529 and
// e4 gives 529 + 16 - 210 = 335.
int cellMiddle(Square s) { return 529 + 4 * fileOf(s) - RowLength * rankOf(s); }

// Marks the empty unbreached tower squares; a piece on one is reported and
// drawn as a piece.
void markTowers(Piece (&cells)[SquareNb], Bitboard towers, Piece mark, const char* siege) {
    for (Bitboard b = towers; b;) {
        const Square s = popLsb(b);
        if (cells[s] == NoPiece)
            cells[s] = mark;
        else
            std::cout << "?Piece on " << siege << " tower square =" << squareName(s) << ",piece=" << cells[s]
                      << "\n";
    }
}

}  // namespace

std::string_view colorName(Color c) { return ColorNames[c]; }

std::string boardText(const Position& pos, bool withLegalMoves) {
    // 1. A private copy of the board with the tower marks.
    Piece cells[SquareNb];
    for (Square s = 0; s < SquareNb; ++s)
        cells[s] = pos.boardPieces[s];
    // Under rescueGeneral one tower set is marked; under rescueZarn each colour's set is marked,
    // Black's with its own mark.
    if (rescueGeneral)
        markTowers(cells, pos.siege1Towers, TowerMark, "siege1");
    else if (rescueZarn) {
        markTowers(cells, pos.siege2Towers[WHITE], TowerMark, "siege2");
        markTowers(cells, pos.siege2Towers[BLACK], TowerMarkBlack, "siege2");
    }

    // 2. The empty grid.
    std::string grid;
    // 8 × 70 + 35 = 595 characters is the exact grid length.
    grid.reserve(RowLength * 8 + Separator.size());
    for (int rank = 7; rank >= 0; --rank) {
        grid += Separator;
        grid += '\n';
        grid += char('1' + rank);
        grid += EmptyRow;
    }
    grid += Separator;

    // 3. The pieces, with the captive marks left of the carrier.
    for (Square s = 0; s < SquareNb; ++s) {
        const Piece pc = cells[s];
        if (pc == NoPiece)
            continue;
        const int mid = cellMiddle(s);
        char left = textAt(PieceDisplayPrefixes, pc);
        // A captive mark replaces the prefix character: '@' for the siege1 captive square or
        // White's siege2 captive square, and '&' for Black's.
        if (rescueGeneral && s == pos.siege1CaptiveSquare)
            left = '@';
        else if (rescueZarn && s == pos.siege2CaptiveSquare[WHITE])
            left = '@';
        else if (rescueZarn && s == pos.siege2CaptiveSquare[BLACK])
            left = '&';
        // mid - 1 through mid + 1 are the three inner characters of a cell, so the '|' borders of
        // the template are never overwritten.
        grid[size_t(mid - 1)] = left;
        grid[size_t(mid)] = textAt(PieceDisplayLetters, pc);
        grid[size_t(mid + 1)] = textAt(PieceDisplaySuffixes, pc);
    }

    // 4.-5. Side to move and the captive state.
    std::string text = grid;
    text += FileLine;
    text += '\n';
    text += colorName(pos.sideToMove);
    text += " to move";
    if (rescueGeneral) {
        text += ", captive square: " + squareName(pos.siege1CaptiveSquare);
        text += ", last square: " + squareName(pos.siege1LastCaptiveSquare);
        text += ", state=" + std::to_string(siege1State(pos));
    } else if (rescueZarn) {
        text += ", captive square (white): " + squareName(pos.siege2CaptiveSquare[WHITE]);
        text += ", last square (white): " + squareName(pos.siege2LastCaptiveSquare[WHITE]);
        text += ", captive alive (white): " + std::to_string(int(pos.siege2CaptiveAlive[WHITE]));
        text += ", captive square (black): " + squareName(pos.siege2CaptiveSquare[BLACK]);
        text += ", last square (black): " + squareName(pos.siege2LastCaptiveSquare[BLACK]);
        text += ", captive alive (black): " + std::to_string(int(pos.siege2CaptiveAlive[BLACK]));
    }

    // 6.-7. Threats against the side to move's leader.
    const std::string threats = threatsText(pos, pos.st->checkers);
    // The current state's checkers are the threats; the text is empty when there are none.
    if (!threats.empty())
        text += ", " + threats;
    text += '\n';

    // 8. The position text.
    if (msgMask & 0x10)
        text += "Fen: " + toFen(pos) + "\n";

    // 9. The legal moves in algebraic text.
    if (withLegalMoves && (!threats.empty() || (msgMask & 0x2))) {
        text += "Legal moves: ";
        text += legalMovesSanText(pos);
    }
    return text;
}

void print(const Position& pos) { std::cout << boardText(pos, false) << "\n"; }

void printMove(const Position& pos, Move m) {
    // From- and to-squares use the upper-case names; a promotion ends in "=" and a demotion in
    // "<".
    std::cout << textAt(PieceLetters, pos.boardPieces[fromSquare(m)]) << squareName(fromSquare(m))
              << squareName(toSquare(m));
    if (moveType(m) == PROMOTION)
        std::cout << "=";
    else if (moveType(m) == DEMOTION)
        std::cout << "<";
}

void printMoveList(std::string_view title, const Position& pos, const ScoredMove* begin, const ScoredMove* end) {
    // ".." precedes Black's list, and each move is followed by its captive action word, or by
    // nothing when there is none.
    std::cout << "\n" << title << " moves: " << (pos.sideToMove == BLACK ? ".." : "");
    for (const ScoredMove* it = begin; it != end; ++it) {
        printMove(pos, it->move);
        std::cout << " ";
        switch (captiveAction(it->move)) {
        case Pickup: std::cout << "Pickup "; break;
        case Dropoff: std::cout << "Dropoff "; break;
        case Transfer: std::cout << "Transfer "; break;
        default: break;
        }
    }
    std::cout << std::endl;
}

void printQuietMoves(std::string_view title, const Position& pos) {
    // A lambda with no captures converts to the function pointer that printGenerated takes.
    printGenerated(title, pos, [](const Position& p, ScoredMove* list) { return generateQuiets(p, list); });
}

void printCaptureMoves(std::string_view title, const Position& pos) {
    printGenerated(title, pos, [](const Position& p, ScoredMove* list) { return generateCaptures(p, list); });
}

void printQuietCheckMoves(std::string_view title, const Position& pos) {
    printGenerated(title, pos, [](const Position& p, ScoredMove* list) { return generateQuietChecks(p, list); });
}

void printLegalMoves(const Position& pos) { printGenerated("legal", pos, generateLegal); }

void printMoveStack(const Position& pos) {
    std::cout << " -- MOVE STACK -- ply=" << pos.moveLog.count << "\n";
    std::string texts;
    // The stack ends at the first zero move or after MoveStackSize entries; with the extra mark, a
    // demotion line reads "<-" and a promotion "=+".
    for (int i = 0; i < MoveStackSize && pos.moveStack[i] != 0; ++i) {
        const Move m = pos.moveStack[i];
        printMove(pos, m);
        if (moveType(m) == DEMOTION)
            std::cout << "-";
        else if (moveType(m) == PROMOTION)
            std::cout << "+";
        std::cout << "\n";
        // The move texts are collected into one line, printed after the initial position text.
        texts += moveText(m);
        texts += ' ';
    }
    // The text is cut to fit, but a copy made byte by byte may lack the end mark.
    const std::string_view initialFen(pos._initialFen, strnlen(pos._initialFen, InitialFenSize));
    std::cout << "_initialFen=" << initialFen << "\n"
              << "-- ---------- --\n"
              << texts << "\n";
}

void printMoveState(const Position& pos, Move m) {
    const MoveType type = moveType(m);
    const CaptiveAction action = captiveAction(m);
    // This is the siege-exchange test of moveRelocatesPiece, except that an EXCHANGE move is ruled
    // out here.
    const bool siege1Exchange = action == Transfer && (rescueGeneral || rescueZarn) && rules.siegeExchanges &&
                                type != EXCHANGE && (pos.byColor[pos.sideToMove] & SquareMask[toSquare(m)]);
    std::cout << "Move:";
    printMove(pos, m);
    // The flags are streamed as bool without boolalpha, so they print as 1 or 0.
    std::cout << " dropoff:" << (action == Dropoff) << ",transfer:" << (action == Transfer)
              << ",pickup:" << (action == Pickup) << ",isDemotion:" << (type == DEMOTION)
              << ",isPromotion:" << (type == PROMOTION) << ",isExchange:" << (type == EXCHANGE)
              << ",isSiege1Exchange:" << siege1Exchange << "\n";
    for (Color c : {WHITE, BLACK}) {
        const char* name = c == WHITE ? "[WHITE]" : "[BLACK]";
        std::cout << ",siege2CaptiveSquare" << name << ":" << squareName(pos.siege2CaptiveSquare[c])
                  << ",siege2LastCaptiveSquare" << name << ":" << squareName(pos.siege2LastCaptiveSquare[c])
                  << ",siege2CaptiveAlive" << name << ":" << int(pos.siege2CaptiveAlive[c])
                  << ",siege2CaptiveReleased" << name << ":" << int(pos.siege2CaptiveReleased[c]) << "\n";
    }
    std::cout << "st->siege2_color=" << pos.st->siege2_color
              << ",st->isSuccessfulDropoff=" << int(pos.st->isSuccessfulDropoff)
              << ",st->isSiege2EnemyTransferKill=" << pos.st->isSiege2EnemyTransferKill << "\n";
}

// Prints one piece list's squares and then its stored count, and returns how many squares were
// listed so the caller can compare the two.
int printPieceList(const Position& pos, PieceType pt, Color c) {
    std::cout << PieceTypeName[pt] << " ";
    int listed = 0;
    // A full row has no end marker, so the slot count bounds the walk too.
    while (listed < PieceListSlots && pos.pieceList[c][pt][listed] != NoSquare) {
        std::cout << squareName(pos.pieceList[c][pt][listed]) << " ";
        ++listed;
    }
    std::cout << pos.Piececount[c][pt] << "\n";
    return listed;
}

bool checkPieceCounts(const Position& pos) {
    bool mismatch = false;
    for (Color c : {WHITE, BLACK}) {
        std::cout << "\n" << colorName(c) << "\n";
        // The types from Sword to Zarn_sword are walked in enum order for each colour.
        for (int pt = Sword; pt <= Zarn_sword; ++pt) {
            const int listed = printPieceList(pos, PieceType(pt), c);
            if (listed != pos.Piececount[c][pt]) {
                std::cout << "Piece Count mismatch! " << colorName(c) << " " << PieceTypeName[pt] << "\n"
                          << "actual " << listed << " Piececount[c][pt]=" << pos.Piececount[c][pt] << "\n";
                mismatch = true;
            }
        }
    }
    printBitboard("byType[ALL]\n", pos.byType[0]);
    printBitboard("byColor[WHITE]\n", pos.byColor[WHITE]);
    printBitboard("byColor[BLACK]\n", pos.byColor[BLACK]);
    // Returns true when any count disagreed; the three bitboards are printed either way.
    return mismatch;
}

}  // namespace varlok
