// The key table: names, SDL key codes and scan codes.
#include <algorithm>
#include <array>
#include <bitset>
#include <cassert>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/detail/input_state.h"

namespace eng::input_detail {

// Both macros paste the key's name onto SDL_SCANCODE_, so KL_SC(F1) is SDL_SCANCODE_F1. KL_KC
// turns that scan code into the key code SDL uses for keys that produce no character, such as
// arrows and function keys. They serve the table alone and are undefined after it.
#define KL_SC(k) SDL_SCANCODE_##k
#define KL_KC(k) SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_##k)
// Rows must stand in the order of the Key enum, starting with the key whose value is 1, because
// info() finds a row by position and not by searching. A new key therefore needs its row at the
// matching place. The names are what keyFromName accepts and keyName returns, so changing one
// affects scripts that use it.
const KeyInfo kKeys[] = {
    {Key::A, "A", KL_SC(A), SDLK_a},
    {Key::B, "B", KL_SC(B), SDLK_b},
    {Key::C, "C", KL_SC(C), SDLK_c},
    {Key::D, "D", KL_SC(D), SDLK_d},
    {Key::E, "E", KL_SC(E), SDLK_e},
    {Key::F, "F", KL_SC(F), SDLK_f},
    {Key::G, "G", KL_SC(G), SDLK_g},
    {Key::H, "H", KL_SC(H), SDLK_h},
    {Key::I, "I", KL_SC(I), SDLK_i},
    {Key::J, "J", KL_SC(J), SDLK_j},
    {Key::K, "K", KL_SC(K), SDLK_k},
    {Key::L, "L", KL_SC(L), SDLK_l},
    {Key::M, "M", KL_SC(M), SDLK_m},
    {Key::N, "N", KL_SC(N), SDLK_n},
    {Key::O, "O", KL_SC(O), SDLK_o},
    {Key::P, "P", KL_SC(P), SDLK_p},
    {Key::Q, "Q", KL_SC(Q), SDLK_q},
    {Key::R, "R", KL_SC(R), SDLK_r},
    {Key::S, "S", KL_SC(S), SDLK_s},
    {Key::T, "T", KL_SC(T), SDLK_t},
    {Key::U, "U", KL_SC(U), SDLK_u},
    {Key::V, "V", KL_SC(V), SDLK_v},
    {Key::W, "W", KL_SC(W), SDLK_w},
    {Key::X, "X", KL_SC(X), SDLK_x},
    {Key::Y, "Y", KL_SC(Y), SDLK_y},
    {Key::Z, "Z", KL_SC(Z), SDLK_z},
    {Key::Num0, "0", KL_SC(0), SDLK_0},
    {Key::Num1, "1", KL_SC(1), SDLK_1},
    {Key::Num2, "2", KL_SC(2), SDLK_2},
    {Key::Num3, "3", KL_SC(3), SDLK_3},
    {Key::Num4, "4", KL_SC(4), SDLK_4},
    {Key::Num5, "5", KL_SC(5), SDLK_5},
    {Key::Num6, "6", KL_SC(6), SDLK_6},
    {Key::Num7, "7", KL_SC(7), SDLK_7},
    {Key::Num8, "8", KL_SC(8), SDLK_8},
    {Key::Num9, "9", KL_SC(9), SDLK_9},
    {Key::Return, "Return", KL_SC(RETURN), SDLK_RETURN},
    {Key::Escape, "Escape", KL_SC(ESCAPE), SDLK_ESCAPE},
    {Key::Backspace, "Backspace", KL_SC(BACKSPACE), SDLK_BACKSPACE},
    {Key::Tab, "Tab", KL_SC(TAB), SDLK_TAB},
    {Key::Space, "Space", KL_SC(SPACE), SDLK_SPACE},
    {Key::Minus, "-", KL_SC(MINUS), SDLK_MINUS},
    {Key::Equals, "=", KL_SC(EQUALS), SDLK_EQUALS},
    {Key::LeftBracket, "[", KL_SC(LEFTBRACKET), SDLK_LEFTBRACKET},
    {Key::RightBracket, "]", KL_SC(RIGHTBRACKET), SDLK_RIGHTBRACKET},
    {Key::Backslash, "\\", KL_SC(BACKSLASH), SDLK_BACKSLASH},
    {Key::Semicolon, ";", KL_SC(SEMICOLON), SDLK_SEMICOLON},
    {Key::Apostrophe, "'", KL_SC(APOSTROPHE), SDLK_QUOTE},
    {Key::Grave, "`", KL_SC(GRAVE), SDLK_BACKQUOTE},
    {Key::Comma, ",", KL_SC(COMMA), SDLK_COMMA},
    {Key::Period, ".", KL_SC(PERIOD), SDLK_PERIOD},
    {Key::Slash, "/", KL_SC(SLASH), SDLK_SLASH},
    {Key::CapsLock, "CapsLock", KL_SC(CAPSLOCK), KL_KC(CAPSLOCK)},
    {Key::F1, "F1", KL_SC(F1), KL_KC(F1)},
    {Key::F2, "F2", KL_SC(F2), KL_KC(F2)},
    {Key::F3, "F3", KL_SC(F3), KL_KC(F3)},
    {Key::F4, "F4", KL_SC(F4), KL_KC(F4)},
    {Key::F5, "F5", KL_SC(F5), KL_KC(F5)},
    {Key::F6, "F6", KL_SC(F6), KL_KC(F6)},
    {Key::F7, "F7", KL_SC(F7), KL_KC(F7)},
    {Key::F8, "F8", KL_SC(F8), KL_KC(F8)},
    {Key::F9, "F9", KL_SC(F9), KL_KC(F9)},
    {Key::F10, "F10", KL_SC(F10), KL_KC(F10)},
    {Key::F11, "F11", KL_SC(F11), KL_KC(F11)},
    {Key::F12, "F12", KL_SC(F12), KL_KC(F12)},
    {Key::PrintScreen, "PrintScreen", KL_SC(PRINTSCREEN), KL_KC(PRINTSCREEN)},
    {Key::ScrollLock, "ScrollLock", KL_SC(SCROLLLOCK), KL_KC(SCROLLLOCK)},
    {Key::Pause, "Pause", KL_SC(PAUSE), KL_KC(PAUSE)},
    {Key::Insert, "Insert", KL_SC(INSERT), KL_KC(INSERT)},
    {Key::Home, "Home", KL_SC(HOME), KL_KC(HOME)},
    {Key::PageUp, "PageUp", KL_SC(PAGEUP), KL_KC(PAGEUP)},
    {Key::Delete, "Delete", KL_SC(DELETE), SDLK_DELETE},
    {Key::End, "End", KL_SC(END), KL_KC(END)},
    {Key::PageDown, "PageDown", KL_SC(PAGEDOWN), KL_KC(PAGEDOWN)},
    {Key::Right, "Right", KL_SC(RIGHT), KL_KC(RIGHT)},
    {Key::Left, "Left", KL_SC(LEFT), KL_KC(LEFT)},
    {Key::Down, "Down", KL_SC(DOWN), KL_KC(DOWN)},
    {Key::Up, "Up", KL_SC(UP), KL_KC(UP)},
    {Key::KeypadDivide, "Keypad /", KL_SC(KP_DIVIDE), KL_KC(KP_DIVIDE)},
    {Key::KeypadMultiply, "Keypad *", KL_SC(KP_MULTIPLY), KL_KC(KP_MULTIPLY)},
    {Key::KeypadMinus, "Keypad -", KL_SC(KP_MINUS), KL_KC(KP_MINUS)},
    {Key::KeypadPlus, "Keypad +", KL_SC(KP_PLUS), KL_KC(KP_PLUS)},
    {Key::KeypadEnter, "Keypad Enter", KL_SC(KP_ENTER), KL_KC(KP_ENTER)},
    {Key::Keypad0, "Keypad 0", KL_SC(KP_0), KL_KC(KP_0)},
    {Key::Keypad1, "Keypad 1", KL_SC(KP_1), KL_KC(KP_1)},
    {Key::Keypad2, "Keypad 2", KL_SC(KP_2), KL_KC(KP_2)},
    {Key::Keypad3, "Keypad 3", KL_SC(KP_3), KL_KC(KP_3)},
    {Key::Keypad4, "Keypad 4", KL_SC(KP_4), KL_KC(KP_4)},
    {Key::Keypad5, "Keypad 5", KL_SC(KP_5), KL_KC(KP_5)},
    {Key::Keypad6, "Keypad 6", KL_SC(KP_6), KL_KC(KP_6)},
    {Key::Keypad7, "Keypad 7", KL_SC(KP_7), KL_KC(KP_7)},
    {Key::Keypad8, "Keypad 8", KL_SC(KP_8), KL_KC(KP_8)},
    {Key::Keypad9, "Keypad 9", KL_SC(KP_9), KL_KC(KP_9)},
    {Key::KeypadPeriod, "Keypad .", KL_SC(KP_PERIOD), KL_KC(KP_PERIOD)},
    {Key::LeftCtrl, "Left Ctrl", KL_SC(LCTRL), KL_KC(LCTRL)},
    {Key::LeftShift, "Left Shift", KL_SC(LSHIFT), KL_KC(LSHIFT)},
    {Key::LeftAlt, "Left Alt", KL_SC(LALT), KL_KC(LALT)},
    {Key::LeftGui, "Left GUI", KL_SC(LGUI), KL_KC(LGUI)},
    {Key::RightCtrl, "Right Ctrl", KL_SC(RCTRL), KL_KC(RCTRL)},
    {Key::RightShift, "Right Shift", KL_SC(RSHIFT), KL_KC(RSHIFT)},
    {Key::RightAlt, "Right Alt", KL_SC(RALT), KL_KC(RALT)},
    {Key::RightGui, "Right GUI", KL_SC(RGUI), KL_KC(RGUI)},
};
#undef KL_SC
#undef KL_KC
// None takes value 0 and has no row, hence the minus one. This checks the number of rows but not
// their order, so two swapped rows would still compile and info() would return the wrong one.
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount - 1, "every key has a table row");

// A few spellings people type that are not SDL's names.
struct KeyAlias {
    // Compared with sameName, so the case of the spelling does not matter.
    const char* name;
    // Several names may lead to one key; keyName still reports the table's name, so "Esc" comes
    // back as "Escape".
    Key key;
};
// Searched after kKeys, so an alias that repeats a table name would never be reached. "Page Up" is
// needed beside "PageUp" because the comparison does not skip spaces.
const KeyAlias kAliases[] = {{"Enter", Key::Return},    {"Esc", Key::Escape},
                             {"Page Up", Key::PageUp},  {"Page Down", Key::PageDown},
                             {"Left Arrow", Key::Left}, {"Right Arrow", Key::Right},
                             {"Up Arrow", Key::Up},     {"Down Arrow", Key::Down}};

// Compares two names without regard to ASCII case. The characters go through unsigned char first,
// because tolower is undefined for negative values, which a plain char can hold for non-ASCII
// bytes.
bool sameName(std::string_view a, std::string_view b) {
    // Different lengths can never match, and checking this first keeps b[i] within bounds in the
    // loop.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Gives the table row for a real key by direct indexing: value 1 reads row 0. The reference points
// into the constant table and stays valid for the whole run.
const KeyInfo& info(Key k) {
    int i = static_cast<int>(k);
    // The assert vanishes in builds with NDEBUG, so callers must rule out None and Count
    // themselves, as keyName does.
    assert(i > 0 && i < kKeyCount);
    return kKeys[i - 1];
}

// Tries the key code first, so the key follows the user's layout: on a French keyboard the key in
// the US Q position sends SDLK_a and becomes Key::A. If the symbol has no row, the physical
// position decides: a 2 key that sends é is found by its scan code and becomes Key::Num2. Swapping
// the two searches would tie letters to the US layout.
Key keyFromSdl(SDL_Keycode sym, SDL_Scancode sc) {
    if (sym != SDLK_UNKNOWN)
        for (const auto& k : kKeys)
            if (k.keycode == sym) return k.key;
    // Also reached when SDL gives no key code at all.
    for (const auto& k : kKeys)
        if (k.scancode == sc) return k.key;
    // The SDL event translation drops the event on None.
    return Key::None;
}

}  // namespace eng::input_detail

namespace eng {

using namespace input_detail;

// ---------------------------------------------------------------- Input

Key Input::keyFromName(std::string_view name) {
    // A linear search over the table, with the main names tried before the aliases.
    for (const auto& k : kKeys)
        if (sameName(k.name, name)) return k.key;
    for (const auto& a : kAliases)
        if (sameName(a.name, name)) return a.key;
    // None is the failure result; the injection functions turn it into a warning and a false
    // return.
    return Key::None;
}

// None and Count have no row, so they are answered here before info() could index outside the
// table.
const char* Input::keyName(Key k) { return k == Key::None || k == Key::Count ? "" : info(k).name; }

}  // namespace eng
