/*
 * Checks that makeScore keeps negative middlegame and endgame halves separately recoverable.
 */
#include <gtest/gtest.h>
#include "board/types.h"
using namespace varlok;
TEST(Score, PacksTwoSignedHalves) {
    EXPECT_EQ(mgValue(makeScore(-5, -7)), -5);
    EXPECT_EQ(egValue(makeScore(-5, -7)), -7);
}
