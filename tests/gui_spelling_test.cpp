#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "files/settings.h"
#include "gui/spelling.h"

namespace {

class SpellingTest : public ::testing::Test {
protected:
    void SetUp() override { saved_yankee = yankee; }
    void TearDown() override { yankee = saved_yankee; }

    static std::string spelled(const char* text) {
        char* copy = copy_with_spelling(text);
        std::string result = copy ? copy : "(null)";
        mem_free(copy);
        return result;
    }

    int32_t saved_yankee = 0;
};

TEST_F(SpellingTest, TableHoldsTheFourPairsInOrder) {
    const char* expected[] = {"trousers", "pants", "armour", "armor", "colour", "color", "centre", "center"};
    const char* p = spelling_table;
    for (const char* word : expected) {
        EXPECT_STREQ(p, word);
        p += std::strlen(p) + 1;
    }
    EXPECT_EQ(*p, 0) << "ended by an empty word";
}

TEST_F(SpellingTest, AmericanSpellings) {
    yankee = 1;
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Change armour colour", "Change armor color"},
        {"Change trousers colour", "Change pants color"},
        {"Armour", "armor"},                     // the American word is written as in the table
        {"COLOUR", "color"},
        {"colours", "colors"},                   // the rest of the word is kept
        {"centred", "centerd"},
        {"colourcolour", "colorcolor"},          // the rest is tried again as a word
        {"colourful centre", "colorful center"},
        {"Multicolour", "Multicolour"},          // not at a word's start
        {"(colour)", "(colour)"},
        {"a\ncolour", "a\ncolour"},              // a line feed does not start a word
        {"a\rcolour", "a\rcolor"},               // a carriage return does
        {"  colour  \r\r centre ", "  color  \r\r center "},
        {"colou", "colou"},                      // a word cut short is no match
        {"c", "c"},
        {"", ""},
        {"Skin colour: \x11\x05" "red", "Skin color: \x11\x05" "red"},
        {"\xC9" "colour", "\xC9" "colour"},            // only A to Z are folded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spelled(c.text), c.expected) << c.text;
    }
}

TEST_F(SpellingTest, BritishUnlessAsked) {
    yankee = 0;
    const char* texts[] = {"Change armour colour", "COLOUR", "", "centre\r\ntrousers"};
    for (const char* text : texts) {
        EXPECT_EQ(spelled(text), text);
    }
    EXPECT_EQ(copy_with_spelling(nullptr), nullptr);
    yankee = 1;
    EXPECT_EQ(copy_with_spelling(nullptr), nullptr);
}

TEST_F(SpellingTest, CopyIsANewBlockOfTheRightSize) {
    yankee = 1;
    const std::string long_text = std::string(3000, ' ') + "colour" + std::string(3000, 'x');
    char* copy = copy_with_spelling(long_text.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(mem_is_block(copy));
    EXPECT_EQ(std::string(copy), std::string(3000, ' ') + "color" + std::string(3000, 'x'));
    EXPECT_GE(mem_block_size(copy), std::strlen(copy) + 1);
    mem_free(copy);
}

} // namespace
