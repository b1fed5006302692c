// The crew library's result codes: of Init, of sending a person out, and of
// the intake after a step.
#pragma once

// Init refuses with this when every link record belongs to a live vessel.
constexpr int kInitNoFreeLink = -2;

// Results of EvaOrTransfer / EjectMember.
enum EvaResult {
    kEvaDone = 1,
    kTransferDone = 2,
    kEvaNobodyAboard = 0,
    kEvaAirlockClosed = -1,
    kEvaDockedAirlockClosed = -2,
    kEvaDockedShipFull = -3,
    kEvaNoSuchMember = -4,
    kEvaDockedNoKovi = -5,
    kEvaNotReady = -6,        // crew manager not ready or spawn failed
    kEvaTransferPending = -7, // a transfer is still on its way: a carrier of any ship waits
    kEvaCarrierNameTooLong = -8,
    kEvaCarrierNameInUse = -9,    // a vessel of the carrier's name exists already
    kEvaNoLinkRecord = -10,       // not ready: every link record belongs to a live vessel
    kEvaDockedNoLinkRecord = -12, // the docked ship was refused a link record: all of its module's in use
    kEvaFolderNotWritable = -13,  // the exchange file cannot be written (config folder full or read-only)
};

// The free-seat figure a ship refused a link record publishes: a negative
// figure, so peers take it as a ship outside the scheme.
constexpr int kNoLinkRecordSeats = -10;

// Results of ProcessIntake.
enum IntakeResult {
    kIntakeNothing = 0,
    kIntakeEntered = 1,
    kIntakeTransferred = 2,
    kIntakeTransferReturned = 3,     // a person sent out came back aboard: the addressee did not take them
    kIntakeTransferOnFoot = 4,       // the same, but with no seat left here: on foot beside the ship
    kIntakeStrandedOnFoot = 5,       // a stranded carrier's person now stands on foot beside the ship
    kIntakeCarrierRemoved = 6,       // a stranded carrier that held nobody known was removed
    kIntakeStrandedWhereItStood = 7, // a carrier stranded at another ship: its person on foot where it stood
    kIntakeStrandedAboard = 8,       // a stranded carrier's person who could not step out on foot: now aboard
    kIntakeNotReady = -1,
};
