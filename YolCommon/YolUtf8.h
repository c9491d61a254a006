#pragma once
// The one reading of UTF-8 every decoder and checker of the program shares:
// a character is sound only in its shortest form, never a surrogate, never
// past U+10FFFF. Inline: the string decoder runs it for every non-ASCII
// character it reads.

#include <cstdint>

// The sequence that `lead` (a byte from 0x80 up, already read) starts:
// reads its trail bytes from `p` up to `end` and answers whether they make
// one sound character, its code point in `cp`. `p` moves past the bytes
// that belong to the sequence; on failure it stops at the first byte that
// does not (which starts whatever comes next), so that each maximal
// ill-formed part can stand for one replacement character.
inline bool DecodeUtf8Sequence(unsigned lead, const unsigned char*& p, const unsigned char* end, uint32_t& cp) {
    int trail;
    unsigned low = 0x80, high = 0xBF;  // the range of the next byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        cp = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        cp = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return false;
    }
    for (int k = 0; k < trail; ++k) {
        if (p == end || *p < low || *p > high)
            return false;
        cp = (cp << 6) | (*p++ & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return true;
}
