/*
 * Decodes typed UTF-8 and keeps the characters that have a code page 437 byte.
 */
#include "devices/common/typed_keys.h"

#include "display/cp437.h"

std::string keysFromText(const char* utf8) {
    std::string keys;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        char32_t c;
        int length;
        if (*p < 0x80)
            c = *p, length = 1;
        else if ((*p & 0xE0) == 0xC0)
            c = *p & 0x1F, length = 2;
        else if ((*p & 0xF0) == 0xE0)
            c = *p & 0x0F, length = 3;
        else if ((*p & 0xF8) == 0xF0)
            c = *p & 0x07, length = 4;
        else
            c = 0, length = 0; // a stray continuation byte or an invalid lead byte
        // Starting at 1 skips an invalid lead byte, whose length 0 then never matches.
        int i = 1;
        // The terminating zero is no continuation byte, so a cut-off sequence stops there and p
        // never passes the end.
        for (; i < length && (p[i] & 0xC0) == 0x80; ++i) c = (c << 6) | (p[i] & 0x3F);
        p += i;
        if (i != length) continue; // a broken sequence gives nothing
        if (auto byte = unicodeToCp437(c)) keys += static_cast<char>(*byte);
    }
    return keys;
}
