#include "board/fen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>

#include "board/bitboard.h"
#include "board/check.h"
#include "board/notation.h"
#include "board/piece.h"
#include "board/siege.h"
#include "board/values.h"

namespace varlok {

bool validateZarnCount = false;
bool validateLeaderSafety = false;

namespace {

constexpr Bitboard bit(Square s) { return Bitboard(1) << s; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Counters beyond these bounds mean nothing in a game and would overflow the
// ply arithmetic.
constexpr int32_t MaxPliesSinceCapture = 1000000;
constexpr int32_t MaxFullMoveNumber = 1000000;

// Reads the text the way a character stream does: words between white space
// and decimal numbers. A number that cannot be read leaves the reader failed,
// and a failed reader gives only empty words and no numbers.
//
// It also carries where the reader's messages go, and, when `taken` is
// given, collects there the fields the reader took, each as toFen writes
// it, separated by single blanks: read again, they give the same position.
class TextReader {
public:
    TextReader(std::string_view text, std::ostream& messages, std::string* taken = nullptr)
        : text_(text), messages_(messages), taken_(taken) {}

    std::ostream& say() { return messages_; }

    void take(std::string_view field) {
        if (!taken_)
            return;
        if (!taken_->empty())
            *taken_ += ' ';
        *taken_ += field;
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    char get() { return text_[pos_++]; }

    void skipSpace() {
        while (!atEnd() && isSpace(peek()))
            ++pos_;
    }

    std::string word() {
        if (failed_)
            return {};
        skipSpace();
        const size_t start = pos_;
        while (!atEnd() && !isSpace(peek()))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // A decimal number with an optional sign; true when it had digits. Without
    // digits `out` is left alone; out of range it is saturated. Both leave
    // the reader failed.
    bool number(int32_t& out) {
        if (failed_)
            return false;
        skipSpace();
        size_t p = pos_;
        bool negative = false;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-'))
            negative = text_[p++] == '-';
        const size_t digitsStart = p;
        int64_t value = 0;
        bool overflow = false;
        while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') {
            value = value * 10 + (text_[p++] - '0');
            if (value > int64_t(INT32_MAX) + 1)
                overflow = true, value = int64_t(INT32_MAX) + 1;
        }
        if (p == digitsStart) {
            failed_ = true;
            return false;
        }
        pos_ = p;
        value = negative ? -value : value;
        if (overflow || value > INT32_MAX || value < INT32_MIN) {
            failed_ = true;
            out = value < 0 ? INT32_MIN : INT32_MAX;
            return true;
        }
        out = int32_t(value);
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    bool failed_ = false;
    std::ostream& messages_;
    std::string* taken_;
};

bool readSquareList(TextReader& in, std::string_view listName, Bitboard& target) {
    const std::string open = in.word();
    if (open != "{") {
        in.say() << "Error: fen missing '" << "{" << "' after " << listName << "\n";
        return false;
    }
    Bitboard squares = 0;
    for (std::string w = in.word(); w != "}"; w = in.word()) {
        const Square s = parseSquare(w);
        if (s == NoSquare) {
            in.say() << "Error: illegal square '" << w << "' in fen option list for " << listName << "\n";
            return false;
        }
        squares |= bit(s);
    }
    target = squares;
    return true;
}

// Reads the square lists that follow the captive fields until the text, a
// "startpos", a broken list or a name outside `names` ends them; `store`
// files each list under its name.
template <size_t N, typename Store>
void readExtraLists(TextReader& in, const std::array<std::string_view, N>& names, Store store) {
    for (;;) {
        const std::string w = in.word();
        if (w.empty() || w == "startpos")
            return;
        if (std::find(names.begin(), names.end(), w) == names.end()) {
            in.say() << "Unknown fen option '" << w << "'\n";
            return;
        }
        Bitboard squares = 0;
        if (!readSquareList(in, w, squares))
            return;
        in.take(w + " { " + squareListText(squares) + "}");
        store(w, squares);
    }
}

// The captives and leaders of a text stand where play can bring them:
// - a living captive stands in the towers (no square, or a tower or
//   breached square: a carrier that walks into a tower takes it there) or
//   with the piece that carries it. In "rescuezarn" a captive carried by
//   its own side from a1 lives on in the other side's tower, so the towers
//   of both colours count;
// - the two living captives of "rescuezarn" stand on different squares;
// - no piece that can lead stands in an unbreached tower.
// Returns the message that refuses the text, or an empty text.
std::string siegePlacementError(const Position& pos, const SiegeSettings& s) {
    const Bitboard occ = occupied(pos);
    const Bitboard towers = rescueGeneral ? s.siegeTowers | pos.siege1Breached
                                          : s.towerWhite | s.towerBlack | pos.siege2Breached[WHITE] |
                                                pos.siege2Breached[BLACK];
    const auto stray = [occ, towers](Square q) { return q != NoSquare && !((occ | towers) & bit(q)); };
    Square q = NoSquare;
    if (rescueGeneral && stray(pos.siege1CaptiveSquare))
        q = pos.siege1CaptiveSquare;
    if (rescueZarn)
        for (Color c : {BLACK, WHITE})
            if (pos.siege2CaptiveAlive[c] && stray(pos.siege2CaptiveSquare[c]))
                q = pos.siege2CaptiveSquare[c];
    if (q != NoSquare)
        return "Error: captive on " + squareName(q) + " is neither carried nor in a tower";
    // A piece that walks into an unbreached tower leaves the board, and a
    // leader never walks in: a leader standing on such a square could only
    // be taken by the tower's breach, as no leader may be. The leaders are
    // the Zarn forms, or the Bondsmen of a side without one when they lead.
    const Bitboard unbreached = rescueGeneral ? pos.siege1Towers : pos.siege2Towers[WHITE] | pos.siege2Towers[BLACK];
    const Bitboard zarns = pos.byType[Zarn] | pos.byType[Zarn_archer] | pos.byType[Zarn_sword];
    for (Color c : {WHITE, BLACK}) {
        Bitboard leaders = zarns & pos.byColor[c];
        if (!leaders && rules.bondsmenLeaders)
            leaders = pos.byType[Bondsman] & pos.byColor[c];
        if (const Bitboard inTower = leaders & unbreached)
            return "Error: leader on " + squareName(lsb(inTower)) + " stands in an unbreached tower";
    }
    // A carrier that brings its captive onto the other one kills that one.
    q = pos.siege2CaptiveSquare[WHITE];
    if (rescueZarn && q != NoSquare && q == pos.siege2CaptiveSquare[BLACK] && pos.siege2CaptiveAlive[WHITE] &&
        pos.siege2CaptiveAlive[BLACK])
        return "Error: both captives on " + squareName(q);
    return "";
}

void readRescueGeneralExtras(Position& pos, TextReader& in, SiegeSettings& s) {
    s = initSieges(pos, true);
    const std::string captive = in.word();
    pos.siege1CaptiveSquare = pos.siege1LastCaptiveSquare = parseSquare(captive);
    if (captive.empty() || captive == "startpos")
        return;
    in.take(squareName(pos.siege1CaptiveSquare));
    constexpr std::array<std::string_view, 4> names = {"Tower", "Breached", "WinSquaresWhite", "WinSquaresBlack"};
    readExtraLists(in, names, [&pos, &s](std::string_view name, Bitboard squares) {
        if (name == "Tower")
            s.siegeTowers = squares;
        else if (name == "Breached")
            pos.siege1Breached = squares;
        else
            s.setWinSquares(name == "WinSquaresWhite" ? WHITE : BLACK, squares);
    });
    pos.siege1Towers = s.siegeTowers & ~pos.siege1Breached;
}

void readRescueZarnExtras(Position& pos, TextReader& in, SiegeSettings& s) {
    s = initSieges(pos, true);
    std::string captive = in.word();
    pos.siege2CaptiveSquare[WHITE] = pos.siege2LastCaptiveSquare[WHITE] = parseSquare(captive);
    if (!captive.empty() && captive != "startpos") {
        pos.siege2CaptiveAlive[WHITE] = in.word() == "1";
        captive = in.word();
        pos.siege2CaptiveSquare[BLACK] = pos.siege2LastCaptiveSquare[BLACK] = parseSquare(captive);
        pos.siege2CaptiveAlive[BLACK] = in.word() == "1";
        for (Color c : {WHITE, BLACK}) {
            in.take(squareName(pos.siege2CaptiveSquare[c]));
            in.take(pos.siege2CaptiveAlive[c] ? "1" : "0");
        }
        constexpr std::array<std::string_view, 6> names = {"TowerWhite",    "TowerBlack",
                                                           "BreachedWhite", "BreachedBlack",
                                                           "DropoffSquaresWhite", "DropoffSquaresBlack"};
        readExtraLists(in, names, [&pos, &s](std::string_view name, Bitboard squares) {
            if (name == "TowerWhite")
                s.towerWhite = squares;
            else if (name == "TowerBlack")
                s.towerBlack = squares;
            else if (name == "BreachedWhite" || name == "BreachedBlack")
                pos.siege2Breached[name == "BreachedWhite" ? WHITE : BLACK] = squares;
            else
                s.setWinSquares(name == "DropoffSquaresWhite" ? WHITE : BLACK, squares);
        });
    }
    pos.siege2Towers[WHITE] = s.towerWhite & ~pos.siege2Breached[WHITE];
    pos.siege2Towers[BLACK] = s.towerBlack & ~pos.siege2Breached[BLACK];
}

// The piece code of a board letter, 0 for a character that is no piece. The
// second alphabet (P, B, R, Q) gives a Sword, an Assassin, an Archer and a
// Magician, White for upper case and Black for lower case.
Piece pieceOfLetter(char ch) {
    if (ch == ' ')
        return NoPiece;
    if (const size_t i = PieceLetters.find(ch); i != std::string_view::npos)
        return Piece(i);
    if (const size_t i = ChessPieceLetters.find(ch); i != std::string_view::npos)
        return i < 8 ? Piece(i) : Piece(i + 8);
    return NoPiece;
}

// Reads the board field; false with a message when the text is no board.
bool readBoard(Position& pos, TextReader& in) {
    Square s = 56;
    int rank = 8;
    int count = 0;
    const auto tooManySquares = [&rank, &in] {
        in.say() << "Too many squares specified on rank " << rank << ", max is 8 squares per row\n";
        return false;
    };
    const auto illegal = [&rank, &in](char ch) {
        in.say() << "? illegal board configuration, encountered '" << ch << "' at rank=" << rank << "\n";
        return false;
    };

    while (!in.atEnd() && !isSpace(in.peek())) {
        const char ch = in.get();
        if (ch >= '0' && ch <= '9') {
            count += ch - '0';
            if (count > 8)
                return tooManySquares();
            if (s > 63)
                return illegal(ch);
            s += ch - '0';
        } else if (ch == '/') {
            if (--rank < 1) {
                in.say() << "Too many ranks on board, maximum 8 rows on board\n";
                return false;
            }
            s = 8 * (rank - 1);
            count = 0;
        } else if (const Piece pc = pieceOfLetter(ch); pc != NoPiece) {
            if (s > 63)
                return illegal(ch);
            // A ninth square would fall on the rank above.
            if (count + 1 > 8)
                return tooManySquares();
            if (pos.Piececount[colorOf(pc)][typeOf(pc)] >= PieceListSlots) {
                in.say() << "Too many " << PieceTypeName[typeOf(pc)] << " pieces for "
                         << (colorOf(pc) == WHITE ? "white" : "black") << ", max is " << PieceListSlots << "\n";
                return false;
            }
            putPiece(pos, pc, s);
            ++s;
            ++count;
        }
    }
    return true;
}

// Recomputes every state-record member that follows from the board.
void computeState(Position& pos) {
    PositionState& st = *pos.st;
    st.key = computeKey(pos);
    st.materialKey = computeMaterialKey(pos);
    st.psqScore = computePsqScore(pos);
    st.siegeScore = computeSiegeScore(pos);
    st.npm[WHITE] = computeNpm(pos, WHITE);
    st.npm[BLACK] = computeNpm(pos, BLACK);
    setCheckers(pos);
}

// Mirrors a set of squares across the middle rank.
constexpr Bitboard flipRanks(Bitboard b) {
    Bitboard r = 0;
    for (int i = 0; i < 8; ++i)
        r |= ((b >> (8 * i)) & 0xFF) << (8 * (7 - i));
    return r;
}

constexpr Square flipSquare(Square s) { return s == NoSquare ? NoSquare : s ^ 56; }

// The board field: ranks 8 to 1, a letter of PieceLetters for each piece and
// a digit for each run of empty squares.
std::string boardField(const Position& pos) {
    std::string out;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Piece pc = pos.boardPieces[makeSquare(file, rank)];
            if (pc == NoPiece) {
                ++empty;
                continue;
            }
            if (empty)
                out += char('0' + empty);
            empty = 0;
            out += textAt(PieceLetters, pc);
        }
        if (empty)
            out += char('0' + empty);
        if (rank > 0)
            out += '/';
    }
    return out;
}

void appendList(std::string& out, const char* name, Bitboard squares) {
    out += name;
    out += "{ ";
    out += squareListText(squares);
    out += " } ";
}

void appendCaptive(std::string& out, Square q, Bitboard unbreachedTowers) {
    if (q == NoSquare || (unbreachedTowers & bit(q))) {
        out += " - ";
        return;
    }
    out += ' ';
    out += squareName(q);
    out += ' ';
}

// setFen, with its messages and the fields it takes going where `in` says.
bool readPosition(Position& pos, TextReader& in, Thread* owner) {
    clear(pos);

    if (!readBoard(pos, in))
        return false;
    in.take(boardField(pos));

    // The side to move is the character right after the board.
    if (!in.atEnd())
        in.get();
    const char side = in.atEnd() ? '\0' : in.get();
    pos.sideToMove = side == 'w' ? WHITE : BLACK;
    in.take(pos.sideToMove == WHITE ? "w" : "b");

    if (leaderSquare(pos, WHITE) == NoSquare) {
        in.say() << "No white zarn on board\n";
        return false;
    }
    if (leaderSquare(pos, BLACK) == NoSquare) {
        in.say() << "No black zarn on board\n";
        return false;
    }
    if (zarnFormCount(pos, WHITE) > 1) {
        in.say() << "Two or more white zarns on board\n";
        return false;
    }
    if (zarnFormCount(pos, BLACK) > 1) {
        in.say() << "Two or more black zarns on board\n";
        return false;
    }

    int32_t pliesSinceCapture = 0;
    int32_t fullMove = 0;
    // A missing number leaves 0; an out-of-range one is cut to the bounds.
    const bool clockRead = in.number(pliesSinceCapture);
    const bool moveRead = in.number(fullMove);
    pos.st->pliesSinceCapture = std::clamp(pliesSinceCapture, 0, MaxPliesSinceCapture);
    // Move numbers below 1 count as 1; the bound keeps the ply arithmetic in range.
    fullMove = std::clamp(fullMove, 1, MaxFullMoveNumber);
    pos.plyCount = 2 * (fullMove - 1) + (pos.sideToMove == BLACK ? 1 : 0);
    if (clockRead)
        in.take(std::to_string(pos.st->pliesSinceCapture));
    if (moveRead)
        in.take(std::to_string(fullMove));

    // The siege globals change only with a text that is accepted.
    const SiegeSettings before = SiegeSettings::current();
    if (rescueGeneral || rescueZarn) {
        SiegeSettings s;
        if (rescueGeneral)
            readRescueGeneralExtras(pos, in, s);
        else
            readRescueZarnExtras(pos, in, s);
        const std::string error = siegePlacementError(pos, s);
        if (!error.empty()) {
            in.say() << error << "\n";
            applySiegeSettings(before);
            return false;
        }
        applySiegeSettings(s);
    }

    computeState(pos);
    pos.ownerThread = owner;

    if (!boardIsValid(pos)) {
        in.say() << (lastError.empty() ? std::string("?bad fen board setup") : lastError) << "\n";
        applySiegeSettings(before);
        return false;
    }
    return true;
}

}  // namespace

bool setFen(Position& pos, std::string_view text, Thread* owner) {
    TextReader in(text, std::cout);
    return readPosition(pos, in, owner);
}

std::string positionTextAsRead(std::string_view text) {
    const SiegeSettingsScope unchanged;
    std::ostream unsaid(nullptr);
    std::string fields;
    TextReader in(text, unsaid, &fields);
    Position scratch;
    return readPosition(scratch, in, nullptr) ? fields : std::string();
}

std::string toFen(const Position& pos) {
    std::string out = boardField(pos);
    const bool black = pos.sideToMove == BLACK;
    out += black ? " b " : " w ";
    out += std::to_string(pos.st->pliesSinceCapture);
    out += ' ';
    out += std::to_string((pos.plyCount - (black ? 1 : 0)) / 2 + 1);

    if (rescueGeneral) {
        const Square q = pos.siege1CaptiveSquare;
        const bool captiveOut = q != NoSquare && !(pos.siege1Towers & bit(q));
        // Win squares other than the defaults are written too, or they would
        // be lost when the text is read back.
        const bool listsChanged = pos.siege1Towers != defaultSiegeTowers ||
                                  winSquares[WHITE] != DefaultWinSquares[WHITE] ||
                                  winSquares[BLACK] != DefaultWinSquares[BLACK];
        if (captiveOut || listsChanged) {
            appendCaptive(out, q, pos.siege1Towers);
            if (listsChanged) {
                appendList(out, "Tower ", pos.siege1Towers | pos.siege1Breached);
                appendList(out, "Breached ", pos.siege1Breached);
                appendList(out, "WinSquaresWhite ", winSquares[WHITE]);
                appendList(out, "WinSquaresBlack ", winSquares[BLACK]);
            }
        }
    } else if (rescueZarn) {
        for (Color c : {WHITE, BLACK}) {
            appendCaptive(out, pos.siege2CaptiveSquare[c], pos.siege2Towers[c]);
            out += pos.siege2CaptiveAlive[c] ? " 1 " : " 0 ";
        }
        appendList(out, "TowerWhite ", pos.siege2Towers[WHITE] | pos.siege2Breached[WHITE]);
        appendList(out, "BreachedWhite ", pos.siege2Breached[WHITE]);
        appendList(out, "TowerBlack ", pos.siege2Towers[BLACK] | pos.siege2Breached[BLACK]);
        appendList(out, "BreachedBlack ", pos.siege2Breached[BLACK]);
        appendList(out, "DropoffSquaresWhite ", winSquares[WHITE]);
        appendList(out, "DropoffSquaresBlack ", winSquares[BLACK]);
    }
    return out;
}

void setInitialFen(Position& pos, std::string_view text) {
    const size_t n = std::min(text.size(), size_t(InitialFenSize - 1));
    std::memcpy(pos._initialFen, text.data(), n);
    pos._initialFen[n] = '\0';
}

std::string squareListText(Bitboard b) {
    std::string out;
    while (b) {
        out += squareName(popLsb(b));
        out += ' ';
    }
    return out;
}

void setCheckers(Position& pos) {
    const Color us = pos.sideToMove;
    const Square k = leaderSquare(pos, us);
    if ((rules.bondsmenLeaders && !isSingleLeader(pos, us)) || k == NoSquare) {
        pos.st->checkers = 0;
        return;
    }
    const Bitboard occ = pos.byType[0];
    pos.st->checkers = leaderCheckers(pos, us) & squareAttackers(pos, k, occ, occ, ~us);
}

bool boardIsValid(const Position& pos) {
    if (pos.sideToMove != WHITE && pos.sideToMove != BLACK)
        return false;

    for (Color c : {WHITE, BLACK}) {
        const Square k = leaderSquare(pos, c);
        const PieceType pt = k == NoSquare ? NoPieceType : typeOf(pos.boardPieces[k]);
        const bool leader =
            pt == Zarn || pt == Zarn_archer || pt == Zarn_sword || (pt == Bondsman && rules.bondsmenLeaders);
        if (!leader) {
            lastError = c == WHITE ? "No white leader on the board" : "No black leader on the board";
            return false;
        }
    }

    if (validateZarnCount)
        for (Color c : {WHITE, BLACK})
            if (zarnFormCount(pos, c) > 1) {
                lastError = c == WHITE ? "Too many white zarns on the board." : "Too many black zarns on the board.";
                return false;
            }

    const Color us = pos.sideToMove;
    const Color them = ~us;
    // A royal leader of the side not to move must not stand attacked: the
    // side to move could take it, and the rules never let a leader be taken.
    // Checked for every set-up, not only when the flag asks for it.
    if (isSingleLeader(pos, them)) {
        const Square k = leaderSquare(pos, them);
        const PieceType leader = typeOf(pos.boardPieces[k]);
        Bitboard attackers = squareAttackersOnOccupancy(pos, k, pos.byType[0]) & pos.byColor[us];
        attackers &= ~(pos.byType[Magician1] | pos.byType[Magician] | pos.byType[Magician2]);
        if ((leader == Bondsman || leader == Zarn) && !rules.swordsCaptureMounts)
            attackers &= ~(pos.byType[Sword] | pos.byType[Zarn_sword]);
        if (attackers) {
            lastError = std::string(ColorNames[them]) + " leader capture error";
            return false;
        }
    }
    return true;
}

void flip(Position& pos) {
    const Position copy = pos;
    const int32_t pliesSinceNull = pos.st->pliesSinceNull;

    clear(pos);
    pos.sideToMove = ~copy.sideToMove;
    pos.ownerThread = copy.ownerThread;
    pos.nodeCount = copy.nodeCount;
    pos.plyCount = copy.plyCount + pliesSinceNull;
    for (Square s = 0; s < SquareNb; ++s)
        if (copy.boardPieces[s] != NoPiece)
            putPiece(pos, copy.boardPieces[s] ^ 16, s ^ 56);

    // The siege mirrors with the board: squares mirrored, the colours' roles
    // swapped. The goal and tower globals follow, since all positions in use
    // belong to one game; the next set-up from text sets them afresh.
    SiegeSettings settings = SiegeSettings::current();
    if (rescueGeneral) {
        pos.siege1CaptiveSquare = flipSquare(copy.siege1CaptiveSquare);
        pos.siege1LastCaptiveSquare = flipSquare(copy.siege1LastCaptiveSquare);
        pos.siege1Towers = flipRanks(copy.siege1Towers);
        pos.siege1Breached = flipRanks(copy.siege1Breached);
        settings.siegeTowers = flipRanks(siegeTowers);
        settings.setWinSquares(WHITE, flipRanks(winSquares[BLACK]));
        settings.setWinSquares(BLACK, flipRanks(winSquares[WHITE]));
    } else if (rescueZarn) {
        for (Color c : {WHITE, BLACK}) {
            const Color o = ~c;
            pos.siege2CaptiveSquare[c] = flipSquare(copy.siege2CaptiveSquare[o]);
            pos.siege2LastCaptiveSquare[c] = flipSquare(copy.siege2LastCaptiveSquare[o]);
            pos.siege2Towers[c] = flipRanks(copy.siege2Towers[o]);
            pos.siege2Breached[c] = flipRanks(copy.siege2Breached[o]);
            pos.siege2CaptiveAlive[c] = copy.siege2CaptiveAlive[o];
            pos.siege2CaptiveReleased[c] = copy.siege2CaptiveReleased[o];
        }
        settings.towerWhite = flipRanks(towerBlack);
        settings.towerBlack = flipRanks(towerWhite);
        settings.setWinSquares(WHITE, flipRanks(winSquares[BLACK]));
        settings.setWinSquares(BLACK, flipRanks(winSquares[WHITE]));
    }
    applySiegeSettings(settings);

    computeState(pos);
}

}  // namespace varlok
