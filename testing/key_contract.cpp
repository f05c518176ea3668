/*
 * Reads the contract's text into cases and plays a case against a window side. parse_key_contract
 * hands the lines that are not blank or comments to read_line, which adds to the last case in the
 * list, finds a step's word in STEPS and lets read_step check its arguments. Reading functions
 * give the reason for a failure as text, empty meaning success, and the first failure empties the
 * cases. run_key_case starts the program and passes the steps in order to run_step, which either
 * compares what the side reports or asks the side for an action, and stops at the first fatal
 * failure.
 */
#include "testing/key_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

namespace {

// Serves both directions: a name in the contract to its colour, and a colour back to its name for
// failure messages.
struct NamedColour {
    std::string_view name;
    std::uint32_t colour;
};
// The colours Enter steps through, named as the table names them.
constexpr std::array<NamedColour, 8> LIGHT_COLOUR_NAMES = {{
    {"blue", 0x0000FF},
    {"green", 0x00FF00},
    {"red", 0xFF0000},
    {"cyan", 0x00FFFF},
    {"magenta", 0xFF00FF},
    {"yellow", 0xFFFF00},
    {"white", 0xFFFFFF},
    {"black", 0x000000},
}};

// A step's word, and the one program whose cases it belongs to when it is not for both.
struct StepSyntax {
    std::string_view word;
    KeyStep::Kind kind;
    std::optional<KeyProgram> only_for = std::nullopt;
};
// A new kind of step needs an entry here, a case in read_step for its arguments, and either a case
// in run_step or an entry in SIDE_REQUESTS.
constexpr std::array<StepSyntax, 12> STEPS = {{
    {"down", KeyStep::Kind::down},
    {"up", KeyStep::Kind::up},
    {"tap", KeyStep::Kind::tap},
    {"type", KeyStep::Kind::type},
    {"away", KeyStep::Kind::away},
    {"back", KeyStep::Kind::back},
    {"close", KeyStep::Kind::close},
    {"ends", KeyStep::Kind::ends},
    {"waiting", KeyStep::Kind::waiting, KeyProgram::demo},
    {"shows", KeyStep::Kind::shows, KeyProgram::demo},
    {"held", KeyStep::Kind::held, KeyProgram::probe},
    {"typed", KeyStep::Kind::typed, KeyProgram::probe},
}};

// Splits at any run of white space, so the list is empty for blank text. The probe's answers are
// split by it as well as the contract's lines.
std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Empty text is refused explicitly, as std::all_of is true for an empty range.
bool all_of(std::string_view text, bool (*allowed)(char)) { return !text.empty() && std::all_of(text.begin(), text.end(), allowed); }
bool keysym_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }
bool letter(char c) { return c >= 'a' && c <= 'z'; }
bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The whole word must be the number: "12x" leaves characters over and is refused, and so is a
// value too large for int. A leading minus is read, then held to the range.
std::optional<int> number_in(const std::string& word, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value < low || value > high) return std::nullopt;
    return value;
}

// The step of `words` (its word first), or why it is not one.
std::string read_step(const std::vector<std::string>& words, KeyStep& step) {
    // The caller has set step.kind from the word already, and `words` holds at least that word. On
    // an error the step may be partly filled, so the caller must drop it.
    const std::size_t arguments = words.size() - 1;
    switch (step.kind) {
    case KeyStep::Kind::down:
    case KeyStep::Kind::up:
    case KeyStep::Kind::tap:
        if (arguments != 1 || !all_of(words[1], keysym_char)) return words[0] + " needs one key, an X keysym name";
        step.keys = {words[1]};
        return "";
    case KeyStep::Kind::type:
        if (arguments != 1 || !all_of(words[1], letter)) return "type needs one word of letters a to z";
        // Makes one string a letter: "abc" becomes the keys "a", "b" and "c".
        for (char c : words[1]) step.keys.emplace_back(1, c);
        return "";
    case KeyStep::Kind::waiting:
    case KeyStep::Kind::away:
    case KeyStep::Kind::back:
    case KeyStep::Kind::close:
        return arguments == 0 ? "" : words[0] + " takes nothing after it";
    case KeyStep::Kind::shows:
        // The colour stays unset here, which later stands for a frame with no user light.
        if (arguments == 1 && words[1] == "away") return "";
        if (arguments == 2 && words[2] == "home") {
            // An unknown colour name leaves step.colour unset and falls through to the error
            // below.
            step.colour = light_colour_named(words[1]);
            if (step.colour) return "";
        }
        return "shows needs a light's colour and home, or away";
    case KeyStep::Kind::ends:
        if (arguments == 1) {
            if (const std::optional<int> code = number_in(words[1], 0, 255)) {
                step.code = *code;
                return "";
            }
        }
        return "ends needs an exit code from 0 to 255";
    case KeyStep::Kind::held:
        if (arguments == 2 && (words[2] == "yes" || words[2] == "no")) {
            if (const std::optional<int> code = number_in(words[1], 1, 127)) {
                step.code = *code;
                step.held_yes = words[2] == "yes";
                return "";
            }
        }
        return "held needs a PC code from 1 to 127, then yes or no";
    case KeyStep::Kind::typed:
        if (arguments == 0) return "typed needs at least one key";
        for (std::size_t i = 1; i < words.size(); ++i) {
            // One word is one key, however many bytes it has: "61 1b5b41" is two keys, the second
            // of three bytes. An odd number of digits would leave half a byte.
            if (!all_of(words[i], hex_digit) || words[i].size() % 2 != 0) return "typed needs each key as hex digits, two a byte, lower-case";
            step.typed.push_back(words[i]);
        }
        return "";
    }
    return "unknown step";
}

// Why the last case read is not whole, or empty.
std::string unfinished(const KeyCase& key_case) {
    // A case has no closing line, so this can be asked only when the next case begins or the text
    // ends; both places call it.
    if (key_case.steps.empty()) return "case \"" + key_case.name + "\" has no steps";
    return "";
}

// One line's part in the cases: why it cannot be read, or empty.
std::string read_line(std::string_view line, int number, std::vector<KeyCase>& cases, bool& program_given) {
    const std::vector<std::string> words = words_of(line);
    // There is a first word to look at, because parse_key_contract skips blank lines before it
    // calls this.
    if (words[0] == "case") {
        if (words.size() < 2) return "case needs a name";
        if (!cases.empty()) {
            const std::string why = unfinished(cases.back());
            if (!why.empty()) return why;
        }
        // The name is the rest of the line, as written.
        std::string_view name = line.substr(line.find_first_not_of(" \t", 4));
        // The check for a second word above ensures that a name is found after "case". Blanks
        // around the name go and those within it stay: "case  two  keys " gives "two  keys".
        name = name.substr(0, name.find_last_not_of(" \t") + 1);
        KeyCase key_case;
        key_case.name = std::string(name);
        key_case.line = number;
        for (const KeyCase& other : cases) {
            if (other.name == key_case.name) return "a second case named \"" + key_case.name + "\"";
        }
        cases.push_back(std::move(key_case));
        // The flag belongs to the case just added; without the reset, a later case could leave out
        // its program line and silently run the demo.
        program_given = false;
        return "";
    }
    if (cases.empty()) return "\"" + words[0] + "\" before the first case";
    KeyCase& key_case = cases.back();
    if (words[0] == "program") {
        if (program_given || !key_case.steps.empty()) return "program comes once, before the case's steps";
        if (words.size() != 2 || (words[1] != "demo" && words[1] != "probe")) return "program needs demo or probe";
        key_case.program = words[1] == "demo" ? KeyProgram::demo : KeyProgram::probe;
        program_given = true;
        return "";
    }
    const auto syntax = std::find_if(STEPS.begin(), STEPS.end(), [&](const StepSyntax& s) { return s.word == words[0]; });
    if (syntax == STEPS.end()) return "unknown step \"" + words[0] + "\"";
    if (!program_given) return "the case's program line comes before its steps";
    // This relies on the program line having been read, which the check before it ensures; until
    // then key_case.program holds just its default.
    if (syntax->only_for && key_case.program != *syntax->only_for)
        return words[0] + (*syntax->only_for == KeyProgram::probe ? " is a step of the probe's cases" : " is a step of the demo's cases");
    KeyStep step;
    step.kind = syntax->kind;
    step.line = number;
    const std::string why = read_step(words, step);
    if (!why.empty()) return why;
    key_case.steps.push_back(std::move(step));
    return "";
}

}  // namespace

bool KeyCase::uses(KeyStep::Kind kind) const {
    return std::any_of(steps.begin(), steps.end(), [kind](const KeyStep& step) { return step.kind == kind; });
}

// The match is exact, so "Red" finds nothing.
std::optional<std::uint32_t> light_colour_named(std::string_view name) {
    for (const NamedColour& named : LIGHT_COLOUR_NAMES) {
        if (named.name == name) return named.colour;
    }
    return std::nullopt;
}

KeyContract parse_key_contract(std::string_view text) {
    KeyContract contract;
    bool program_given = false;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // With no newline left, the line above took the whole rest, and the text is emptied to end
        // the loop. A last line therefore counts with or without its newline.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so that errors and failures name the
        // line as an editor shows it.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') continue;
        // An indented line is an error even when its first visible character is '#', as only a '#'
        // in the first column makes a comment.
        if (line.front() == ' ' || line.front() == '\t') {
            contract.error = "line " + std::to_string(number) + ": a step starts its line";
            contract.cases.clear();
            return contract;
        }
        const std::string why = read_line(line, number, contract.cases, program_given);
        if (!why.empty()) {
            contract.error = "line " + std::to_string(number) + ": " + why;
            contract.cases.clear();
            return contract;
        }
    }
    // Earlier cases were checked when the next one began, which leaves the last.
    if (contract.cases.empty()) {
        contract.error = "no cases";
    } else if (const std::string why = unfinished(contract.cases.back()); !why.empty()) {
        contract.error = "at the end: " + why;
        contract.cases.clear();
    }
    return contract;
}

KeyContract read_key_contract(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        KeyContract contract;
        contract.error = path + ": cannot be read";
        return contract;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    KeyContract contract = parse_key_contract(text);
    if (!contract.error.empty()) contract.error = path + ": " + contract.error;
    return contract;
}

namespace {

// A probe's answers are taken a few window cycles (10 ms each) after the step before, so that a
// key sent has reached the window, as the table has it.
constexpr auto A_FEW_CYCLES = std::chrono::milliseconds(100);
// The limit for one wait on the probe: long enough for a loaded machine, while a condition that
// comes true sooner ends the wait at once.
constexpr auto ANSWER_LIMIT = std::chrono::seconds(30);

std::vector<std::string> words_in(const std::string& answer) { return words_of(answer); }

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string described(const KeyStep& step) {
    if (step.kind != KeyStep::Kind::shows) return "";
    if (!step.colour) return "the frame with no user light";
    for (const NamedColour& named : LIGHT_COLOUR_NAMES) {
        if (named.colour == *step.colour) return "the " + std::string(named.name) + " user light at home";
    }
    return "";
}

// The probe's typed keys once any have come: asked again a few cycles later until it has no more,
// so that keys taken in over more than one cycle all count.
void expect_typed(const KeyStep& step, KeySide& side) {
    std::vector<std::string> typed;
    const auto deadline = std::chrono::steady_clock::now() + ANSWER_LIMIT;
    for (;;) {
        const std::optional<std::string> answer = side.ask("typed");
        ASSERT_TRUE(answer) << "line " << step.line << ": the probe gave no answer to typed; " << side.report();
        const std::vector<std::string> keys = words_in(*answer);
        // An empty answer means "not yet" before the first key and "no more" after it. Answers of
        // nothing, "61", "62 63" and nothing again are compared as "61 62 63".
        if (keys.empty() && !typed.empty()) break;
        typed.insert(typed.end(), keys.begin(), keys.end());
        ASSERT_TRUE(std::chrono::steady_clock::now() < deadline) << "line " << step.line << ": nothing typed; " << side.report();
        std::this_thread::sleep_for(A_FEW_CYCLES);
    }
    EXPECT_EQ(joined(typed), joined(step.typed)) << "line " << step.line << ": the typed keys, oldest first";
}

// The two answers are tested differently: "yes" must hold at one look after the pause, while "no"
// is asked for again and again until the limit, so a release may arrive late.
void expect_held(const KeyStep& step, KeySide& side) {
    const std::string command = "held " + std::to_string(step.code);
    std::this_thread::sleep_for(A_FEW_CYCLES);
    std::optional<std::string> answer = side.ask(command);
    ASSERT_TRUE(answer) << "line " << step.line << ": the probe gave no answer to " << command << "; " << side.report();
    if (step.held_yes) {
        EXPECT_EQ(*answer, "yes") << "line " << step.line << ": PC code " << step.code << " held when the program first looks";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + ANSWER_LIMIT;
    while (answer && *answer == "yes" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(A_FEW_CYCLES);
        answer = side.ask(command);
    }
    // A probe that stops answering ends the loop as well, and "no answer" then fails the
    // comparison instead of passing as a release.
    EXPECT_EQ(answer.value_or("no answer"), "no") << "line " << step.line << ": PC code " << step.code << " let go";
}

// The PC code of a letter key, a to z.
int letter_code(char letter) {
    static constexpr int CODES[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    // `letter` must be from a to z, or the index leaves the table; read_step lets nothing else
    // into a type step. 'a' gives 30 and 'c' gives 46.
    return CODES[letter - 'a'];
}

// Waits until the probe's window has taken in every letter typed: until the last one is held.
// Letters typed at once may reach the window over more than one cycle on a loaded machine, and a
// look at the typed keys before the last has come would take the first ones out of the queue.
// Only the last letter is looked at, which lets its release go on.
void wait_until_typed(const KeyStep& step, KeySide& side) {
    // A type step has at least one key, so back() is valid. After "cab" the letter is b, and the
    // command is "held 48".
    const std::string command = "held " + std::to_string(letter_code(step.keys.back()[0]));
    const auto deadline = std::chrono::steady_clock::now() + ANSWER_LIMIT;
    for (;;) {
        const std::optional<std::string> answer = side.ask(command);
        ASSERT_TRUE(answer) << "line " << step.line << ": the probe gave no answer to " << command << "; " << side.report();
        if (*answer == "yes") return;
        ASSERT_TRUE(std::chrono::steady_clock::now() < deadline) << "line " << step.line << ": the last letter never came; " << side.report();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The steps that ask the side for one thing, and what a step says when the side could not do it;
// the steps with keys name them after that.
struct SideRequest {
    KeyStep::Kind kind;
    bool (*ask)(KeySide& side, const KeyStep& step);
    const char* failure;
};

// Taking keys[0] relies on read_step having stored exactly one key for down and up. The kinds that
// compare something (shows, ends, held, typed) are missing here because run_step handles them
// itself.
const SideRequest SIDE_REQUESTS[] = {
    {KeyStep::Kind::down, [](KeySide& side, const KeyStep& step) { return side.press(step.keys[0]); }, "could not press"},
    {KeyStep::Kind::up, [](KeySide& side, const KeyStep& step) { return side.release(step.keys[0]); }, "could not release"},
    {KeyStep::Kind::tap, [](KeySide& side, const KeyStep& step) { return side.tap(step.keys); }, "could not tap"},
    {KeyStep::Kind::type, [](KeySide& side, const KeyStep& step) { return side.tap(step.keys); }, "could not type"},
    {KeyStep::Kind::waiting, [](KeySide& side, const KeyStep&) { return side.wait_until_waiting(); }, "the demo went on drawing"},
    {KeyStep::Kind::away, [](KeySide& side, const KeyStep&) { return side.take_activation_away(); }, "the window kept the activation"},
    {KeyStep::Kind::back, [](KeySide& side, const KeyStep&) { return side.give_activation_back(); },
     "the window did not take the activation again"},
    {KeyStep::Kind::close, [](KeySide& side, const KeyStep&) { return side.press_close_button(); }, "could not press the close button"},
};

void ask_side(const KeyStep& step, KeySide& side) {
    for (const SideRequest& request : SIDE_REQUESTS) {
        if (request.kind != step.kind) continue;
        ASSERT_TRUE(request.ask(side, step)) << "line " << step.line << ": " << request.failure << (step.keys.empty() ? "" : " ")
                                             << joined(step.keys) << "; " << side.report();
        return;
    }
    // Reached by a kind that neither run_step nor the table handles, so that a forgotten entry
    // fails the case instead of passing unnoticed.
    FAIL() << "line " << step.line << ": a step the side has no request for";
}

// A failed ASSERT returns only from the function it stands in, so a step that failed still comes
// back here and to the caller in the normal way. Both have to ask gtest whether a fatal failure
// happened.
void run_step(const KeyStep& step, KeyProgram program, KeySide& side) {
    const std::string at = "line " + std::to_string(step.line) + ": ";
    switch (step.kind) {
    case KeyStep::Kind::shows:
        ASSERT_EQ(side.wait_until_shows(step.colour), 0)
            << at << "pixels below the overlay that differ from " << described(step) << " (-1: not seen); " << side.report();
        return;
    case KeyStep::Kind::ends:
        // An expected code is from 0 to 255, so the side's −1 for a program still running can
        // never match it.
        ASSERT_EQ(side.wait_for_exit(std::chrono::seconds(60)), step.code) << at << "the exit code (-1: still running); " << side.report();
        return;
    case KeyStep::Kind::held:
        expect_held(step, side);
        return;
    case KeyStep::Kind::typed:
        expect_typed(step, side);
        return;
    default:
        ask_side(step, side);
        // Only the probe can be asked which key is held. After a failed request the wait is left
        // out, as the last letter might never come.
        if (step.kind == KeyStep::Kind::type && program == KeyProgram::probe && !testing::Test::HasFatalFailure()) wait_until_typed(step, side);
        return;
    }
}

}  // namespace

void run_key_case(const KeyCase& key_case, KeySide& side) {
    // Decided before the program starts, so a skipped case leaves nothing to end.
    if (key_case.uses(KeyStep::Kind::close) && !side.has_close_button()) GTEST_SKIP() << "the window has no close button";
    ASSERT_TRUE(side.start(key_case.program)) << "line " << key_case.line << ": the program's window did not show; " << side.report();
    for (const KeyStep& step : key_case.steps) {
        run_step(step, key_case.program, side);
        // Later steps build on this one, so the case stops, but the program is still ended. Its
        // result is ignored, as the case has failed already. A failed EXPECT, as for held or
        // typed, is not fatal and lets the next steps run.
        if (testing::Test::HasFatalFailure()) {
            side.end();
            return;
        }
    }
    EXPECT_EQ(side.end(), 0) << "the program did not end as it should once the case was done; " << side.report();
}
