/*
 * Converts moves and scores to and from text. Two squares are read into a move word by makeMove,
 * and findLegalMove narrows that word to a legal move through legalMoveBetween, so every reader of
 * a move text picks the same move. Output goes the other way through moveText, moveToSan and the
 * score and time formatters, and pvLogLine joins them into one search-log line. moveToSan and
 * pvLogLine make moves on the position they are given and undo them before returning. That
 * position must be the one the moves belong to.
 */
#include "board/notation.h"

#include <cstdio>
#include <deque>
#include <iostream>

#include "board/bitboard.h"
#include "board/check.h"
#include "board/givescheck.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movewords.h"
#include "board/piece.h"
#include "board/values.h"

namespace varlok {

namespace {

// Converts only ASCII upper-case letters; digits and every other character come back as they are.
char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Only a text of exactly five characters is changed, so "a2a1S" becomes "a2a1s" and a longer or
// shorter text stays as it is; both readers call this before their length check.
void lowerFifth(std::string& text) {
    if (text.size() == 5)
        text[4] = lowerCase(text[4]);
}

// Right-aligns a text in a field of the given width.
std::string padLeft(const std::string& text, size_t width) {
    if (text.size() >= width)
        return text;
    std::string out(width - text.size(), ' ');
    out += text;
    return out;
}

// Zero-pads to at least two digits: 5 gives "05" and 125 stays "125"; the buffer holds any 64-bit
// value.
std::string twoDigits(int64_t n) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(n));
    return buffer;
}

// Prefix, letter and suffix of a piece type, blanks left out.
std::string sanPieceText(PieceType pt) {
    std::string text;
    // textAt gives a blank past a table's end, so for Magician1 (index 2) the three tables give '
    // ', 'M' and '-', and the text is "M-".
    for (std::string_view table : {TypeSanPrefixes, TypeSanLetters, TypeSanSuffixes})
        if (const char ch = textAt(table, pt); ch != ' ')
            text += ch;
    return text;
}

// The from-square part that tells the move from the other legal moves of the
// same piece type onto the same square; nothing for a move that is not
// legal. Both are taken from the legal move list, so a move that a second
// test of another kind would refuse (a carrier's siege exchange) is told
// apart like any other.
std::string disambiguation(const Position& pos, Move m) {
    const Square from = fromSquare(m), to = toSquare(m);
    const Piece pc = pos.boardPieces[from];
    const Color us = pos.sideToMove;
    // Same-colour pieces of the mover's type other than the mover; with none, no legal move list
    // is built.
    const Bitboard others = pos.byColor[us] & pos.byType[typeOf(pc)] & ~SquareMask[from];
    if (!others)
        return {};

    const LegalMoveList legal(pos);
    bool isLegal = false, ambiguous = false, sameFile = false, sameRank = false;
    // One pass checks that m is among the legal moves and records where rival pieces that also
    // reach the to-square stand relative to the mover.
    for (const ScoredMove& sm : legal) {
        const Square s = fromSquare(sm.move);
        isLegal |= sm.move == m;
        if (toSquare(sm.move) != to || !(others & SquareMask[s]))
            continue;
        ambiguous = true;
        sameFile |= fileOf(s) == fileOf(from);
        sameRank |= rankOf(s) == rankOf(from);
    }
    if (!isLegal || !ambiguous)
        return {};
    // File letter when no rival shares the file, else rank digit when none shares the rank, else
    // the full square: Archers on a1 and a5 that both reach a3 share a file, so a1 is written "1".
    if (!sameFile)
        return std::string(1, char('a' + fileOf(from)));
    if (!sameRank)
        return std::string(1, char('1' + rankOf(from)));
    return squareText(from);
}

}  // namespace

// Only the first two characters are read; fewer than two, or a file outside a..h or a rank outside
// 1..8, gives NoSquare.
Square parseSquare(std::string_view text) {
    if (text.size() < 2)
        return NoSquare;
    const char f = lowerCase(text[0]);
    const char r = text[1];
    if (f < 'a' || f > 'h' || r < '1' || r > '8')
        return NoSquare;
    return makeSquare(f - 'a', r - '1');
}

std::string scoreText(Value v, Value alpha, Value beta, int* out) {
    std::string text;
    int n;
    // Values at or beyond the mate bound become moves: v = MateValue - 3 gives (MateValue + 1 - v)
    // / 2 = 2, so "mate 2"; v = -MateValue + 2 gives (-MateValue - v) / 2 = -1.
    if (v >= MateInMaxPlyValue || v <= -MateInMaxPlyValue) {
        n = v > 0 ? (MateValue + 1 - v) / 2 : (-MateValue - v) / 2;
        text = "mate ";
        text += std::to_string(n);
    } else {
        // Hundredths of a Sword's middle-game value, truncated toward zero, so half that value
        // prints "cs 50".
        n = v * 100 / SwordValueMg;
        text = "cs ";
        text += std::to_string(n);
    }
    // beta is tested first, so a value that meets both bounds is reported as a lower bound.
    if (v >= beta)
        text += " lowerbound";
    else if (v <= alpha)
        text += " upperbound";
    if (out)
        *out = n;
    return text;
}

Move makeMove(const Position& pos, Square from, Square to) {
    // This order decides which word two squares name when more than one kind fits: promotion (only
    // under a promotion rule), then demotion, then exchange (under its rule), else a normal move.
    if ((rules.capturePromotions || rules.basePromotions) && isPromotion(pos, from, to))
        return makePromotion(pos, from, to);
    if (isDemotion(pos, from, to))
        return makeDemotion(pos, from, to);
    if (rules.exchanges && isExchange(pos, from, to))
        return makeExchange(pos, from, to);
    return makeNormalMove(pos, from, to);
}

Move parseMove(const Position& pos, std::string& text) {
    lowerFifth(text);
    if (text.size() < 4) {
        std::cout << "?Illegal move " << text << "\n";
        return NoMove;
    }
    // The from-square must hold a piece, but legality is not tested, so the word may name a move
    // the position does not allow.
    const Square from = parseSquare(std::string_view(text).substr(0, 2));
    if (from == NoSquare || pos.boardPieces[from] == NoPiece)
        return NoMove;
    const Square to = parseSquare(std::string_view(text).substr(2, 2));
    if (to == NoSquare)
        return NoMove;
    return makeMove(pos, from, to);
}

std::string moveText(Move m, const Position* pos, bool withCapture) {
    if (m == NoMove)
        return "(none)";
    if (m == NullMove)
        return "0000";
    const Square from = fromSquare(m), to = toSquare(m);
    std::string text = squareText(from);
    // The capture mark needs the position to see the to-square; without a position only the two
    // squares are written.
    if (pos && withCapture && pos->boardPieces[to] != NoPiece)
        text += 'x';
    text += squareText(to);
    if (pos) {
        // The letter is computed from the pieces before the move, so pos must be the position in
        // which m is played.
        if (moveType(m) == PROMOTION)
            text += textAt(TypeLettersLower, promotype(pos->boardPieces[from], to, pos->boardPieces[to]));
        else if (moveType(m) == DEMOTION)
            text += textAt(TypeLettersLower, demotionType(*pos, pos->boardPieces[to]));
    }
    return text;
}

Move legalMoveBetween(const Position& pos, Square from, Square to, const ScoredMove* first,
                      const ScoredMove* last) {
    // makeMove's word is taken as soon as it turns up among the given moves; another move between
    // the same squares counts only when that word is absent.
    const Move built = makeMove(pos, from, to);
    Move found = NoMove;
    for (const ScoredMove* sm = first; sm != last; ++sm) {
        const Move m = sm->move;
        if (fromSquare(m) != from || toSquare(m) != to)
            continue;
        if (m == built)
            return built;
        // The lowest word, so that the choice never depends on the order
        // the legal list happens to have.
        if (found == NoMove || m < found)
            found = m;
    }
    return found;
}

bool textReadsBack(const Position& pos, Move m) {
    const Square from = fromSquare(m), to = toSquare(m);
    // When makeMove already builds m, no moves are generated; otherwise the full legal list
    // decides, with the same choice findLegalMove makes.
    if (makeMove(pos, from, to) == m)
        return true;
    const LegalMoveList legal(pos);
    return legalMoveBetween(pos, from, to, legal.begin(), legal.end()) == m;
}

Move findLegalMove(const Position& pos, std::string& text) {
    lowerFifth(text);
    if (text.size() < 4)
        return NoMove;
    const Square from = parseSquare(std::string_view(text).substr(0, 2));
    const Square to = parseSquare(std::string_view(text).substr(2, 2));
    // Unlike parseMove, a short or unreadable text fails without printing anything.
    if (from == NoSquare || to == NoSquare || pos.boardPieces[from] == NoPiece)
        return NoMove;
    const LegalMoveList legal(pos);
    return legalMoveBetween(pos, from, to, legal.begin(), legal.end());
}

std::string moveToSan(Position& pos, Move m) {
    if (m == NoMove)
        return "(none)";
    if (m == NullMove)
        return "(null)";

    const Square from = fromSquare(m), to = toSquare(m);
    const Piece mover = pos.boardPieces[from];
    const Piece target = pos.boardPieces[to];

    // The text is built in a fixed order: piece letters, disambiguation, capture mark, to-square,
    // type mark, then win or check mark. The disambiguation reads the position from before the
    // move.
    std::string san = sanPieceText(typeOf(mover));
    san += disambiguation(pos, m);
    // An exchange or siege exchange lands on an occupied square without an "x".
    if (target != NoPiece && !isExchange(pos, from, to) && !isSiegeExchange(pos, m))
        san += 'x';
    san += squareText(to);

    switch (moveType(m)) {
    case DEMOTION: {
        const PieceType nt = demotionType(pos, target);
        // Under rescueGeneral, a demotion that leaves no type and lands on one of the position's
        // siege towers is written with the tower letter instead of a blank.
        const bool breach = nt == NoPieceType && rescueGeneral && (pos.siege1Towers & SquareMask[to]);
        san += '<';
        san += textAt(TypeLetters, breach ? int(TowerType) : int(nt));
        break;
    }
    case PROMOTION:
        san += '=';
        san += textAt(TypeLetters, promotype(mover, to, target));
        break;
    case EXCHANGE: {
        PieceType moverType = NoPieceType;
        (void)exchangeType(mover, target, moverType);
        san += '$';
        san += textAt(TypeLetters, moverType);
        break;
    }
    default:
        if (isSiegeExchange(pos, m))
            san += '^';
        break;
    }

    // Win and check marks, found by making the move.
    CheckContext ci(pos);
    const bool givesCheck = moveGivesCheck(pos, m, ci);
    bool won = false;
    // Under rescueGeneral the move wins when, after it, the siege captive square holds a piece on
    // a win square of either colour. The move is undone before the check test, so that test starts
    // from the original position.
    if (rescueGeneral) {
        PositionState st;
        do_move(pos, m, st, givesCheck);
        const Square q = pos.siege1CaptiveSquare;
        won = q != NoSquare && pos.boardPieces[q] != NoPiece &&
              ((winSquares[WHITE] | winSquares[BLACK]) & SquareMask[q]);
        undo_move(pos, m);
        if (won)
            san += '#';
    }
    // A winning move gets no second mark; otherwise a check with no legal reply is marked "#", any
    // other check "+".
    if (!won && givesCheck) {
        PositionState st;
        do_move(pos, m, st, givesCheck);
        ScoredMove moves[MoveListCapacity];
        san += generateLegal(pos, moves) == moves ? '#' : '+';
        undo_move(pos, m);
    }
    return san;
}

std::string timeText(int64_t ms) {
    // 3,723,000 ms splits into 1 h, 2 min and 3 s and prints "1:02:03"; 65,000 ms prints "01:05";
    // leftover milliseconds are dropped.
    const int64_t h = ms / 3600000;
    const int64_t m = (ms - h * 3600000) / 60000;
    const int64_t s = (ms - h * 3600000 - m * 60000) / 1000;
    std::string text;
    if (h != 0) {
        text = std::to_string(h);
        text += ':';
    }
    text += twoDigits(m);
    text += ':';
    text += twoDigits(s);
    return text;
}

std::string logScoreText(Value v) {
    if (v >= MateInMaxPlyValue || v <= -MateInMaxPlyValue) {
        std::string text = v > 0 ? "#" : "-#";
        // The sign is carried by the prefix, so v = -MateValue + 2 gives "-#1".
        text += std::to_string(v > 0 ? (MateValue + 1 - v) / 2 : (v + MateValue) / 2);
        return text;
    }
    char buffer[32];
    // Swords with sign and two decimals: three quarters of SwordValueMg prints "+0.75".
    std::snprintf(buffer, sizeof buffer, "%+.2f", double(float(v) / float(SwordValueMg)));
    return buffer;
}

std::string pvLogLine(Position& root, int depth, Value v, int64_t ms, const Move* line) {
    std::string text = padLeft(std::to_string(depth), 2);
    text += padLeft(logScoreText(v), 8);
    text += padLeft(timeText(ms), 8);
    const uint64_t n = root.nodeCount;
    // Large counts are shortened: 2,345,678 nodes print as "   2345K", and a billion or more print
    // in millions.
    if (n < 1000000)
        text += padLeft(std::to_string(n), 8) += "  ";
    else if (n < 1000000000)
        text += padLeft(std::to_string(n / 1000), 7) += "K  ";
    else
        text += padLeft(std::to_string(n / 1000000), 7) += "M  ";

    // The header width is where continuation lines start; a move that would pass column 80 opens a
    // new line indented to it.
    const size_t indent = text.size();
    size_t length = indent;
    std::deque<PositionState> states;  // stable addresses while moves are linked
    int made = 0;
    for (const Move* m = line; *m != NoMove; ++m) {
        const std::string san = moveToSan(root, *m);
        if (length + san.size() > 80) {
            text += '\n';
            text.append(indent, ' ');
            length = indent;
        }
        text += san;
        text += ' ';
        length += san.size() + 1;
        // Each move is made after it is written, so the next move's text is read from its own
        // position; the check flag must come from before the move.
        CheckContext ci(root);
        const bool givesCheck = moveGivesCheck(root, *m, ci);
        do_move(root, *m, states.emplace_back(), givesCheck);
        ++made;
    }
    // Moves are taken back from the last made to the first, restoring root.
    while (made > 0)
        undo_move(root, line[--made]);
    return text;
}

}  // namespace varlok
