/*
 * Checks the engine option table. initOptions fills engineOptions with defaults and takes the
 * handlers for Hash and Clear Hash; setoptionCommand reads a word stream of name and value, stores
 * only valid values and runs a handler where one is set; printOptions lists the table. The fixture
 * rebuilds the table and zeroes the call counter before each case, so neither stored values nor
 * counts carry over. Lookups ignore letter case, and parseInt is checked separately for atoi
 * reading with clamping on overflow.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "interface/options.h"

using namespace varlok;

namespace {

// Shared by both handlers, so the count tells how many times either one ran.
int handlerCalls = 0;
void countCall(const Option&) { ++handlerCalls; }

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared first so that initOptions starts from an empty table; the counter is zeroed
        // after it so that only setoption calls count.
        engineOptions.clear();
        OptionHandlers h;
        h.hash = countCall;
        h.clearHash = countCall;
        initOptions(h);
        handlerCalls = 0;
    }
    // Feeds one command, read word by word, as the text that follows the setoption keyword.
    void set(const std::string& line) {
        std::istringstream words(line);
        setoptionCommand(words);
    }
};

}  // namespace

TEST_F(OptionsTest, TableHoldsTheOptionsInInsertionOrder) {
    // Indexes follow the order in which initOptions inserts, not the sorted order of the names.
    ASSERT_EQ(engineOptions.size(), 25u);
    EXPECT_EQ(engineOptions["Use Debug Log"].index, 0u);
    EXPECT_EQ(engineOptions["Hash"].index, 13u);
    EXPECT_EQ(engineOptions["UCI_AnalyseMode"].index, 24u);
    EXPECT_EQ(engineOptions["Clear Hash"].type, "button");
    EXPECT_EQ(int(engineOptions["Threads"]), optionCpuCount());
    // The default depends on the machine: 4 with fewer than eight processors, otherwise 7.
    EXPECT_EQ(int(engineOptions["Min Split Depth"]), optionCpuCount() < 8 ? 4 : 7);
    EXPECT_EQ(std::string(engineOptions["Search Log Filename"]), "SearchLog.txt");
    EXPECT_EQ(int(engineOptions["Use Sleeping Threads"]), 1);
    // Checked again because reading an absent name adds an entry; every read above used an
    // existing name, so none added one.
    EXPECT_EQ(engineOptions.size(), 25u);
}

TEST_F(OptionsTest, NamesIgnoreLetterCaseAndAPrefixSortsFirst) {
    OptionNameLess less;
    // Names that differ only in case are not less than each other, so both reach one entry; a name
    // that is a prefix of another sorts first.
    EXPECT_FALSE(less("HASH", "hash"));
    EXPECT_FALSE(less("hash", "HASH"));
    EXPECT_TRUE(less("Hash", "hashx"));
    EXPECT_TRUE(less("a", "B"));
    EXPECT_EQ(&engineOptions["mINIMUM thinking TIME"], &engineOptions["Minimum Thinking Time"]);
}

TEST_F(OptionsTest, AcceptsValidValuesAndIgnoresTheRest) {
    struct Case {
        const char* line;
        const char* option;
        const char* stored;  // value afterwards
        int handlerCalls;
    };
    // Hash 2 and 8193 lie outside its range and keep the default 32, while '64MB' is read as 64
    // and stored as typed. -4294967232 + 4294967296 = 64, so a 32-bit wrap would accept it, and it
    // must be refused. Ponder values are stored in lower case, runs of spaces in names and values
    // become one, and the first word need not be 'name'.
    const Case cases[] = {
        {"name hash value 64", "Hash", "64", 1},
        {"name Hash value 64MB", "Hash", "64MB", 1},
        {"name Hash value 2", "Hash", "32", 0},
        {"name Hash value 8193", "Hash", "32", 0},
        {"name Hash", "Hash", "32", 0},
        {"name Hash value 99999999999999999999", "Hash", "32", 0},  // beyond 32 bits: no value
        {"name Hash value -4294967232", "Hash", "32", 0},           // would wrap to 64
        {"name Ponder value TRUE", "Ponder", "true", 0},
        {"name Ponder value false", "Ponder", "false", 0},
        {"name Contempt Factor value abc", "Contempt Factor", "abc", 0},
        {"name Contempt Factor value -51", "Contempt Factor", "0", 0},
        {"name Book File value my   book.bin", "Book File", "my book.bin", 0},
        {"x Skill   Level   value  7 ", "Skill Level", "7", 0},
    };
    for (const Case& c : cases) {
        // SetUp runs again for each row so every row starts from the default table with a zero
        // count.
        SetUp();
        set(c.line);
        EXPECT_EQ(engineOptions[c.option].currentValue, c.stored) << c.line;
        EXPECT_EQ(handlerCalls, c.handlerCalls) << c.line;
    }
}

TEST_F(OptionsTest, ButtonsRunTheirHandlerWithoutStoringAnything) {
    set("name Clear   Hash");
    set("name clear hash value now");
    // Extra spaces in the name and a trailing value part still reach the button: both commands ran
    // the handler, and nothing was stored.
    EXPECT_EQ(handlerCalls, 2);
    EXPECT_EQ(engineOptions["Clear Hash"].currentValue, "");
}

TEST_F(OptionsTest, ReadingAnAbsentNameAddsAVisibleButtonListedLast) {
    (void)int(engineOptions["No Such Thing"]);
    std::ostringstream list;
    printOptions(list);
    EXPECT_NE(list.str().find("option name Skill Level type spin default 20 min 0 max 20\noption name No Such Thing type button"),
              std::string::npos);
}

TEST(ParseInt, FollowsAtoiWithoutOverflow) {
    struct Case {
        const char* text;
        int32_t value;
        bool overflow;
    };
    // As with atoi, leading blanks and a sign are read and reading stops at the first non-digit;
    // out-of-range values clamp to INT32_MAX or INT32_MIN and set the flag, so 2147483648, one
    // past the maximum, clamps.
    const Case cases[] = {
        {"", 0, false},          {"  42x", 42, false},   {"-17", -17, false},
        {"+5", 5, false},        {"abc", 0, false},      {"2147483647", INT32_MAX, false},
        {"-2147483648", INT32_MIN, false},               {"2147483648", INT32_MAX, true},
        {"-2147483649", INT32_MIN, true},                {"123456789012345678901234567890", INT32_MAX, true},
    };
    for (const Case& c : cases) {
        bool overflow = false;
        EXPECT_EQ(parseInt(c.text, &overflow), c.value) << c.text;
        EXPECT_EQ(overflow, c.overflow) << c.text;
    }
}
