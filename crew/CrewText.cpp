/*
 * Copies, compares and rewrites terminated strings; the in-place editors swap characters one for
 * one, so a text's length never changes.
 */
#include "crew/CrewText.h"

namespace {

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : c; }

} // namespace

size_t CopyCrewText(char* field, size_t size, const char* source, size_t maxChars) {
    if (!field || size == 0) return 0;
    size_t n = 0;
    if (source) {
        // Testing n + 1 < size keeps a byte for the terminator: size 8 stores at most 7
        // characters.
        while (source[n] != '\0' && n < maxChars && n + 1 < size) {
            field[n] = source[n];
            ++n;
        }
    }
    field[n] = '\0';
    return n;
}

bool EqualsIgnoreCase(const char* a, const char* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        if (LowerAscii((unsigned char)*a) != LowerAscii((unsigned char)*b)) return false;
        // Both characters match here, so one terminator check ends both texts; "AB" against "abc"
        // already failed at '\0' versus 'c'.
        if (*a == '\0') return true;
    }
}

void SanitizeCrewName(char* text) {
    if (!text) return;
    for (; *text != '\0'; ++text) {
        if (!IsAsciiAlnum((unsigned char)*text)) *text = ' ';
    }
}

void ReplaceChar(char* text, char from, char to) {
    if (!text) return;
    for (; *text != '\0'; ++text) {
        if (*text == from) *text = to;
    }
}

void CopyUntilDash(char* field, size_t size, const char* text, size_t maxChars) {
    size_t n = 0;
    // Only measures; CopyCrewText then cuts to the field: "AB-Cd" gives n = 2.
    while (text && text[n] != '\0' && text[n] != '-' && n < maxChars)
        ++n;
    CopyCrewText(field, size, text, n);
}

void CleanMiscId(char* text) {
    if (!text) return;
    for (; *text != '\0'; ++text) {
        // Unsigned, so bytes from 0x80 up don't count as control characters.
        unsigned char c = (unsigned char)*text;
        if (c <= 0x20 || c == 0x7f || c == ':') *text = '_';
    }
}
