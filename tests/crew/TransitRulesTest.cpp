// The rules of a transfer in flight, driven row by row without a world, and
// the table of docs/architecture.md, which must be the code's.
#include "crew/TransitRules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Indexed by machine value, so the order must be slot, file, carrier; the last two share the watch
// states. An entry that is too small would leave states out of the exhaustive walk below, and one
// that is too large would ask for states that do not exist.
const int kStates[kMachineCount] = {kTransitStateCount, kWatchStateCount, kWatchStateCount};

// The facts each machine looks at.
uint32_t FactsOf(int machine) {
    // A new slot fact must be added here as well as to the table, or the row that uses it fails
    // EveryRowIsReachable. Each one doubles the exhaustive walk: twenty facts at one bit each make
    // 1,048,576 subsets for every state.
    const uint32_t slot = kSeesCarrier | kSeesCarrierKnown | kSeesOwnRecord | kSeesAnyRecord | kSeesAddressee |
                          kSeesBoundsPassed | kSeesOwnLink | kSeesSeat | kSeesSenderGone | kSeesUnread |
                          kSeesOtherCarrier | kSeesTimePassed | kSeesRefused | kSeesNotYetScanned | kSeesNotPosted |
                          kSeesReceipts | kSeesReceipted | kSeesSeatsDropped | kSeesFileKept | kSeesBetweenSteps;
    // Seven facts, 128 subsets. None of them is shared with the slot machine, so a file row that
    // asks about a seat or an addressee is reported as looking at another's facts.
    const uint32_t file =
        kSeesFile | kSeesSameFile | kSeesTimeBack | kSeesStepped | kSeesUnmarked | kSeesCarrierFits | kSeesNoCarrier;
    // Four of these eight facts also belong to the slot machine: between steps, addressee, refused
    // and receipts. The sets may overlap, because a row is checked only against the set of its own
    // machine.
    const uint32_t carrier = kSeesWatched | kSeesOtherWatched | kSeesWatchPassed | kSeesBetweenSteps |
                             kSeesPeersHandOver | kSeesAddressee | kSeesRefused | kSeesReceipts;
    // Whatever is neither slot nor file gets the carrier's facts, so a further machine needs its
    // own branch here.
    return machine == kMachineSlot ? slot : machine == kMachineFile ? file : carrier;
}

// Every row is the first to match what it asks for: none is hidden behind an earlier one.
TEST(TransitRules, EveryRowIsReachable) {
    int count = 0;
    const TransitRow* rows = TransitRows(count);
    // With an empty table the loop would check nothing and the test would pass.
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        const TransitRow& row = rows[i];
        // A row matches when all of its "when" bits are seen and none of its "unless" bits are, so
        // a bit in both makes a row that can never match. Messages count rows from 1, the index
        // from 0.
        EXPECT_EQ(row.when & row.unless, 0u) << "row " << i + 1 << " asks for a fact and its absence";
        // The exhaustive walk combines only the facts in FactsOf, so a row that depends on a bit
        // outside them would never be tried with that bit both set and clear.
        EXPECT_EQ((row.when | row.unless) & ~FactsOf(row.machine), 0u)
            << "row " << i + 1 << " looks at another's facts";
        // The row is asked with the fewest facts that satisfy it. If an earlier row already
        // matches those, its smaller index comes back: row 5 hidden by row 2 gives 1 instead of 4.
        // A row that is reached only when further facts are added fails here too.
        EXPECT_EQ(DecideTransit((TransitMachine)row.machine, row.from, row.when).row, i) << "row " << i + 1;
    }
}

// Whatever a machine sees, in every state it can be in, one row decides,
// and a row that says "look again" never comes back to where it started.
TEST(TransitRules, EveryStateAndSightHasARowAndLookingAgainEnds) {
    for (int machine = 0; machine < kMachineCount; ++machine) {
        const uint32_t all = FactsOf(machine);
        // The slot machine is walked from state 1, so its state 0 needs no row; the watch machines
        // must have rows for state 0 as well.
        for (int from = machine == kMachineSlot ? 1 : 0; from < kStates[machine]; ++from) {
            // Subtracting 1 and masking steps down through the subsets, each met once. With all =
            // 1010 in binary the values are 1010, 1000, 0010 and 0000. The loop has no condition
            // of its own, because the empty set must be tested too before it ends.
            for (uint32_t facts = all;; facts = (facts - 1) & all) { // every subset of the machine's facts
                TransitDecision decision = DecideTransit((TransitMachine)machine, from, facts);
                // A negative row means that nothing in the table matched. The check does not stop
                // the test, so one run lists every gap.
                EXPECT_GE(decision.row, 0) << "machine " << machine << " state " << from << " facts " << facts;
                int state = from, looks = 0;
                // The facts stay fixed while only the state moves on, so a chain that visits more
                // states than exist must have returned to one and would go round for ever. The
                // limit turns that into a failure instead of a hang. All three machines use the
                // slot machine's state count as the limit.
                while (decision.decideAgain && ++looks < kTransitStateCount) {
                    state = decision.to;
                    decision = DecideTransit((TransitMachine)machine, state, facts);
                }
                // Still true only if the limit cut the chain short.
                EXPECT_FALSE(decision.decideAgain) << "state " << from << " facts " << facts << " loops";
                // Without this break, 0 - 1 would wrap to all ones, the mask would give the full
                // set again, and the walk would never end.
                if (facts == 0) break;
            }
        }
    }
}

// One expected decision. It names no row number, so rows can be moved or split without touching
// the cases as long as the outcome stays the same.
struct Case {
    const char* what;
    int machine, from;
    // Complete, not partial: a fact that is not listed here counts as not seen.
    uint32_t facts;
    int to, action;
};

// The transitions that decide where a person ends, one case each.
TEST(TransitRules, TransitionsThatDecideWhereAPersonEnds) {
    // The undisturbed wait: the carrier stands, the file holds its own record and the addressee is
    // there. Cases add a fact with | or take one away with & ~, so each shows what that single
    // change does.
    const uint32_t waiting = kSeesCarrier | kSeesOwnRecord | kSeesAnyRecord | kSeesAddressee;
    // Read neighbours as pairs in which one fact turns the outcome. With the carrier gone,
    // kSeesAnyRecord alone frees the slot; adding kSeesReceipts sends the person back, and adding
    // kSeesReceipted as well frees it again. A refusal alone keeps waiting, but with
    // kSeesTimePassed or kSeesBetweenSteps it returns the person. When a row changes, check both
    // sides of its pair.
    const Case cases[] = {
        {"carrier gone, file no longer holds it: taken in", kMachineSlot, kTransitWaiting, kSeesAnyRecord, kTransitNone,
         kDoFree},
        {"carrier gone, file still holds it: removed by hand", kMachineSlot, kTransitWaiting,
         kSeesOwnRecord | kSeesAnyRecord, kTransitReturning, kDoRemoveFile},
        {"carrier waits for a ship that is there", kMachineSlot, kTransitWaiting, waiting, kTransitWaiting,
         kDoPostAgain},
        {"the addressee had its time", kMachineSlot, kTransitWaiting, waiting | kSeesBoundsPassed, kTransitReturning,
         kDoDeleteCarrier},
        {"the addressee is gone", kMachineSlot, kTransitWaiting, waiting & ~kSeesAddressee, kTransitReturning,
         kDoDeleteCarrier},
        {"back with a seat", kMachineSlot, kTransitReturning, kSeesOwnLink | kSeesSeat, kTransitNone, kDoToRoster},
        {"back without a seat", kMachineSlot, kTransitReturning, kSeesOwnLink, kTransitNone, kDoOnFoot},
        {"back to a ship refused a link", kMachineSlot, kTransitReturning, kSeesSeat, kTransitNone, kDoToHeldLine},
        {"loaded, its carrier there", kMachineSlot, kTransitLoaded, kSeesCarrier | kSeesCarrierKnown, kTransitWaiting,
         kDoNothing},
        {"loaded, its carrier taken in before the first step", kMachineSlot, kTransitLoaded, kSeesCarrierKnown,
         kTransitNone, kDoFree},
        {"loaded beside another's hand-over, its carrier taken with that", kMachineSlot, kTransitLoaded,
         kSeesCarrierKnown | kSeesUnread | kSeesNotPosted, kTransitReturning, kDoRemoveFile},
        {"loaded, carrier gone before its addressee's first scan of the loaded world: removed by other code",
         kMachineSlot, kTransitLoaded, kSeesCarrierKnown | kSeesUnread | kSeesNotYetScanned | kSeesAnyRecord,
         kTransitReturning, kDoRemoveFile},
        {"loaded, carrier gone at the first step, the addressee scanned first: taken in", kMachineSlot, kTransitLoaded,
         kSeesCarrierKnown | kSeesUnread, kTransitNone, kDoFree},
        {"loaded, carrier gone and the file holds anybody", kMachineSlot, kTransitLoaded,
         kSeesCarrierKnown | kSeesAnyRecord, kTransitReturning, kDoRemoveFile},
        {"loaded, no carrier came back with the load", kMachineSlot, kTransitLoaded, 0, kTransitReturning,
         kDoRemoveFile},
        {"a kept copy while its carrier stands", kMachineSlot, kTransitLoadedKept, kSeesCarrier, kTransitLoadedKept,
         kDoPostAgain},
        {"a kept copy once its carrier is gone", kMachineSlot, kTransitLoadedKept, 0, kTransitNone, kDoFree},
        {"removed sender, carrier waits", kMachineSlot, kTransitWaiting, waiting | kSeesSenderGone, kTransitNone,
         kDoOutOfCarrier},
        {"removed sender, carrier removed by hand", kMachineSlot, kTransitWaiting, kSeesOwnRecord | kSeesSenderGone,
         kTransitNone, kDoLeaveBeside},
        {"removed sender, already taken in", kMachineSlot, kTransitWaiting, kSeesSenderGone, kTransitNone, kDoFree},
        {"removed sender keeps an older save's copy", kMachineSlot, kTransitLoadedKept, kSeesCarrier | kSeesSenderGone,
         kTransitLoadedKept, kDoNothing},
        {"a file first met", kMachineFile, kWatchIdle, kSeesFile | kSeesStepped, kWatchMet, kDoMeetFile},
        {"the same file before the host stepped", kMachineFile, kWatchMet, kSeesFile | kSeesSameFile, kWatchMet,
         kDoFileInUse},
        {"the same file once the host stepped", kMachineFile, kWatchMet, kSeesFile | kSeesSameFile | kSeesStepped,
         kWatchMet, kDoFileStale},
        {"another record written since", kMachineFile, kWatchMet, kSeesFile | kSeesStepped, kWatchMet, kDoMeetFile},
        {"the same file after a load went back in time", kMachineFile, kWatchMet,
         kSeesFile | kSeesSameFile | kSeesTimeBack, kWatchMet, kDoMeetFile},
        {"no file", kMachineFile, kWatchMet, kSeesSameFile | kSeesStepped, kWatchIdle, kDoFileFree},
        {"another author's leftover file: stale at once", kMachineFile, kWatchIdle, kSeesFile | kSeesUnmarked,
         kWatchIdle, kDoFileStale},
        {"a hand-over met as the run begins with no carrier anywhere: an earlier run's", kMachineFile, kWatchIdle,
         kSeesFile | kSeesNoCarrier, kWatchMet, kDoMeetBefore},
        {"a file its carrier fits is that carrier's, not met", kMachineFile, kWatchMet,
         kSeesFile | kSeesSameFile | kSeesStepped | kSeesCarrierFits, kWatchIdle, kDoFileFree},
        {"carrier stands, file replaced by another's hand-over: it can never be delivered", kMachineSlot,
         kTransitWaiting, kSeesCarrier | kSeesAnyRecord | kSeesAddressee, kTransitReturning, kDoDeleteCarrier},
        {"the addressee filled up or closed, a second has passed: back at once, whatever the steps", kMachineSlot,
         kTransitWaiting, waiting | kSeesTimePassed | kSeesRefused, kTransitReturning, kDoDeleteCarrier},
        {"the addressee refuses, seen between steps: no scan took the carrier, back at once", kMachineSlot,
         kTransitWaiting, waiting | kSeesRefused | kSeesBetweenSteps, kTransitReturning, kDoDeleteCarrier},
        {"the addressee refuses at a step, not yet a second: it may have scanned, wait", kMachineSlot, kTransitWaiting,
         waiting | kSeesRefused, kTransitWaiting, kDoPostAgain},
        {"crossing: replaced before any step, carrier taken with the other record", kMachineSlot, kTransitWaiting,
         kSeesUnread | kSeesOtherCarrier, kTransitReturning, kDoRemoveFile},
        {"taken in, a later carrier stands", kMachineSlot, kTransitWaiting, kSeesOtherCarrier, kTransitNone, kDoFree},
        {"gone before its addressee could scan: removed by other code, not taken in", kMachineSlot, kTransitWaiting,
         kSeesUnread | kSeesNotYetScanned, kTransitReturning, kDoRemoveFile},
        {"gone at the first look, the addressee scanned first: taken in", kMachineSlot, kTransitWaiting, kSeesUnread,
         kTransitNone, kDoFree},
        {"gone, file replaced, and the addressee's receipts do not name it: removed", kMachineSlot, kTransitWaiting,
         kSeesAnyRecord | kSeesReceipts, kTransitReturning, kDoRemoveFile},
        {"gone, file replaced, the addressee's receipts name it: taken in", kMachineSlot, kTransitWaiting,
         kSeesAnyRecord | kSeesReceipts | kSeesReceipted, kTransitNone, kDoFree},
        {"a first stranded carrier", kMachineCarrier, kWatchIdle, 0, kWatchMet, kDoWatchCarrier},
        {"another carrier while one is watched", kMachineCarrier, kWatchMet, kSeesOtherWatched, kWatchMet, kDoNothing},
        {"the watched one is gone: watch this one", kMachineCarrier, kWatchMet, 0, kWatchMet, kDoWatchCarrier},
        {"watched, not yet long enough", kMachineCarrier, kWatchMet, kSeesWatched, kWatchMet, kDoNothing},
        {"watched long enough", kMachineCarrier, kWatchMet, kSeesWatched | kSeesWatchPassed, kWatchIdle,
         kDoResolveCarrier},
        {"another author's carrier, its addressee closed or full, seen between steps: at once", kMachineCarrier,
         kWatchIdle, kSeesBetweenSteps | kSeesPeersHandOver | kSeesAddressee | kSeesRefused, kWatchIdle,
         kDoResolveCarrier},
        {"another author's carrier, its addressee gone, seen between steps: at once", kMachineCarrier, kWatchMet,
         kSeesBetweenSteps | kSeesPeersHandOver | kSeesWatched, kWatchIdle, kDoResolveCarrier},
        {"a carrier whose hand-over the file does not hold for it alone, between steps: left to the watch",
         kMachineCarrier, kWatchIdle, kSeesBetweenSteps | kSeesAddressee | kSeesRefused, kWatchIdle, kDoNothing},
        {"another author's carrier its open addressee may still take in, between steps: left to the watch",
         kMachineCarrier, kWatchMet, kSeesBetweenSteps | kSeesPeersHandOver | kSeesAddressee | kSeesWatched, kWatchMet,
         kDoNothing},
        {"a carrier for a full ship of this project, between steps: it waits for a seat, up to the watch",
         kMachineCarrier, kWatchIdle,
         kSeesBetweenSteps | kSeesPeersHandOver | kSeesAddressee | kSeesRefused | kSeesReceipts, kWatchIdle,
         kDoNothing},
        {"the scan's watch does not resolve at once: its bounds hold", kMachineCarrier, kWatchMet,
         kSeesWatched | kSeesPeersHandOver | kSeesRefused, kWatchMet, kDoNothing},
    };
    for (const Case& c : cases) {
        // Only the first decision is taken and decideAgain is not followed, so "to" is the next
        // state and not always the final one. A refused carrier is expected in kTransitReturning
        // with kDoDeleteCarrier; where its person then goes is covered by the "back" cases.
        TransitDecision decision = DecideTransit((TransitMachine)c.machine, c.from, c.facts);
        EXPECT_EQ(decision.to, c.to) << c.what;
        EXPECT_EQ(decision.action, c.action) << c.what;
    }
}

// These answers must agree with the slot cases above. A person counted here and also aboard the
// addressee would exist twice, and one counted in neither place would be lost.
TEST(TransitRules, TheSenderOwnsThePersonUntilTheAddresseeTookThemIn) {
    // All bits set: an empty slot owns nobody, whatever is seen.
    EXPECT_FALSE(SenderOwnsPerson(kTransitNone, ~0u));
    EXPECT_TRUE(SenderOwnsPerson(kTransitWaiting, kSeesCarrier));
    // The same facts lead to kTransitReturning in the table, while a record that is not its own,
    // on the next line, leads to kTransitNone.
    EXPECT_TRUE(SenderOwnsPerson(kTransitWaiting, kSeesOwnRecord)) << "carrier removed, not taken in";
    EXPECT_FALSE(SenderOwnsPerson(kTransitWaiting, kSeesAnyRecord)) << "taken in";
    EXPECT_TRUE(SenderOwnsPerson(kTransitWaiting, kSeesUnread | kSeesOtherCarrier)) << "taken with another's record";
    EXPECT_TRUE(SenderOwnsPerson(kTransitReturning, 0));
    // No facts at all still means owned, as a loaded slot whose carrier did not come back returns
    // its person.
    EXPECT_TRUE(SenderOwnsPerson(kTransitLoaded, 0));
    EXPECT_TRUE(SenderOwnsPerson(kTransitLoadedKept, kSeesCarrier));
    // For a kept copy only the standing carrier counts. Its own record in the file, which is
    // enough in kTransitWaiting, is not enough here.
    EXPECT_FALSE(SenderOwnsPerson(kTransitLoadedKept, kSeesOwnRecord));
}

// The document's table lies between two marker lines and is the code's, as printed.
TEST(TransitRules, TheArchitectureDocumentHoldsTheCodesTable) {
    // The first call only measures. The length it returns leaves out the closing zero, hence the +
    // 1: a text of 500 characters needs a buffer of 501.
    std::vector<char> text(PrintTransitRules(nullptr, 0) + 1);
    PrintTransitRules(text.data(), (int)text.size());
    const std::string printed(text.data());

    std::ifstream file(CREW_ARCHITECTURE_DOC);
    ASSERT_TRUE(file) << CREW_ARCHITECTURE_DOC;
    std::stringstream read;
    read << file.rdbuf();
    const std::string doc = read.str();
    // The newline is part of this marker, so the table starts on the line below it. The end marker
    // has none, so the newline before it belongs to the compared text.
    const std::string begin = "<!-- transit rules: printed by PrintTransitRules -->\n";
    const std::string end = "<!-- end of transit rules -->";
    size_t from = doc.find(begin), to = doc.find(end);
    // Stops here if a marker is missing, since the positions below would be meaningless. The
    // message carries the whole table, ready to be put into the document.
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos)
        << "docs/architecture.md should hold, between " << begin << " and " << end << ":\n"
        << printed;
    from += begin.size();
    // Compared character for character, so an extra blank line or trailing space fails as well.
    // After any change to a row, the document has to be updated with the text printed here.
    EXPECT_EQ(doc.substr(from, to - from), printed) << "docs/architecture.md should read:\n" << printed;
}

} // namespace
