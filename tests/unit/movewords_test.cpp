/*
 * Tests the move-word helpers: how normal, promotion, demotion and exchange moves are encoded,
 * which captive action a move gets in the two rescue game types, and the rules deciding whether a
 * move promotes, demotes or exchanges and which types result. A fixture builds positions with
 * White's Zarn on h3 and Black's on a6 under a chosen game type. A RuleSettingsGuard member lets
 * tests change fields of rules in place. Some cases capture stdout to check the line printed for
 * piece pairs that the helpers reject.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "board/bitboard.h"
#include "board/movewords.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"
#include "rule_settings_guard.h"
#include "squares.h"

namespace varlok {
namespace {

using testing::sq;
// Single-square bitboard for a named square.
constexpr Bitboard bb(const char* name) { return Bitboard(1) << sq(name); }
constexpr Piece W(PieceType pt) { return makePiece(WHITE, pt); }
constexpr Piece B(PieceType pt) { return makePiece(BLACK, pt); }

class MoveWords : public ::testing::Test {
protected:
    void SetUp() override {
        Position p;
        clear(p);
        setRuleValues(p);  // default magician reach rows
    }

    // Kings on both sides so every query has its leaders.
    Position board(std::initializer_list<std::pair<Piece, const char*>> pieces, int type = 1) {
        setGameType(type);
        Position pos;
        clear(pos);
        initSieges(pos, true);
        putPiece(pos, W(Zarn), sq("h3"));
        putPiece(pos, B(Zarn), sq("a6"));
        for (const auto& [pc, name] : pieces)
            putPiece(pos, pc, sq(name));
        return pos;
    }

    testing::RuleSettingsGuard guard;
};

TEST_F(MoveWords, PlainGamesGiveBareWords) {
    for (int type : {0, 1, 2}) {
        Position pos = board({{W(Warrior), "d4"}, {W(Magician), "e4"}, {W(Archer), "e5"}}, type);
        const Square from = sq("d4"), to = sq("d6");
        // from*64+to fills the low twelve bits. Promotion, demotion and exchange add 0x4000,
        // 0x8000 and 0xC000, so the type sits in the top two bits; in these game types nothing
        // else is set.
        EXPECT_EQ(makeNormalMove(pos, from, to), Move(from * 64 + to));
        EXPECT_EQ(makePromotion(pos, from, to), Move(from * 64 + to + 0x4000));
        EXPECT_EQ(makeDemotion(pos, sq("e4"), to), Move(sq("e4") * 64 + to + 0x8000));
        EXPECT_EQ(makeExchange(pos, sq("e4"), from), Move(sq("e4") * 64 + from + 0xC000));
    }
    // NullMove decodes as a normal move from square 1 to square 1 with no action; NoMove is normal
    // with no action as well.
    EXPECT_EQ(moveType(NullMove), NORMAL);
    EXPECT_EQ(captiveAction(NullMove), NoCaptiveAction);
    EXPECT_EQ(fromSquare(NullMove), 1);
    EXPECT_EQ(toSquare(NullMove), 1);
    EXPECT_EQ(moveType(NoMove), NORMAL);
    EXPECT_EQ(captiveAction(NoMove), NoCaptiveAction);
}

TEST_F(MoveWords, RescueGeneralCaptiveActions) {
    // Type 3 is the rescue-general game. d4 is breached by moving it out of the tower set into the
    // breached set.
    Position pos = board({{W(Warrior), "c3"}, {W(Archer), "b2"}, {W(Magician), "f3"}}, 3);
    pos.siege1Breached = bb("d4");
    pos.siege1Towers &= ~bb("d4");

    // Captive still in the towers: stepping onto a breached tower picks it up.
    EXPECT_EQ(captiveAction(makeNormalMove(pos, sq("c3"), sq("d4"))), Pickup);
    EXPECT_EQ(captiveAction(makeDemotion(pos, sq("f3"), sq("d4"))), Pickup);
    EXPECT_EQ(captiveAction(makeDemotion(pos, sq("f3"), sq("e4"))), NoCaptiveAction);
    EXPECT_TRUE(siege1InitialPickupPending(pos));
    EXPECT_EQ(siege1State(pos), 1);

    // The Warrior carries the captive on c3.
    pos.siege1CaptiveSquare = sq("c3");
    EXPECT_FALSE(siege1InitialPickupPending(pos));
    EXPECT_EQ(siege1State(pos), 2);
    // A carrier's own move gives Transfer even when it lands on a breach.
    EXPECT_EQ(captiveAction(makeNormalMove(pos, sq("c3"), sq("d4"))), Transfer);  // also onto a breach
    EXPECT_EQ(captiveAction(makePromotion(pos, sq("c3"), sq("c5"))), Transfer);
    // Another piece moving onto the carrier's square gives Pickup, while stepping onto the breach
    // once the captive is carried gives no action.
    EXPECT_EQ(captiveAction(makeNormalMove(pos, sq("b2"), sq("c3"))), Pickup);
    EXPECT_EQ(captiveAction(makeNormalMove(pos, sq("b2"), sq("d4"))), NoCaptiveAction);
    EXPECT_EQ(captiveAction(makeExchange(pos, sq("f3"), sq("c3"))), Pickup);
    EXPECT_EQ(captiveAction(makeDemotion(pos, sq("f3"), sq("d4"))), NoCaptiveAction);

    // A captive square left empty counts as not picked up.
    pos.siege1CaptiveSquare = sq("g7");
    EXPECT_EQ(captiveAction(makeNormalMove(pos, sq("c3"), sq("d4"))), Pickup);

    // Full towers, no breach and no captive square give state 0; naming a captive square with
    // towers intact gives state 1.
    pos.siege1CaptiveSquare = NoSquare;
    pos.siege1Towers = siegeTowers;
    pos.siege1Breached = 0;
    EXPECT_EQ(siege1State(pos), 0);
    pos.siege1CaptiveSquare = sq("e4");
    EXPECT_EQ(siege1State(pos), 1);
}

TEST_F(MoveWords, RescueZarnCaptiveActions) {
    // Type 4 is the rescue-Zarn game, with one captive per colour.
    Position pos = board({{W(Warrior), "b2"}, {W(Archer), "c2"}, {B(Warrior), "f6"}}, 4);
    pos.siege2CaptiveSquare[WHITE] = sq("b2");  // White's own captive carried by its Warrior
    pos.siege2CaptiveSquare[BLACK] = NoSquare;

    EXPECT_EQ(captiveAction(makeNormalMove(pos, sq("b2"), sq("b4"))), Transfer);
    EXPECT_EQ(captiveAction(makeNormalMove(pos, sq("c2"), sq("b2"))), Pickup);

    // On a dropoff square of its captive's colour every move from there drops off.
    removePiece(pos, sq("b2"));
    putPiece(pos, W(Warrior), sq("a1"));
    pos.siege2CaptiveSquare[WHITE] = sq("a1");
    EXPECT_TRUE(siege2CaptiveOnDropoff(pos, WHITE, sq("a1")));
    EXPECT_FALSE(siege2CaptiveOnDropoff(pos, BLACK, sq("a1")));
    EXPECT_EQ(captiveAction(makeNormalMove(pos, sq("a1"), sq("a3"))), Dropoff);
    EXPECT_EQ(captiveAction(makePromotion(pos, sq("a1"), sq("a3"))), Dropoff);
    // Demotions and exchanges never carry an action in this game.
    EXPECT_EQ(captiveAction(makeExchange(pos, sq("a1"), sq("c2"))), NoCaptiveAction);

    // A dead or released captive is no captive.
    pos.siege2CaptiveAlive[WHITE] = 0;
    EXPECT_EQ(captiveAction(makeNormalMove(pos, sq("a1"), sq("a3"))), NoCaptiveAction);
    pos.siege2CaptiveAlive[WHITE] = 1;
    pos.siege2CaptiveReleased[WHITE] = 1;
    EXPECT_EQ(captiveAction(makeNormalMove(pos, sq("c2"), sq("a1"))), NoCaptiveAction);

    // Black's towers breached while its captive is inside: stepping in picks it up.
    pos.siege2Breached[BLACK] = bb("a4");
    pos.siege2Towers[BLACK] = bb("a3");
    EXPECT_TRUE(siege2InitialPickupPending(pos, BLACK));
    EXPECT_FALSE(siege2InitialPickupPending(pos, WHITE));
    EXPECT_EQ(captiveAction(makeNormalMove(pos, sq("c2"), sq("a4"))), Pickup);
    pos.siege2CaptiveAlive[BLACK] = 0;
    EXPECT_EQ(captiveAction(makeNormalMove(pos, sq("c2"), sq("a4"))), NoCaptiveAction);
}

TEST_F(MoveWords, Promotions) {
    // White's base squares are a7, a8, b7, b8.
    Position pos = board({{W(Magician), "b6"}, {W(Sword), "c6"}, {W(Magician1), "a6"},
                          {W(Warrior), "c5"}, {B(Archer), "b7"}, {B(Archer), "d5"}, {W(Assassin), "b5"}});
    EXPECT_TRUE(isPromotion(pos, sq("b6"), sq("a7")));   // Magician onto an empty base square
    EXPECT_FALSE(isPromotion(pos, sq("b6"), sq("b7")));  // but not by capture
    EXPECT_TRUE(isPromotion(pos, sq("c6"), sq("b7")));   // Sword capture on a base square
    // A Sword capturing an Archer on a base square becomes a Warrior.
    EXPECT_EQ(promotype(W(Sword), sq("b7"), B(Archer)), Warrior);
    EXPECT_FALSE(isPromotion(pos, sq("a6"), sq("a7")));  // Magician1 never by the base
    EXPECT_FALSE(isPromotion(pos, sq("c5"), sq("b7")));  // nor a Warrior
    EXPECT_FALSE(isPromotion(pos, sq("b5"), sq("b6")));  // own piece
    EXPECT_FALSE(isPromotion(pos, sq("c6"), sq("d5")));  // capture promotions are off
    EXPECT_TRUE(isBasePromotion(BLACK, Sword, sq("g2"), false));
    EXPECT_FALSE(isBasePromotion(BLACK, Sword, sq("a7"), false));
    EXPECT_FALSE(isBasePromotion(WHITE, Magician, sq("a7"), true));

    // With capture promotions on, a capture anywhere promotes, and the new type depends on the
    // mover and victim pair.
    rules.capturePromotions = 1;
    EXPECT_TRUE(isPromotion(pos, sq("c6"), sq("d5")));
    EXPECT_EQ(promotype(W(Sword), sq("d5"), B(Archer)), Archer);
    EXPECT_EQ(promotype(W(Assassin), sq("d5"), B(Zarn)), Warrior);
    EXPECT_EQ(promotype(W(Zarn_sword), sq("d5"), B(Archer)), Zarn_archer);
    EXPECT_EQ(promotype(W(Zarn_sword), sq("d5"), B(Bondsman)), Zarn);
    EXPECT_EQ(promotype(W(Zarn_archer), sq("d5"), B(Sword)), Zarn);
    EXPECT_EQ(promotype(W(Archer), sq("d5"), B(Sword)), Warrior);
    EXPECT_EQ(promotype(W(Warrior), sq("d5"), B(Sword)), NoPieceType);

    // With base promotions off, a base square is like any other: the Magician move no longer
    // promotes, and the Sword-takes-Archer result follows the capture rule.
    rules.basePromotions = 0;
    EXPECT_FALSE(isPromotion(pos, sq("b6"), sq("a7")));
    EXPECT_EQ(promotype(W(Sword), sq("b7"), B(Archer)), Archer);

    // Pairs no caller passes: a line names the mover, the piece stays as it is.
    struct Bad {
        Piece mover, captured;
        const char* line;
    };
    const Bad bad[] = {{W(Sword), B(Assassin), "bad ? promotype for Sword=3\n"},
                       {W(Assassin), B(Archer), "bad ? promotype for Assassin=4\n"},
                       {W(Zarn_sword), B(Sword), "bad ? promotype for Zarn Sword=1\n"}};
    for (const Bad& b : bad) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(promotype(b.mover, sq("d5"), b.captured), typeOf(b.mover));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), b.line);
    }
}

TEST_F(MoveWords, DemotionsFollowTheZarnRule) {
    Position pos = board({{W(Magician), "d4"}, {B(Zarn_archer), "d6"}, {B(Sword), "e5"}, {B(Zarn_sword), "c5"},
                          {B(Magician1), "e4"}, {B(Warrior), "c4"}, {W(Archer), "d5"}, {W(Sword), "f4"}});
    // The targets that count (Warrior, Zarn_archer) have a demotion type; Sword, Zarn_sword and
    // Magician1 have none, so they do not. Neither does an own piece or an empty square.
    EXPECT_TRUE(isDemotion(pos, sq("d4"), sq("c4")));
    EXPECT_TRUE(isDemotion(pos, sq("d4"), sq("d6")));
    for (const char* t : {"e5", "c5", "e4", "d5", "d3"})
        EXPECT_FALSE(isDemotion(pos, sq("d4"), sq(t))) << t;
    EXPECT_FALSE(isDemotion(pos, sq("f4"), sq("e5")));  // no magician
    // Turning magicianDemotesZarn off drops only the Zarn-family target.
    rules.magicianDemotesZarn = 0;
    EXPECT_FALSE(isDemotion(pos, sq("d4"), sq("d6")));
    EXPECT_TRUE(isDemotion(pos, sq("d4"), sq("c4")));

    // Demotion chains: Zarn to Zarn_archer to Zarn_sword, Warrior to Archer to Sword, Magician2 to
    // Magician to Magician1, Assassin to Sword.
    EXPECT_EQ(demotionType(pos, B(Zarn)), Zarn_archer);
    EXPECT_EQ(demotionType(pos, B(Zarn_archer)), Zarn_sword);
    EXPECT_EQ(demotionType(pos, B(Warrior)), Archer);
    EXPECT_EQ(demotionType(pos, B(Magician2)), Magician);
    EXPECT_EQ(demotionType(pos, B(Magician)), Magician1);
    EXPECT_EQ(demotionType(pos, B(Archer)), Sword);
    EXPECT_EQ(demotionType(pos, B(Assassin)), Sword);
    for (PieceType pt : {Sword, Magician1, Zarn_sword})
        EXPECT_EQ(demotionType(pos, B(pt)), NoPieceType);
}

TEST_F(MoveWords, BondsmanDemotionAndTowers) {
    // Built without board() so Black's only leader is the Bondsman itself.
    setGameType(1);
    Position pos;
    clear(pos);
    putPiece(pos, W(Zarn), sq("h1"));
    putPiece(pos, B(Bondsman), sq("a8"));
    // A lone Bondsman demotes to Zarn_archer, but a second Bondsman or a Zarn_sword beside it
    // makes it demote to Archer.
    EXPECT_EQ(demotionType(pos, B(Bondsman)), Zarn_archer);  // the lone leading Bondsman
    putPiece(pos, B(Bondsman), sq("b8"));
    EXPECT_EQ(demotionType(pos, B(Bondsman)), Archer);
    removePiece(pos, sq("b8"));
    putPiece(pos, B(Zarn_sword), sq("b8"));
    EXPECT_EQ(demotionType(pos, B(Bondsman)), Archer);

    // Towers: any magician breaches; the Magician2 only within its reach.
    Position rg = board({{W(Magician2), "d2"}, {W(Magician1), "c4"}, {W(Magician2), "a1"}}, 3);
    EXPECT_TRUE(isDemotion(rg, sq("c4"), sq("d4")));
    EXPECT_TRUE(isDemotion(rg, sq("d2"), sq("d4")));
    EXPECT_FALSE(isDemotion(rg, sq("a1"), sq("e5")));
    rg.siege1Towers &= ~bb("d4");
    rg.siege1Breached = bb("d4");
    EXPECT_FALSE(isDemotion(rg, sq("c4"), sq("d4")));  // breached: just an empty square
}

TEST_F(MoveWords, Exchanges) {
    // No board(), so White has no Zarn and is led by its single Bondsman.
    Position led;
    clear(led);
    putPiece(led, W(Bondsman), sq("d4"));
    putPiece(led, W(Magician), sq("e4"));
    putPiece(led, W(Warrior), sq("f4"));
    putPiece(led, B(Zarn), sq("a8"));
    // Side led by its single Bondsman: the Magician exchanges only with a Warrior.
    EXPECT_TRUE(isExchange(led, sq("e4"), sq("f4")));
    EXPECT_FALSE(isExchange(led, sq("e4"), sq("d4")));

    // board() adds White's Zarn on h3, which e4 can then pair with.
    Position pos = board({{W(Bondsman), "d4"}, {W(Magician), "e4"}, {W(Warrior), "f4"}, {W(Zarn_sword), "e3"},
                          {W(Archer), "f3"}, {B(Warrior), "e5"}});
    EXPECT_TRUE(isExchange(pos, sq("e4"), sq("d4")));
    EXPECT_TRUE(isExchange(pos, sq("e4"), sq("h3")));  // Zarn partner with a Bondsman under the rule
    EXPECT_FALSE(isExchange(pos, sq("e4"), sq("e5")));  // enemy
    EXPECT_TRUE(isExchange(pos, sq("e3"), sq("f3")));
    EXPECT_FALSE(isExchange(pos, sq("f3"), sq("e3")));  // an Archer starts none
    // bondsmenLeaders off removes only the Zarn partner; exchanges off removes every exchange.
    rules.bondsmenLeaders = 0;
    EXPECT_FALSE(isExchange(pos, sq("e4"), sq("h3")));
    EXPECT_TRUE(isExchange(pos, sq("e4"), sq("d4")));
    rules.exchanges = 0;
    EXPECT_FALSE(isExchange(pos, sq("e4"), sq("f4")));
    EXPECT_FALSE(isExchange(pos, sq("e3"), sq("f3")));

    // exchangeType returns the type left on the target's square and writes the type left on the
    // mover's square into its third argument. A Warrior and Archer pair gives NoPieceType for
    // both.
    PieceType a = NoPieceType;
    EXPECT_EQ(exchangeType(W(Magician), W(Zarn), a), Archer);
    EXPECT_EQ(a, Magician2);
    EXPECT_EQ(exchangeType(W(Zarn_archer), W(Bondsman), a), Archer);
    EXPECT_EQ(a, Zarn);
    EXPECT_EQ(exchangeType(W(Zarn_sword), W(Archer), a), Sword);
    EXPECT_EQ(a, Zarn_archer);
    EXPECT_EQ(exchangeType(W(Zarn_sword), W(Warrior), a), Sword);
    EXPECT_EQ(a, Zarn);
    EXPECT_EQ(exchangeType(W(Warrior), W(Archer), a), NoPieceType);
    EXPECT_EQ(a, NoPieceType);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(exchangeType(B(Zarn_sword), B(Sword), a), Sword);
    EXPECT_EQ(a, Zarn_sword);
    EXPECT_EQ(exchangeType(B(Magician), B(Archer), a), Archer);
    EXPECT_EQ(a, Magician);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "bad ? exchangeType for ZARN_Sword=1\nbad ? exchangeType for Magician=4\n");
}

}  // namespace
}  // namespace varlok
