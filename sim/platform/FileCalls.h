// A module's own calls of the C library's file functions, as the host sees
// them. The modules read and write the exchange files (config\Kovitmp*.cfg)
// inline, with the system's calls, so a write that fails changes nothing the
// host could look at afterwards. LoadModuleFile sends every module's imports
// of open, write, close, rename and unlink (remove under Windows) through
// these functions, which make the real call and, while the host traces, note
// what went wrong with an exchange file: a file that could not be created, a
// write or close that failed, a rename or removal that did not happen. Inside the module's call nothing is
// allocated: the notes are fixed texts, taken when the outermost call into
// module code ends (WatchExchangeFiles).
#pragma once

#include "sim/platform/Platform.h"

namespace sim::platform {

constexpr int kWatchedFileCount = 8; // exchange files open at once; more go unwatched
constexpr int kFileNoteCount = 8;    // notes kept between two looks; later ones are counted
constexpr int kFileNoteSize = 224;   // a note's text, cut

// The wrappers, by the names a module imports them under on this platform.
const ImportRedirect* ModuleFileCalls(int* count);

// The notes since the last look, oldest first, and how many did not fit.
int FileNoteCount();
const char* FileNote(int index);
int FileNotesDropped();
void ForgetFileNotes();

} // namespace sim::platform
