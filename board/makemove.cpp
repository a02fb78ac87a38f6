#include "board/makemove.h"

#include <cstddef>
#include <cstring>
#include <iostream>

#include "board/bitboard.h"
#include "board/diagnostics.h"
#include "board/display.h"
#include "board/fen.h"
#include "board/givescheck.h"
#include "board/legality.h"
#include "board/movewords.h"
#include "board/piece.h"
#include "board/siege.h"
#include "board/values.h"

namespace varlok {

namespace {

// undoFlags bits.
constexpr uint8_t MoveLogged = 1;  // the move took an entry of the move log
constexpr uint8_t WalkedIn = 2;    // the mover walked into a tower and left the board
constexpr uint8_t Breached = 4;    // a magician breached a tower square
constexpr uint8_t TypeChanged = 8; // a promotion changed the mover's type
constexpr uint8_t BreachedBlack = 16;  // "rescuezarn": the breached tower was Black's

constexpr Bitboard bit(Square s) { return Bitboard(1) << s; }

// Swords and Magician1s are not part of npm.
constexpr bool countsInNpm(PieceType pt) { return pt != Sword && pt != Magician1; }

// Removes the piece on s with every incremental term; returns the slot it held.
inline int removeCounted(Position& pos, PositionState& st, Key& k, Square s) {
    const Piece pc = pos.boardPieces[s];
    const Color c = colorOf(pc);
    const PieceType pt = typeOf(pc);
    const int slot = pos.pieceListIndex[s];
    removePiece(pos, s);
    k ^= psqKeys[c][pt][s];
    st.materialKey ^= psqKeys[c][pt][pos.Piececount[c][pt]];
    subScore(st.psqScore, PieceSquareScore[pc][s]);
    if (countsInNpm(pt))
        st.npm[c] -= PieceValue[MG][pt];
    return slot;
}

// Adds a piece on s with every incremental term.
inline void addCounted(Position& pos, PositionState& st, Key& k, Piece pc, Square s) {
    const Color c = colorOf(pc);
    const PieceType pt = typeOf(pc);
    putPiece(pos, pc, s);
    k ^= psqKeys[c][pt][s];
    st.materialKey ^= psqKeys[c][pt][pos.Piececount[c][pt] - 1];
    addScore(st.psqScore, PieceSquareScore[pc][s]);
    if (countsInNpm(pt))
        st.npm[c] += PieceValue[MG][pt];
}

void saveCaptives(const Position& pos, PositionState& st) {
    st.prevSiege1Captive[0] = int8_t(pos.siege1CaptiveSquare);
    st.prevSiege1Captive[1] = int8_t(pos.siege1LastCaptiveSquare);
    for (int c = 0; c < ColorNb; ++c) {
        st.prevSiege2Captive[c][0] = int8_t(pos.siege2CaptiveSquare[c]);
        st.prevSiege2Captive[c][1] = int8_t(pos.siege2LastCaptiveSquare[c]);
        st.prevSiege2Alive[c] = pos.siege2CaptiveAlive[c];
        st.prevSiege2Released[c] = pos.siege2CaptiveReleased[c];
    }
}

void restoreCaptives(Position& pos, const PositionState& st) {
    pos.siege1CaptiveSquare = st.prevSiege1Captive[0];
    pos.siege1LastCaptiveSquare = st.prevSiege1Captive[1];
    for (int c = 0; c < ColorNb; ++c) {
        pos.siege2CaptiveSquare[c] = st.prevSiege2Captive[c][0];
        pos.siege2LastCaptiveSquare[c] = st.prevSiege2Captive[c][1];
        pos.siege2CaptiveAlive[c] = st.prevSiege2Alive[c];
        pos.siege2CaptiveReleased[c] = st.prevSiege2Released[c];
    }
}

// --- Diagnostics of internal inconsistencies (never on the paths of legal play) ---

[[gnu::cold]] void reportOwnTarget(const Position& pos, Move m) {
    reportDiagnostic([&] {
        std::cout << boardText(pos, false) << "\n";
        printMove(pos, m);
        std::cout << "\n";
        checkPieceCounts(pos);
        printMoveStack(pos);
        std::cout << "do_move(2)\n";
        printMoveState(pos, m);
    });
}

// A move that would take a royal leader. Legality and the set-up refuse
// every position where it could happen; should one still arrive, the
// position is dumped and the move is completed like any capture, so the
// position stays consistent and undo_move takes it back. Nothing waits for
// input here: move lists from outside can reach this code.
[[gnu::cold]] void reportLeaderCapture(const Position& pos, Move m) {
    reportDiagnostic([&] {
        checkPieceCounts(pos);
        std::cout << boardText(pos, false) << "\n";
        printMove(pos, m);
        std::cout << " nCheckers=" << popCount(pos.st->checkers) << "\n";
        std::cout << "Capture of Zarn, type=" << int(zarnType(pos, pos.sideToMove)) << "\n";
        printMoveStack(pos);
        printMoveState(pos, m);
        if (!isPL(pos, m)) {
            std::cout << "move not legal:";
            printMove(pos, m);
            std::cout << "\n";
        }
        printCaptureMoves("captures", pos);
        printQuietMoves("quiets", pos);
        printLegalMoves(pos);
        printQuietCheckMoves("quietchecks", pos);
        checkPieceCounts(pos);
    });
}

[[gnu::cold]] void reportUnflaggedTransfer(const Position& pos, Move m, const char* label, bool withIsPL) {
    reportDiagnostic([&] {
        std::cout << boardText(pos, false) << "\n" << label;
        printMove(pos, m);
        std::cout << "\n";
        printMoveStack(pos);
        printMoveState(pos, m);
        if (withIsPL)
            std::cout << "is_tt_move_legal=" << isPL(pos, m) << "\n";
    });
}

[[gnu::cold]] void reportCaptiveMismatch(const Position& pos, Move m, const char* text) {
    reportDiagnostic([&] {
        std::cout << boardText(pos, false) << "\n";
        printMoveStack(pos);
        printMove(pos, m);
        std::cout << "\n" << text;
    });
}

[[gnu::cold]] void reportText(const Position& pos, const char* text) {
    reportDiagnostic([&] {
        std::cout << text << boardText(pos, false) << "\n";
    });
}

// --- The captive and tower steps of the rescue game types ---

// "rescuegeneral"; emptyTo: the to-square was empty before the move.
void siege1Step(Position& pos, PositionState& st, Key& k, Move m, bool toTower, bool emptyTo) {
    const Square from = fromSquare(m), to = toSquare(m);
    const CaptiveAction action = captiveAction(m);
    Square& q = pos.siege1CaptiveSquare;

    if (!toTower) {
        if (action == Transfer) {
            k ^= captiveSquareKeys[q] ^ captiveSquareKeys[to];
            q = to;
            pos.siege1LastCaptiveSquare = from;
        } else if (action == Pickup) {
            // Taking the enemy carrier leaves q, which is the to-square already.
            if (emptyTo) {
                q = to;
                pos.siege1LastCaptiveSquare = NoSquare;
            }
        } else if (from == q && moveType(m) != DEMOTION && moveType(m) != EXCHANGE) [[unlikely]] {
            reportUnflaggedTransfer(pos, m, "(A) do_move():Move not flagged as transfer! ", false);
            q = to;
            pos.siege1LastCaptiveSquare = from;
        }
        return;
    }

    if (moveType(m) != DEMOTION) {
        // Walk-in: the captive goes into the tower with its carrier.
        if (action == Transfer) {
            k ^= captiveSquareKeys[q];
            q = to;
            pos.siege1LastCaptiveSquare = NoSquare;
        }
        return;
    }

    // Breach; the magician stays.
    if (pos.siege1Towers == siegeTowers && (OwnHalf[pos.sideToMove] & bit(to))) {
        if (pos.sideToMove == WHITE)
            addScore(st.psqScore, FirstBreachBonus);
        else
            subScore(st.psqScore, FirstBreachBonus);
    }
    pos.siege1Towers &= ~bit(to);
    pos.siege1Breached |= bit(to);
    k ^= towerCountKeys[popCount(pos.siege1Towers)];
}

// "rescuezarn", Dropoff: the captive leaves its carrier on the carrier's
// square. `d` is dropoffOutcome of the move, asked before the board
// changed. Returns the colour whose Zarn is to be released there, or -1
// when the captive is gone instead.
int siege2Dropoff(Position& pos, PositionState& st, Key& k, Move m, bool emptyTo, const DropoffOutcome& d) {
    const Square from = fromSquare(m), to = toSquare(m);
    if (d.captive < 0) {
        reportText(pos, "do_move():captive dropoff, captive square doesn't match:\n");
        return -1;
    }
    const Color c = Color(d.captive);

    pos.siege2CaptiveSquare[c] = NoSquare;
    pos.siege2CaptiveAlive[c] = 0;
    st.siege2_color = c;
    k ^= captiveSquareKeys[from];

    // The carrier may pick up the other colour's waiting captive on its way.
    const Color o = ~c;
    const Square oq = pos.siege2CaptiveSquare[o];
    if (emptyTo && pos.siege2CaptiveAlive[o] && !pos.siege2CaptiveReleased[o]) {
        const bool waiting =
            oq == NoSquare || ((pos.siege2Breached[o] & bit(oq)) && pos.boardPieces[oq] == NoPiece);
        if (waiting && (to == oq || (pos.siege2Breached[o] & bit(to))))
            pos.siege2CaptiveSquare[o] = to;
    }

    if (d.zarnBack) {
        st.isSuccessfulDropoff = 1;
        pos.siege2CaptiveReleased[c] = 1;
        return c;
    }
    return -1;
}

// "rescuezarn". Returns the colour of a Zarn to release on the from-square,
// or -1.
int siege2Step(Position& pos, PositionState& st, Key& k, Move m, bool toTower, bool emptyTo,
               const DropoffOutcome& dropoff) {
    const Square from = fromSquare(m), to = toSquare(m);
    const CaptiveAction action = captiveAction(m);
    const Color us = pos.sideToMove, them = ~us;
    Square* sq = pos.siege2CaptiveSquare;
    Square* last = pos.siege2LastCaptiveSquare;
    uint8_t* alive = pos.siege2CaptiveAlive;

    if (toTower) {
        const Color towerColor = (pos.siege2Towers[us] & bit(to)) ? us : them;
        if (moveType(m) != DEMOTION) {
            // Walk-in.
            if (action == Transfer) {
                st.isSiege2EnemyTransferKill = 0;
                Color c = WHITE;
                if (sq[WHITE] == from && alive[WHITE])
                    c = WHITE;
                else if (sq[BLACK] == from && alive[BLACK])
                    c = BLACK;
                else {
                    if (sq[WHITE] != from && sq[BLACK] != from)
                        reportText(pos, "do_move():siege2 bad captive transfer move:");
                    reportCaptiveMismatch(
                        pos, m, "do_move():captive holder walked into tower, but captive square doesn't match:\n");
                }
                // Carried in by the enemy, the captive dies. Carried in by its
                // own side it lives on while the other side has no unbreached
                // tower left, or when the carrier started on a1.
                const Color carrier = us;
                if (carrier != c || (pos.siege2Towers[~c] != 0 && from != 0))
                    alive[c] = 0;
                st.siege2_color = c;
                sq[c] = to;
                last[c] = NoSquare;
                k ^= captiveSquareKeys[from];
            } else if (action == Dropoff)
                return siege2Dropoff(pos, st, k, m, emptyTo, dropoff);
            return -1;
        }

        // Breach of towerColor's tower.
        st.siege2_color = towerColor;
        if (towerColor == us && !pos.siege2Breached[WHITE] && !pos.siege2Breached[BLACK] &&
            pos.siege2Towers[WHITE] == towerWhite && pos.siege2Towers[BLACK] == towerBlack) {
            if (us == WHITE)
                addScore(st.psqScore, FirstBreachBonus);
            else
                subScore(st.psqScore, FirstBreachBonus);
        }
        pos.siege2Towers[towerColor] &= ~bit(to);
        pos.siege2Breached[towerColor] |= bit(to);
        k ^= towerCountKeys[popCount(pos.siege2Towers[WHITE] | pos.siege2Towers[BLACK])];
        if (action == Dropoff)
            return siege2Dropoff(pos, st, k, m, emptyTo, dropoff);
        return -1;
    }

    switch (action) {
    case Transfer: {
        st.isSiege2EnemyTransferKill = 0;
        // The captive carried is the living one on the from-square: a dead
        // captive keeps the square it died on, which a carrier may pass.
        // The captive on the to-square is met by its square alone, alive or
        // dead: when it is theirs it dies (a dead one leaves its square), when
        // it is ours the captive of theirs that we carry dies. A Transfer
        // never leaves two captives on one square.
        const auto liveOn = [sq, alive](Color c, Square s) { return sq[c] == s && alive[c]; };
        if (liveOn(us, from) && sq[them] == to) {
            // Our captive arrives on theirs: theirs dies.
            alive[them] = 0;
            sq[them] = NoSquare;
            st.isSiege2EnemyTransferKill = 1;
            k ^= captiveSquareKeys[from];
            sq[us] = to;
            last[us] = from;
            st.siege2_color = us;
        } else if (liveOn(them, from) && sq[us] == to) {
            // Their captive, carried by us onto ours, dies.
            alive[them] = 0;
            sq[them] = NoSquare;
            last[them] = from;
            st.isSiege2EnemyTransferKill = 0xFFFF;
            k ^= captiveSquareKeys[from];
            st.siege2_color = them;
        } else {
            Color c = WHITE;
            if (liveOn(WHITE, from))
                c = WHITE;
            else if (liveOn(BLACK, from))
                c = BLACK;
            else if (sq[BLACK] == from && sq[WHITE] != from)
                c = BLACK;
            else if (sq[WHITE] != from)
                reportText(pos, "\ndo_move():captive transfer, captive square doesn't match:\n");
            st.siege2_color = c;
            sq[c] = to;
            last[c] = from;
            k ^= captiveSquareKeys[to] ^ captiveSquareKeys[from];
        }
        return -1;
    }

    case Pickup: {
        // A captive still in its towers: no square, or a tower square that
        // no piece holds (one its own carrier walked it into), breached or
        // not, as the move words see it.
        const auto waitsInTower = [&pos, sq](Color c) {
            return sq[c] == NoSquare || pos.boardPieces[sq[c]] == NoPiece;
        };
        Color c = WHITE;
        if (!emptyTo) {
            if (sq[WHITE] == to)
                c = WHITE;
            else if (sq[BLACK] == to)
                c = BLACK;
            else if (pos.siege2Breached[WHITE] & bit(to)) {
                c = WHITE;
                if (waitsInTower(WHITE))
                    sq[WHITE] = to;
                else
                    reportText(pos, "do_move():(3) capture pickup, captive square doesn't match:");
            } else if (pos.siege2Breached[BLACK] & bit(to)) {
                c = BLACK;
                if (waitsInTower(BLACK))
                    sq[BLACK] = to;
                else
                    reportText(pos, "do_move():(4) capture pickup black, captive square doesn't match:");
            } else {
                reportDiagnostic([&] {
                    std::cout << "do_move():capture pickup error, white sq:" << squareName(sq[WHITE])
                              << ",black sq:" << squareName(sq[BLACK]) << "\n"
                              << boardText(pos, false) << "\n";
                });
            }
        } else {
            if (pos.siege2Breached[WHITE] & bit(to))
                c = WHITE;
            else if (pos.siege2Breached[BLACK] & bit(to))
                c = BLACK;
            else
                reportText(pos, "do_move():(5) initial captive pickup, captive square doesn't match:\n");
            sq[c] = to;
            k ^= captiveSquareKeys[to];
        }
        last[c] = NoSquare;
        st.siege2_color = c;
        return -1;
    }

    case Dropoff:
        return siege2Dropoff(pos, st, k, m, emptyTo, dropoff);

    default: {
        if (moveType(m) == DEMOTION || moveType(m) == EXCHANGE)
            return -1;
        const bool whiteLeaves = sq[WHITE] == from && alive[WHITE] && emptyTo;
        const bool blackLeaves = sq[BLACK] == from && alive[BLACK];
        if (whiteLeaves || blackLeaves) [[unlikely]] {
            reportUnflaggedTransfer(pos, m, "(B) do_move():Move not flagged as transfer! ", true);
            if (sq[WHITE] == from) {
                sq[WHITE] = to;
                last[WHITE] = from;
            } else if (sq[BLACK] == from) {
                sq[BLACK] = to;
                last[BLACK] = from;
            } else
                reportDiagnostic([] { std::cout << "do_move:captive color error\n"; });
        }
        return -1;
    }
    }
}

}  // namespace

void do_move(Position& pos, Move m, PositionState& newState, bool givesCheck) {
    // 1. Link the new record with the carried-forward part of the old one.
    countNode(pos);
    PositionState& st = newState;
    std::memcpy(static_cast<void*>(&st), pos.st, offsetof(PositionState, checkers));
    st.checkers = 0;
    st.capturedPieceType = 0;
    st.towerEntrantType = 0;
    st.isSiege1Exchange = 0;
    st.siege2_color = 0;
    st.isSiege2EnemyTransferKill = 0;
    st.isSuccessfulDropoff = 0;
    st.previous = pos.st;
    st.capturedSlot = 0;
    st.moverSlot = 0;
    st.capturedColor = 0;
    st.undoFlags = 0;
    pos.st = &st;

    // 2. The side changes in the key; the ply counters run on.
    Key k = st.key ^ sideKey;
    ++st.pliesSinceCapture;
    ++st.pliesSinceNull;

    const Color us = pos.sideToMove;
    const Color them = ~us;
    const Square from = fromSquare(m);
    const Square to = toSquare(m);
    const MoveType type = moveType(m);
    const CaptiveAction action = captiveAction(m);
    const Piece mover = pos.boardPieces[from];
    const PieceType pt = typeOf(mover);
    const Piece target = pos.boardPieces[to];
    const PieceType ct = typeOf(target);
    const bool rescue = rescueGeneral || rescueZarn;

    // 3. Move log.
    MoveLog& log = pos.moveLog;
    if (log.count < MoveLogSize - 1) {
        log.moves[log.count] = m;
        log.moves[log.count + 1] = NoMove;
        log.captured[log.count] = ct != NoPieceType;
        ++log.count;
        st.undoFlags |= MoveLogged;
    }

    // 4. A siege exchange hands the captive to an own piece; the mover stays.
    const bool siegeEx = action == Transfer && rescue && rules.siegeExchanges && type != EXCHANGE &&
                         (pos.byColor[us] & bit(to));
    st.isSiege1Exchange = siegeEx;

    // 5. Targets that legal play never produces.
    if (target != NoPiece) [[likely]] {
        if (colorOf(target) == us && type != EXCHANGE && !siegeEx) [[unlikely]]
            reportOwnTarget(pos, m);
        if (takesRoyalLeader(pos, m)) [[unlikely]]
            reportLeaderCapture(pos, m);
    }

    if (rescue)
        saveCaptives(pos, st);
    // Whose captive a Dropoff leaves and whether it comes back as a Zarn
    // follows from the board before the move.
    DropoffOutcome dropoff;
    if (rescueZarn && action == Dropoff) [[unlikely]]
        dropoff = dropoffOutcome(pos, from, to);

    // Resulting types, read from the position before anything changes.
    PieceType newType = NoPieceType;
    PieceType partnerType = NoPieceType;
    if (type == DEMOTION && target != NoPiece)
        newType = demotionType(pos, target);
    else if (type == PROMOTION)
        newType = promotype(mover, to, target);
    else if (type == EXCHANGE) {
        partnerType = exchangeType(mover, target, newType);
        // A pair that is no exchange leaves both pieces as they are.
        if (newType == NoPieceType)
            newType = pt;
        if (partnerType == NoPieceType)
            partnerType = ct;
    }

    const bool toTower = rescue && (towerSquares(pos) & bit(to));
    const bool walkIn = toTower && (type == NORMAL || type == PROMOTION);
    const bool relocates = (type == NORMAL || type == PROMOTION) && !siegeEx && !walkIn;

    // 6. The target leaves the board (a demoted or exchanging one comes back
    // with its new type below).
    if (target != NoPiece && !siegeEx) {
        st.capturedColor = uint8_t(colorOf(target));
        st.capturedSlot = uint8_t(removeCounted(pos, st, k, to));
        st.pliesSinceCapture = 0;
    }

    // 7. Walk-ins, breaches and the captives.
    if (walkIn) {
        st.undoFlags |= WalkedIn;
        st.towerEntrantType = pt;
        st.moverSlot = uint8_t(removeCounted(pos, st, k, from));
        st.pliesSinceCapture = 0;
    } else if (toTower && type == DEMOTION) {
        st.undoFlags |= Breached;
        const Color towerColor = (pos.siege2Towers[us] & bit(to)) ? us : them;
        if (rescueZarn && towerColor == BLACK)
            st.undoFlags |= BreachedBlack;
        st.towerEntrantType = pt;
    }

    int releasedColor = -1;
    if (rescueGeneral)
        siege1Step(pos, st, k, m, toTower, target == NoPiece);
    else if (rescueZarn && (action != NoCaptiveAction || toTower || pos.siege2CaptiveSquare[WHITE] == from ||
                            pos.siege2CaptiveSquare[BLACK] == from))
        releasedColor = siege2Step(pos, st, k, m, toTower, target == NoPiece, dropoff);

    // 8. The mover changes squares.
    if (relocates) {
        movePiece(pos, from, to);
        k ^= psqKeys[us][pt][from] ^ psqKeys[us][pt][to];
        addScore(st.psqScore, Score(uint32_t(PieceSquareScore[mover][to]) - uint32_t(PieceSquareScore[mover][from])));
    }

    // 9. Type changes. An exchange trades ranks in place wherever the
    // partner stands (legality keeps partners out of the towers, and undo_move
    // expects both pieces back in any case).
    if (type == EXCHANGE) {
        st.towerEntrantType = pt;
        st.moverSlot = uint8_t(removeCounted(pos, st, k, from));
        addCounted(pos, st, k, makePiece(us, newType), from);
        addCounted(pos, st, k, makePiece(us, partnerType), to);
    } else if (!toTower) {
        if (type == DEMOTION) {
            st.towerEntrantType = ct;
            if (newType != NoPieceType)
                addCounted(pos, st, k, makePiece(them, newType), to);
        } else if (type == PROMOTION && newType != NoPieceType && !siegeEx) {
            st.towerEntrantType = pt;
            st.undoFlags |= TypeChanged;
            st.moverSlot = uint8_t(removeCounted(pos, st, k, to));
            addCounted(pos, st, k, makePiece(us, newType), to);
        }
    }

    // A successful Dropoff releases the captive Zarn on the carrier's square.
    if (releasedColor >= 0)
        addCounted(pos, st, k, makePiece(Color(releasedColor), Zarn), from);

    // 10. What was taken, for the take-back and the search, and the new key.
    st.capturedPieceType = ct;
    st.key = k;

    // 11. Siege score, then the side to move.
    if (rescue)
        st.siegeScore = computeSiegeScore(pos);
    pos.sideToMove = them;

    // 12. Checkers: only a move that may check needs the look-up; it is
    // made on the finished board, so discovered, promoted, demoted and
    // released attackers are all found.
    if (givesCheck)
        setCheckers(pos);
}

void do_move(Position& pos, Move m, PositionState& newState) {
    CheckContext ci(pos);
    const bool givesCheck = moveGivesCheck(pos, m, ci);
    do_move(pos, m, newState, givesCheck);
}

void undo_move(Position& pos, Move m) {
    // Each step below reverses a step of do_move, in reverse order, so the
    // piece lists come back slot for slot.
    pos.sideToMove = ~pos.sideToMove;
    PositionState& st = *pos.st;
    if (st.undoFlags & MoveLogged)
        --pos.moveLog.count;

    const Color us = pos.sideToMove;
    const Square from = fromSquare(m);
    const Square to = toSquare(m);
    const MoveType type = moveType(m);
    const PieceType ct = PieceType(st.capturedPieceType);
    const bool siegeEx = st.isSiege1Exchange;

    if (st.isSuccessfulDropoff)
        removePiece(pos, from);

    if (st.undoFlags & WalkedIn)
        putPieceAt(pos, makePiece(us, PieceType(st.towerEntrantType)), from, st.moverSlot);
    else if (st.undoFlags & Breached) {
        if (rescueGeneral) {
            pos.siege1Breached &= ~bit(to);
            pos.siege1Towers |= bit(to);
        } else {
            const Color c = (st.undoFlags & BreachedBlack) ? BLACK : WHITE;
            pos.siege2Breached[c] &= ~bit(to);
            pos.siege2Towers[c] |= bit(to);
        }
    } else if (type == DEMOTION) {
        if (pos.boardPieces[to] != NoPiece)
            removePiece(pos, to);
    } else if (type == EXCHANGE) {
        removePiece(pos, to);
        removePiece(pos, from);
        putPieceAt(pos, makePiece(us, PieceType(st.towerEntrantType)), from, st.moverSlot);
    } else if (!siegeEx) {
        if (st.undoFlags & TypeChanged) {
            removePiece(pos, to);
            putPieceAt(pos, makePiece(us, PieceType(st.towerEntrantType)), to, st.moverSlot);
        }
        movePiece(pos, to, from);
    }

    if (ct != NoPieceType && !siegeEx)
        putPieceAt(pos, makePiece(Color(st.capturedColor), ct), to, st.capturedSlot);

    if (rescueGeneral || rescueZarn)
        restoreCaptives(pos, st);

    pos.st = st.previous;
}

}  // namespace varlok
