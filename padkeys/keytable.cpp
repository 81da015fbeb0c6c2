// The key table: five rows of keys with their virtual keys, characters and left
// edges, and the Russian characters of the character keys.
#include "padkeys.h"

// Holds the keyboard's layout as data, in the pixel coordinates of the legend pictures;
// HitTestKey, KeyRect and PressKey read it. Row r of g_Keys reaches from g_RowEdges[r] to
// g_RowEdges[r + 1], so row 1 covers y 25 to 49. A key's position in the table also selects its
// Russian character, so the order of g_Keys and g_RussianStrings must change together.
const int g_RowEdges[kKeyRows + 2] = {0, 25, 49, 73, 97, 121, 0xFFFF};

// A row ends at a record with vk -1 whose left edge is the keyboard's right edge.
#define KEY_END {-1, 0, 0, 0, 0, kKeyboardWidth}
// LETTER('Q', 27) gives virtual key 'Q', plain 'q', shifted 'Q' and, for Ctrl, 81 - 65 + 1 = 17.
#define LETTER(c, x) {c, c - 'A' + 'a', c, c - 'A' + 1, 0, x}

// Left edges must rise within a row, because a key's width comes from the next record: '1' spans
// 27 to 53. Records after KEY_END are zero-filled, so loops have to stop at vk -1. The layout key
// is recognised by its place, x 27 in the row at y 97; moving it means changing HitTestKey and
// IsLayoutKey too.
KeyRecord g_Keys[kKeyRows][kMaxKeysPerRow + 1] = {
    {
        {VK_OEM_3, '`', '~', -1, 0, 0},
        {'1', '1', '!', -1, 0, 27},
        {'2', '2', '@', 0, 0, 53},
        {'3', '3', '#', -1, 0, 79},
        {'4', '4', '$', -1, 0, 104},
        {'5', '5', '%', -1, 0, 130},
        {'6', '6', '^', 30, 0, 157},
        {'7', '7', '&', -1, 0, 182},
        {'8', '8', '*', -1, 0, 209},
        {'9', '9', '(', -1, 0, 235},
        {'0', '0', ')', -1, 0, 261},
        {VK_OEM_MINUS, '-', '_', 31, 0, 287},
        {VK_OEM_PLUS, '=', '+', -1, 0, 313},
        {VK_BACK, 8, 8, 127, 0, 338},
        KEY_END,
    },
    {
        {VK_TAB, 9, 9, 9, 0, 0},
        LETTER('Q', 27),
        LETTER('W', 53),
        LETTER('E', 79),
        LETTER('R', 104),
        LETTER('T', 130),
        LETTER('Y', 157),
        LETTER('U', 182),
        LETTER('I', 209),
        LETTER('O', 235),
        LETTER('P', 261),
        {VK_OEM_4, '[', '{', 27, 0, 287},
        {VK_OEM_6, ']', '}', 29, 0, 313},
        {VK_OEM_5, '\\', '|', 28, 0, 338},
        KEY_END,
    },
    {
        {VK_CAPITAL, 0, 0, -1, kKeyVirtualOnly | kKeySticky | kKeyRepaintAll, 0},
        LETTER('A', 27),
        LETTER('S', 53),
        LETTER('D', 79),
        LETTER('F', 104),
        LETTER('G', 130),
        LETTER('H', 157),
        LETTER('J', 182),
        LETTER('K', 209),
        LETTER('L', 235),
        {VK_OEM_1, ';', ':', -1, 0, 261},
        {VK_OEM_7, '\'', '"', -1, 0, 287},
        {VK_RETURN, 13, 13, 10, 0, 313},
        KEY_END,
    },
    {
        {VK_SHIFT, 0, 0, -1, kKeyVirtualOnly | kKeySticky | kKeyRepaintAll, 0},
        LETTER('Z', 27),
        LETTER('X', 53),
        LETTER('C', 79),
        LETTER('V', 104),
        LETTER('B', 130),
        LETTER('N', 157),
        LETTER('M', 182),
        {VK_OEM_COMMA, ',', '<', -1, 0, 209},
        {VK_OEM_PERIOD, '.', '>', -1, 0, 235},
        {VK_OEM_2, '/', '?', -1, 0, 261},
        {VK_UP, 0, 0, -1, 0, 287},
        {VK_UP, 0, 0, -1, 0, 313},
        {VK_PRIOR, 0, 0, -1, 0, 338},
        KEY_END,
    },
    {
        {VK_CONTROL, 0, 0, -1, kKeyVirtualOnly | kKeySticky, 0},
        {0, 0, 0, 0, kKeyVirtualOnly, 27},  // the layout key
        {VK_LMENU, 0, 0, 0, kKeyVirtualOnly | kKeySticky, 53},
        {VK_SPACE, ' ', ' ', ' ', 0, 79},
        {VK_INSERT, 0, 0, -1, 0, 209},
        {VK_DELETE, 0, 0, -1, 0, 235},
        {VK_LEFT, 0, 0, -1, 0, 261},
        {VK_DOWN, 0, 0, -1, 0, 287},
        {VK_RIGHT, 0, 0, -1, 0, 313},
        {VK_NEXT, 0, 0, -1, 0, 338},
        KEY_END,
    },
};

// One character per character key in key order, leaving out the first key of rows 1-3.
const WCHAR* const g_RussianStrings[8] = {
    u"ё1234567890-=", u"йцукенгшщзхъ/", u"фывапролджэ", u"ячсмитьбю.",
    u"Ё!\"#;%:?*()_+", u"ЙЦУКЕНГШЩЗХЪ\\", u"ФЫВАПРОЛДЖЭ", u"ЯЧСМИТЬБЮ,",
};

// Must stay 0 or 1, since HitTestKey flips it with an exclusive or; Showing overwrites the
// starting value.
DWORD g_LayoutRussian = 1;
