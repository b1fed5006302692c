// Bounded text handling for the crew library's fixed character fields:
// every copy is cut to its field and always terminated.
#pragma once

#include <stddef.h>

// Copies at most maxChars characters of source (null: empty) into a field of
// `size` bytes, cutting to size-1; always terminates. Returns the length stored.
size_t CopyCrewText(char* field, size_t size, const char* source, size_t maxChars = (size_t)-1);
// ASCII case-insensitive equality of two terminated texts.
bool EqualsIgnoreCase(const char* a, const char* b);
// Every character that is not an ASCII letter or digit becomes a space; null is left alone.
void SanitizeCrewName(char* text);
// Replaces every `from` in text by `to`.
void ReplaceChar(char* text, char from, char to);
// Copies text (null: empty) up to its first '-', at most maxChars characters; always terminates.
void CopyUntilDash(char* field, size_t size, const char* text, size_t maxChars);
// A misc id as it is stored, saved and loaded back, and as it stands in an EVA
// vessel's name: every control character, space and ':' (refused in vessel
// names) becomes '_', the character a saved crew line holds for a space.
void CleanMiscId(char* text);
