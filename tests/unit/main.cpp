// The unit test runners' start-up: the tables the engine's main fills before
// it reads a command are filled once, in the same order, before any test
// runs. Rule-dependent values stay with the tests that set a game up.
#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "board/values.h"
#include "search/tables.h"

namespace {

class EngineTables : public ::testing::Environment {
public:
    void SetUp() override {
        varlok::initBitboards();
        varlok::initKeysAndTables();
        varlok::init_search_tables();
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new EngineTables);  // owned and deleted by GoogleTest
    return RUN_ALL_TESTS();
}
