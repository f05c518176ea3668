/*
 * Turns the page's raw key numbers into a KeyInput and keeps no state between events.
 * web_key_input settles the kind first, then derives the PC code from the checked usage. Only a
 * press goes on to cp437_char_of_web_key for its character.
 */
#include "platform/web/keys.h"

#include "platform/keys/key_table.h"

int cp437_char_of_web_key(int code_point, int modifiers) {
    if (code_point <= 0 || code_point > 0x10FFFF) return -1;
    // Comes before the control keys, so Alt+Enter gives −1 while Ctrl+Enter still gives 13.
    if ((modifiers & (WEB_ALT | WEB_META)) != 0) return -1;
    // Enter, Tab, Backspace and Escape type their control character whatever else is held.
    if (code_point == '\r' || code_point == '\t' || code_point == '\b' || code_point == 27) return code_point;
    if ((modifiers & WEB_CTRL) != 0) {
        // Ctrl+C: 'c' is 99, and 99 − 97 + 1 = 3; with Shift, 'C' also gives 3.
        if (code_point >= 'a' && code_point <= 'z') return code_point - 'a' + 1;
        if (code_point >= 'A' && code_point <= 'Z') return code_point - 'A' + 1;
        return -1;
    }
    if (code_point < 32 || code_point == 127) return -1;
    if (code_point < 127) return code_point;
    return cp437_from_unicode(static_cast<char32_t>(code_point));
}

KeyInput web_key_input(int kind, int usage, int code_point, int modifiers, bool repeat) {
    KeyInput input;
    if (kind == WEB_FOCUS_CHANGE) {
        input.kind = KeyInput::Kind::release_all;
        return input;
    }
    input.kind = kind == WEB_KEY_DOWN ? KeyInput::Kind::press : KeyInput::Kind::release;
    // An out-of-range usage becomes 0 before the scancode lookup, but a press can still carry a
    // character.
    input.key_id = usage >= 0 && usage < KEY_USAGE_COUNT ? usage : 0;
    input.pc_scancode = pc_scancode_of(input.key_id);
    input.character = kind == WEB_KEY_DOWN ? cp437_char_of_web_key(code_point, modifiers) : -1;
    input.repeat = repeat;
    return input;
}
