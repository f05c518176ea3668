// The key contract's table as its runners read it: the project's own file reads whole, and a
// line that is not one of the table's steps fails the read naming its line.

#include <gtest/gtest.h>

#include <string>

#include "testing/key_contract.h"

namespace {

// Checks the key contract's reader from both ends: the project's own table must read without an
// error, and small texts written here must give exact steps or exact error messages. The file
// reader and the text parser both return a KeyContract, whose empty error means success, so the
// tests look at the error before they trust the cases. Failures are compared as whole messages, so
// rewording one in the parser means changing it here too.
TEST(KeyContract, TheTableReadsWithEveryCaseWhole) {
    const KeyContract contract = read_key_contract(LIGHTDEMO_SOURCE_DIR "/tests/key_contract.txt");
    ASSERT_EQ(contract.error, "");
    // Nine is a floor, not the exact count: cases can be added to the table without touching this
    // test, but dropping below nine fails it.
    ASSERT_GE(contract.cases.size(), 9u);
    for (const KeyCase& key_case : contract.cases) {
        EXPECT_GT(key_case.line, 0) << key_case.name;
        // Step lines are counted from the top of the file, not from their case, so each must lie
        // beyond its case's own line.
        for (const KeyStep& step : key_case.steps) EXPECT_GT(step.line, key_case.line) << key_case.name;
    }
}

TEST(KeyContract, StepsReadAsTheHeaderSays) {
    // The text mixes in a comment, a blank line and one CRLF ending, none of which may leak into a
    // name or a step.
    const KeyContract contract = parse_key_contract(
        "# a comment\n"
        "case Some keys\r\n"
        "program probe\n"
        "type abc\n"
        "held 30 yes\n"
        "typed ff6b 61\n"
        "\n"
        "case The demo\n"
        "program demo\n"
        "down KP_Home\n"
        "shows cyan home\n"
        "shows away\n"
        "ends 3\n");
    ASSERT_EQ(contract.error, "");
    ASSERT_EQ(contract.cases.size(), 2u);
    const KeyCase& probe = contract.cases[0];
    EXPECT_EQ(probe.name, "Some keys");
    EXPECT_EQ(probe.line, 2);
    EXPECT_EQ(probe.program, KeyProgram::probe);
    // The count is asserted, not just expected, because indexing past the end of a vector below
    // would be undefined.
    ASSERT_EQ(probe.steps.size(), 3u);
    EXPECT_EQ(probe.steps[0].kind, KeyStep::Kind::type);
    // One type line stays one step, with its word split into a key per letter.
    EXPECT_EQ(probe.steps[0].keys, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(probe.steps[1].kind, KeyStep::Kind::held);
    EXPECT_EQ(probe.steps[1].code, 30);
    EXPECT_TRUE(probe.steps[1].held_yes);
    EXPECT_EQ(probe.steps[2].typed, (std::vector<std::string>{"ff6b", "61"}));
    EXPECT_EQ(probe.steps[2].line, 6);

    const KeyCase& demo = contract.cases[1];
    EXPECT_EQ(demo.program, KeyProgram::demo);
    ASSERT_EQ(demo.steps.size(), 4u);
    EXPECT_EQ(demo.steps[0].keys, std::vector<std::string>{"KP_Home"});
    EXPECT_EQ(demo.steps[1].colour, std::optional<std::uint32_t>(0x00FFFF));
    // An away step carries no colour at all, which keeps it distinct from black, whose value would
    // be 0.
    EXPECT_EQ(demo.steps[2].colour, std::nullopt);
    EXPECT_EQ(demo.steps[3].code, 3);
}

TEST(KeyContract, AMalformedLineFailsNamingIt) {
    struct Bad {
        const char* text;
        const char* error;
    };
    // Some rows sit on an edge: 256 is one past the last exit code, and 0x starts with a valid
    // digit, so the whole word has to be a number. A case without steps is reported at the next
    // case's line, or "at the end" when the text runs out.
    const Bad cases[] = {
        {"down Return\n", "line 1: \"down\" before the first case"},
        {"case A\nprogram demo\n\nprogram probe\n", "line 4: program comes once, before the case's steps"},
        {"case A\ndown Return\n", "line 2: the case's program line comes before its steps"},
        {"case A\nprogram game\n", "line 2: program needs demo or probe"},
        {"case A\nprogram demo\npress Return\n", "line 3: unknown step \"press\""},
        {"case A\nprogram demo\ndown\n", "line 3: down needs one key, an X keysym name"},
        {"case A\nprogram demo\ntap Return space\n", "line 3: tap needs one key, an X keysym name"},
        {"case A\nprogram demo\nshows purple home\n", "line 3: shows needs a light's colour and home, or away"},
        {"case A\nprogram demo\nshows red\n", "line 3: shows needs a light's colour and home, or away"},
        {"case A\nprogram demo\nends 256\n", "line 3: ends needs an exit code from 0 to 255"},
        {"case A\nprogram demo\nends 0x\n", "line 3: ends needs an exit code from 0 to 255"},
        {"case A\nprogram demo\nwaiting now\n", "line 3: waiting takes nothing after it"},
        {"case A\nprogram demo\nheld 30 yes\n", "line 3: held is a step of the probe's cases"},
        {"case A\nprogram probe\nshows red home\n", "line 3: shows is a step of the demo's cases"},
        {"case A\nprogram probe\nheld 128 yes\n", "line 3: held needs a PC code from 1 to 127, then yes or no"},
        {"case A\nprogram probe\nheld 30 maybe\n", "line 3: held needs a PC code from 1 to 127, then yes or no"},
        {"case A\nprogram probe\ntyped\n", "line 3: typed needs at least one key"},
        {"case A\nprogram probe\ntyped 6\n", "line 3: typed needs each key as hex digits, two a byte, lower-case"},
        {"case A\nprogram probe\ntyped FF\n", "line 3: typed needs each key as hex digits, two a byte, lower-case"},
        {"case A\nprogram probe\ntype ab1\n", "line 3: type needs one word of letters a to z"},
        {"case A\nprogram demo\n  tap a\n", "line 3: a step starts its line"},
        {"case \nprogram demo\n", "line 1: case needs a name"},
        {"case A\nprogram demo\ncase B\n", "line 3: case \"A\" has no steps"},
        {"case A\nprogram demo\ntap a\ncase A\n", "line 4: a second case named \"A\""},
        {"case A\nprogram demo\ntap a\ncase B\nprogram demo\n", "at the end: case \"B\" has no steps"},
        {"# nothing\n", "no cases"},
    };
    for (const Bad& bad : cases) {
        const KeyContract contract = parse_key_contract(bad.text);
        EXPECT_EQ(contract.error, bad.error) << bad.text;
        EXPECT_TRUE(contract.cases.empty()) << bad.text;
    }
}

TEST(KeyContract, AFileThatCannotBeReadIsNamed) {
    // The file never opens, so the message leads with the path instead of a line number.
    EXPECT_EQ(read_key_contract("/nonexistent/key_contract.txt").error, "/nonexistent/key_contract.txt: cannot be read");
}

}  // namespace
