// The transit table and its reader. docs/architecture.md holds the same table
// as PrintTransitRules writes it; a test keeps the two alike.
#include "crew/TransitRules.h"

#include <stdarg.h>
#include <stdio.h>

namespace {

// Zero as a mask works on both sides of a row: as `when` it asks for nothing, as `unless` it
// forbids nothing. A row with it on both sides matches every set of facts, so it must stand last
// among the rows of its machine and state. Put the slot's returning row that holds a crew line
// above the two asking for own-link, and the roster and on-foot rows could not be reached.
constexpr uint32_t kAny = 0;

// clang-format off
const TransitRow kRows[] = {
    // A sender's slot. A removed sender's person steps out on foot first.
    {kMachineSlot, kTransitWaiting,    kSeesSenderGone, kSeesCarrier | kSeesOwnRecord, kTransitNone, kDoFree, false},
    {kMachineSlot, kTransitWaiting,    kSeesSenderGone | kSeesCarrier, kAny, kTransitNone, kDoOutOfCarrier, false},
    {kMachineSlot, kTransitWaiting,    kSeesSenderGone | kSeesOwnRecord, kAny, kTransitNone, kDoLeaveBeside, false},
    {kMachineSlot, kTransitReturning,  kSeesSenderGone | kSeesCarrier, kAny, kTransitNone, kDoOutOfCarrier, false},
    {kMachineSlot, kTransitReturning,  kSeesSenderGone, kAny, kTransitNone, kDoLeaveBeside, false},
    {kMachineSlot, kTransitLoaded,     kSeesSenderGone | kSeesCarrier, kAny, kTransitNone, kDoOutOfCarrier, false},
    {kMachineSlot, kTransitLoaded,     kSeesSenderGone, kAny, kTransitNone, kDoLeaveBeside, false},
    {kMachineSlot, kTransitLoadedKept, kSeesSenderGone, kAny, kTransitLoadedKept, kDoNothing, false},
    // Waiting for the addressee (each look counts one more step of waiting).
    {kMachineSlot, kTransitWaiting,    kSeesUnread | kSeesOtherCarrier, kSeesCarrier | kSeesOwnRecord, kTransitReturning, kDoRemoveFile, true},
    {kMachineSlot, kTransitWaiting,    kSeesUnread | kSeesNotYetScanned, kSeesCarrier | kSeesOwnRecord, kTransitReturning, kDoRemoveFile, true},
    {kMachineSlot, kTransitWaiting,    kSeesReceipts, kSeesCarrier | kSeesOwnRecord | kSeesReceipted, kTransitReturning, kDoRemoveFile, true},
    {kMachineSlot, kTransitWaiting,    kAny, kSeesCarrier | kSeesOwnRecord, kTransitNone, kDoFree, false},
    // A receiver of the published library takes the carrier in even when it
    // cannot remove the file (a folder turned read-only): its seats dropped
    // and the sender cannot remove the file either.
    // (A ship of this project publishes receipts and takes nobody in then.)
    {kMachineSlot, kTransitWaiting,    kSeesOwnRecord | kSeesSeatsDropped | kSeesFileKept, kSeesCarrier | kSeesNotYetScanned | kSeesReceipts, kTransitNone, kDoFree, false},
    {kMachineSlot, kTransitWaiting,    kSeesOwnRecord | kSeesSeatsDropped, kSeesCarrier | kSeesNotYetScanned | kSeesReceipts | kSeesFileKept, kTransitReturning, kDoTryRemoveFile, true},
    {kMachineSlot, kTransitWaiting,    kSeesOwnRecord, kSeesCarrier, kTransitReturning, kDoRemoveFile, true},
    {kMachineSlot, kTransitWaiting,    kSeesCarrier | kSeesAnyRecord, kSeesOwnRecord, kTransitReturning, kDoDeleteCarrier, true},
    {kMachineSlot, kTransitWaiting,    kSeesCarrier | kSeesAddressee | kSeesBetweenSteps | kSeesRefused, kAny, kTransitReturning, kDoDeleteCarrier, true},
    {kMachineSlot, kTransitWaiting,    kSeesCarrier | kSeesAddressee | kSeesTimePassed | kSeesRefused, kAny, kTransitReturning, kDoDeleteCarrier, true},
    {kMachineSlot, kTransitWaiting,    kSeesCarrier | kSeesAddressee, kSeesBoundsPassed, kTransitWaiting, kDoPostAgain, false},
    {kMachineSlot, kTransitWaiting,    kSeesCarrier, kAny, kTransitReturning, kDoDeleteCarrier, true},
    // Handing the person back.
    {kMachineSlot, kTransitReturning,  kSeesOwnLink | kSeesSeat, kAny, kTransitNone, kDoToRoster, false},
    {kMachineSlot, kTransitReturning,  kSeesOwnLink, kAny, kTransitNone, kDoOnFoot, false},
    {kMachineSlot, kTransitReturning,  kAny, kAny, kTransitNone, kDoToHeldLine, false},
    // From a save, at the first step: every vessel has found its carrier by then.
    {kMachineSlot, kTransitLoaded,     kSeesCarrier, kAny, kTransitWaiting, kDoNothing, true},
    {kMachineSlot, kTransitLoaded,     kSeesNotPosted, kSeesCarrier, kTransitReturning, kDoRemoveFile, true},
    {kMachineSlot, kTransitLoaded,     kSeesUnread | kSeesNotYetScanned, kSeesCarrier | kSeesOwnRecord, kTransitReturning, kDoRemoveFile, true},
    {kMachineSlot, kTransitLoaded,     kSeesCarrierKnown, kSeesAnyRecord, kTransitNone, kDoFree, false},
    {kMachineSlot, kTransitLoaded,     kAny, kAny, kTransitReturning, kDoRemoveFile, true},
    // An older save's copy of another ship's hand-over.
    {kMachineSlot, kTransitLoadedKept, kSeesCarrier, kAny, kTransitLoadedKept, kDoPostAgain, false},
    {kMachineSlot, kTransitLoadedKept, kAny, kAny, kTransitNone, kDoFree, false},

    // The transfer file as this module meets it when a transfer asks whether it may replace it.
    {kMachineFile, kWatchIdle,         kAny, kSeesFile, kWatchIdle, kDoFileFree, false},
    {kMachineFile, kWatchMet,          kAny, kSeesFile, kWatchIdle, kDoFileFree, false},
    {kMachineFile, kWatchIdle,         kSeesFile | kSeesCarrierFits, kAny, kWatchIdle, kDoFileFree, false},
    {kMachineFile, kWatchMet,          kSeesFile | kSeesCarrierFits, kAny, kWatchIdle, kDoFileFree, false},
    {kMachineFile, kWatchIdle,         kSeesFile | kSeesUnmarked, kAny, kWatchIdle, kDoFileStale, false},
    {kMachineFile, kWatchMet,          kSeesFile | kSeesUnmarked, kAny, kWatchIdle, kDoFileStale, false},
    {kMachineFile, kWatchIdle,         kSeesFile | kSeesNoCarrier, kAny, kWatchMet, kDoMeetBefore, false},
    {kMachineFile, kWatchMet,          kSeesFile | kSeesNoCarrier, kAny, kWatchMet, kDoMeetBefore, false},
    {kMachineFile, kWatchIdle,         kSeesFile, kAny, kWatchMet, kDoMeetFile, false},
    {kMachineFile, kWatchMet,          kSeesFile, kSeesSameFile, kWatchMet, kDoMeetFile, false},
    {kMachineFile, kWatchMet,          kSeesFile | kSeesSameFile | kSeesTimeBack, kAny, kWatchMet, kDoMeetFile, false},
    {kMachineFile, kWatchMet,          kSeesFile | kSeesSameFile, kSeesStepped, kWatchMet, kDoFileInUse, false},
    {kMachineFile, kWatchMet,          kSeesFile | kSeesSameFile | kSeesStepped, kAny, kWatchMet, kDoFileStale, false},

    // Any ship's look between steps meets another author's carrier that its addressee cannot take in
    // (gone, or another author's ship with its airlock closed or no free seat, which would take it in
    // full and lose the person): nobody hands it back, and it holds every transfer up. A ship of this
    // project keeps a carrier for it until its own watch resolves it.
    {kMachineCarrier, kWatchIdle,      kSeesBetweenSteps | kSeesPeersHandOver | kSeesAddressee | kSeesRefused, kSeesReceipts, kWatchIdle, kDoResolveCarrier, false},
    {kMachineCarrier, kWatchMet,       kSeesBetweenSteps | kSeesPeersHandOver | kSeesAddressee | kSeesRefused, kSeesReceipts, kWatchIdle, kDoResolveCarrier, false},
    {kMachineCarrier, kWatchIdle,      kSeesBetweenSteps | kSeesPeersHandOver, kSeesAddressee, kWatchIdle, kDoResolveCarrier, false},
    {kMachineCarrier, kWatchMet,       kSeesBetweenSteps | kSeesPeersHandOver, kSeesAddressee, kWatchIdle, kDoResolveCarrier, false},
    {kMachineCarrier, kWatchIdle,      kSeesBetweenSteps, kAny, kWatchIdle, kDoNothing, false},
    {kMachineCarrier, kWatchMet,       kSeesBetweenSteps, kAny, kWatchMet, kDoNothing, false},
    // A receiver's scan meets a carrier it may have to resolve.
    {kMachineCarrier, kWatchMet,       kSeesOtherWatched, kSeesWatched, kWatchMet, kDoNothing, false},
    {kMachineCarrier, kWatchIdle,      kAny, kAny, kWatchMet, kDoWatchCarrier, false},
    {kMachineCarrier, kWatchMet,       kAny, kSeesWatched, kWatchMet, kDoWatchCarrier, false},
    {kMachineCarrier, kWatchMet,       kSeesWatched, kSeesWatchPassed, kWatchMet, kDoNothing, false},
    {kMachineCarrier, kWatchMet,       kSeesWatched | kSeesWatchPassed, kAny, kWatchIdle, kDoResolveCarrier, false},
};
// clang-format on

constexpr int kRowCount = (int)(sizeof kRows / sizeof kRows[0]);

// When a sender owns a slot's person: always (kOwnedAlways), never (0), or
// while any of these facts holds.
constexpr uint32_t kOwnedAlways = ~0u;
// Both owner markers are compared as whole values, not used as masks. They have bit 31 set, and
// the facts end at bit 30, so no real mask of facts can equal either of them. A fact added at bit
// 31 would end that guarantee.
constexpr uint32_t kOwnedUntilFreed = ~1u; // until the rows free the slot: the addressee took the carrier in
// Indexed by TransitState, so the entries must follow the enum's order. The size comes from
// kTransitStateCount: a state added to the enum without an entry here would compile, read as 0 and
// count as not owned by the sender.
const uint32_t kOwnedWhile[kTransitStateCount] = {
    0,                // none
    kOwnedUntilFreed, // waiting
    kOwnedAlways,     // returning
    kOwnedAlways,     // loaded
    kSeesCarrier,     // loaded kept: while its carrier stands
};

// This table and the two below are indexed by the enum values and printed with %s, so their order
// must follow TransitMachine, TransitState and WatchState. An entry left out at the end would be a
// null pointer.
const char* const kMachineNames[kMachineCount] = {"slot", "file", "carrier"};
const char* const kSlotStateNames[kTransitStateCount] = {"None", "Waiting", "Returning", "Loaded", "LoadedKept"};
const char* const kWatchStateNames[kWatchStateCount] = {"Idle", "Met"};

// Both strings are printed as cells of a table whose columns are split by the pipe sign, so a pipe
// or a line break in either would break the row.
struct Named {
    const char* name;
    const char* meaning;
};

// Entry f describes the fact at bit 1 << f; nothing else ties the two together. "carrier-fits" is
// entry 17 because kSeesCarrierFits is 1 << 17. A fact inserted anywhere but at the place of its
// bit would shift the names of those after it.
const Named kFactNames[kTransitFactCount] = {
    {"carrier", "its carrier stands: the same vessel, name and \"K-Ov\" figures"},
    {"carrier-known", "a loaded slot found its carrier after the load (it may be gone since)"},
    {"own-record", "the transfer file holds its hand-over (under its mark, once it has one)"},
    {"any-record", "the transfer file holds a record"},
    {"addressee", "the ship the carrier is named for is in the world"},
    {"bounds-passed", "waited more than 1 s and 3 of the sender's steps"},
    {"own-link", "the sender holds a link record: it has a roster"},
    {"seat", "a seat is free in the sender's roster"},
    {"sender-gone", "the sender is being removed from a running world"},
    {"file", "the transfer file holds a whole record"},
    {"same-file", "the very record met before"},
    {"time-back", "the clock stands before the time it was met (a load)"},
    {"stepped", "the host has stepped since it was met"},
    {"watched", "the carrier looked at is the one watched"},
    {"other-watched", "another carrier is watched and still stands"},
    {"watch-passed", "watched more than 2 s and 5 scans, this one counted"},
    {"unmarked", "the record carries no transfer mark (another author's ship wrote it)"},
    {"carrier-fits", "a carrier in the world fits the record"},
    {"unread", "no scan of the addressee could have read the hand-over since the sender last saw it posted"},
    {"other-carrier", "a carrier other than its own stands"},
    {"time-passed", "waited more than 1 s (however few steps)"},
    {"refused", "the addressee publishes its airlock closed or no free seat"},
    {"not-yet-scanned",
     "the addressee is gone or after the sender in the list, or no post-step came since (a key, a save, a pre-step)"},
    {"no-carrier", "at the module's first look of the run, no carrier stands anywhere"},
    {"not-posted", "a loaded hand-over the file could not take at the load: it held another's"},
    {"receipts", "the addressee publishes the marks of the hand-overs it took in (a ship of this project)"},
    {"receipted", "the addressee's receipts name this hand-over's mark"},
    {"seats-dropped", "the addressee publishes fewer free seats than when the sender last saw its carrier standing"},
    {"file-kept",
     "the sender tried to remove its hand-over from the file and could not (the folder cannot be written)"},
    {"between-steps",
     "a look between two steps (a pre-step, a key): no scan has run since the last step's post-steps, so "
     "a carrier that stands was not taken in"},
    {"peers-hand-over", "the transfer file holds an unmarked record (another author's ship wrote it) that fits this "
                        "carrier and no other, and no sender of this module holds the carrier"},
};

// Indexed by TransitAction, in the enum's order: an action in a row is looked up here by its
// number, so kDoFree, 2, must find "free" as the third entry.
const Named kActionNames[kTransitActionCount] = {
    {"nothing", "wait on"},
    {"post-again", "write the hand-over again when the file lost it"},
    {"free", "the slot is free: taken in by the addressee, or a copy forgotten"},
    {"delete-carrier", "delete the carrier, remove the file when it holds the hand-over; hand back"},
    {"remove-file", "remove the file when it holds the hand-over; hand back"},
    {"to-roster", "back in the sender's roster"},
    {"to-held-line", "held as a crew line (a sender without a link record)"},
    {"on-foot", "on foot beside the sender (no seat left)"},
    {"out-of-carrier", "on foot where the carrier stands; the carrier and the file go"},
    {"leave-beside", "on foot beside the removed sender's last place; the file goes"},
    {"file-free", "the file is not in use"},
    {"meet-file", "note the record and the time; in use"},
    {"file-in-use", "in use: a transfer must not replace it"},
    {"file-stale", "stale: a transfer may replace it, nobody takes it in"},
    {"meet-before", "note the record as met before this run began: stale from the next look"},
    {"watch-carrier", "begin watching this carrier"},
    {"resolve-carrier", "its person on foot when the file fits it (beside the watcher the carrier was sent to, else "
                        "where it stood; aboard the module's nearest ship with a seat when the host takes no vessel "
                        "of that name), else the empty carrier removed"},
    {"try-remove-file", "remove the file holding the hand-over and hand back; when it cannot be removed, note "
                        "`file-kept` (the state stays)"},
};

// The same number means different states in different machines (1 is Waiting for a slot and Met
// for a watch), so the machine picks the table. Only the upper end is checked; the callers pass a
// row's uint8_t or a count from zero, which cannot be negative.
const char* StateName(int machine, int state) {
    if (machine == kMachineSlot) return state < kTransitStateCount ? kSlotStateNames[state] : "?";
    return state < kWatchStateCount ? kWatchStateNames[state] : "?";
}

// A bounded writer: text past `size` is counted, not written.
struct Printer {
    // The caller's buffer, not owned here. It may be null only when `size` is 0, since any room at
    // all makes Add write through it.
    char* text;
    int size;
    // Characters the whole text needs so far, without the terminator. It goes on growing past
    // `size`, which is how the caller learns how large a buffer would have done.
    int length;
    // The attribute lets the compiler check the arguments against the format. It counts the hidden
    // object pointer as parameter 1, so the format is 2 and the first value is 3.
    __attribute__((format(printf, 2, 3))) void Add(const char* format, ...) {
        va_list args;
        va_start(args, format);
        // The room includes the terminator's byte. With size 10 and length 8 it is 2: a
        // five-character text leaves one character and the terminator, and length becomes 13. From
        // then on the room is 0, not a negative number that would turn into a huge size_t.
        int room = length < size ? size - length : 0;
        // With a room of 0 vsnprintf writes nothing, accepts a null pointer and still returns the
        // full length of the text, so counting goes on after the buffer is full.
        int wrote = vsnprintf(room > 0 ? text + length : nullptr, (size_t)room, format, args);
        va_end(args);
        // A negative result is a formatting error; adding it would move the write position back
        // over text already there.
        if (wrote > 0) length += wrote;
    }
    // The facts of a mask, after `listed` others of the same cell.
    void Facts(uint32_t facts, const char* sign, int& listed) {
        // `listed` is the caller's counter, raised after each test, so only the first fact of a
        // cell goes without a comma, even when the cell is filled by two calls. Facts come out in
        // bit order, whatever order the row names them in.
        for (int f = 0; f < (int)kTransitFactCount; ++f)
            if (facts & (1u << f)) Add("%s %s%s", listed++ ? "," : "", sign, kFactNames[f].name);
    }
};

} // namespace

// Walks the table from the top and takes the first row that fits, so the order of the rows is part
// of the rules. A waiting slot that sees only its carrier gets kDoDeleteCarrier; with the
// addressee seen too, the row above wins with kDoPostAgain, until kSeesBoundsPassed shuts that row
// out and the carrier is deleted after all.
TransitDecision DecideTransit(TransitMachine machine, int from, uint32_t facts) {
    for (int i = 0; i < kRowCount; ++i) {
        const TransitRow& row = kRows[i];
        // The state alone would not do: kTransitWaiting and kWatchMet are both 1, and a slot would
        // pick up the rows of a watch.
        if (row.machine != machine || row.from != from) continue;
        // Every bit of `when` must be present, but a single bit of `unless` is enough to reject
        // the row. Facts that the row names in neither mask have no say.
        if ((facts & row.when) != row.when || (facts & row.unless) != 0) continue;
        return TransitDecision{row.to, row.action, row.decideAgain, i};
    }
    // Each state that has rows ends in rows that between them cover any facts, so this is reached
    // by a free slot, which has no rows, or by a state unknown to the machine. The state is kept,
    // and `decideAgain` is false so that an owner looking again on request stops.
    return TransitDecision{(uint8_t)from, kDoNothing, false, -1};
}

// Hands out the constant table itself, which lives as long as the module; the caller must not free
// it.
const TransitRow* TransitRows(int& count) {
    count = kRowCount;
    return kRows;
}

// A state outside the enum is answered with false before it can index the table.
bool SenderOwnsPerson(int state, uint32_t facts) {
    if (state < 0 || state >= kTransitStateCount) return false;
    uint32_t owned = kOwnedWhile[state];
    // For a waiting slot the transition rows decide, so ownership and the freeing of the slot
    // cannot disagree. With no facts at all the rows say free and the answer is false; with the
    // carrier standing they give another action and it is true. This test must come before the
    // next line, where the marker would be taken for a mask that nearly any fact meets.
    if (owned == kOwnedUntilFreed) return DecideTransit(kMachineSlot, state, facts).action != kDoFree;
    // An entry of 0 shares no bit with any facts, so it yields false without a case of its own.
    // For a real mask, one of its facts is enough.
    return owned == kOwnedAlways || (facts & owned) != 0;
}

// Builds the four tables in one pass through Printer. A caller can ask for the length first with a
// null text and size 0, then call again with a buffer one byte larger than the result.
int PrintTransitRules(char* text, int size) {
    Printer out = {text, size, 0};
    if (text && size > 0) text[0] = '\0';
    out.Add("| Fact | Holds when |\n|---|---|\n");
    for (const Named& fact : kFactNames)
        out.Add("| `%s` | %s |\n", fact.name, fact.meaning);
    out.Add("\n| Action | What is done |\n|---|---|\n");
    for (const Named& action : kActionNames)
        out.Add("| `%s` | %s |\n", action.name, action.meaning);
    out.Add("\n| # | Machine | From | When | To | Action |\n|---|---|---|---|---|---|\n");
    for (int i = 0; i < kRowCount; ++i) {
        const TransitRow& row = kRows[i];
        out.Add("| %d | %s | %s |", i + 1, kMachineNames[row.machine], StateName(row.machine, row.from));
        // Only a row with both masks empty is unconditional; one with just `unless` facts still
        // has conditions to list.
        if (row.when == 0 && row.unless == 0) out.Add(" always");
        // Shared by both calls below, so the comma carries over from the facts that must hold to
        // those that must not. The ninth row reads: unread, other-carrier, not carrier, not
        // own-record.
        int listed = 0;
        out.Facts(row.when, "", listed);
        out.Facts(row.unless, "not ", listed);
        out.Add(" | %s | `%s`%s |\n", StateName(row.machine, row.to), kActionNames[row.action].name,
                row.decideAgain ? ", then look again" : "");
    }
    out.Add("\n| State | The sender owns the person |\n|---|---|\n");
    for (int s = 0; s < kTransitStateCount; ++s) {
        out.Add("| %s |", kSlotStateNames[s]);
        // The markers are told apart before the value is read as a mask, as in SenderOwnsPerson;
        // otherwise they would print as a long list of facts.
        uint32_t owned = kOwnedWhile[s];
        if (owned == kOwnedAlways)
            out.Add(" always");
        else if (owned == kOwnedUntilFreed)
            out.Add(" until its rows say `free`");
        else if (owned == 0)
            out.Add(" never");
        else {
            out.Add(" while");
            bool first = true;
            for (int f = 0; f < (int)kTransitFactCount; ++f) {
                if (!(owned & (1u << f))) continue;
                // Joined with "or" because SenderOwnsPerson is satisfied by any one fact of the
                // mask.
                out.Add("%s `%s`", first ? "" : " or", kFactNames[f].name);
                first = false;
            }
        }
        out.Add(" |\n");
    }
    // A length equal to `size` is already cut, because the terminator needs a byte too: ten
    // characters fit only in a size of 11.
    if (text && size > 0 && out.length >= size) text[size - 1] = '\0';
    // A result of `size` or more tells the caller that the text was cut.
    return out.length;
}
