#pragma once

// Event codes of SocketHandler::sigEnterOrSync: what the window is told about
// entering, synchronising, requests of other users and the state of the link.
// The signal carries them as int; these are their names.
namespace LinkEvents {

enum Code : int {
    EnterFailed = 0,
    Entered = 1,               // synchronisation starts
    SyncComplete = 2,
    FirstStudentEntered = 3,   // the type-"A" student
    OnlineStateAsListener = 6, // online state received while the own type is "B"
    PageTurnRequest = 8,
    LeaveRequest = 10,
    EnterRequest = 11,
    PageNotDeletable = 12,
    OnlineState = 14,
    NoPages = 18,              // a local command met a document without pages
    FinishRequest = 50,
    AppHidden = 52,
    SupplierChanged = 61,
    LeaveGranted = 63,
    LeaveRefused = 64,
    EntryGranted = 66,
    EntryRefused = 67,
    DeviceStateChanged = 68,
    PageRightGranted = 70,
    PageRightRefused = 71,
    PageRightWithdrawn = 72,
    KickedOut = 88,

    // The link itself, so the window can always say where it stands.
    LinkConnecting = 90,       // a connection attempt is under way
    LinkLost = 91,             // the link dropped; reconnecting
    LinkRetryingSlowly = 92,   // every address failed; the list is tried again at a slow pace
    LinkUp = 93,               // a link is up; entering the room
};

} // namespace LinkEvents
