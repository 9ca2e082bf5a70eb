// The link state the windows share with the communication thread. It exists
// before any window, as the main window's start-up already queues writes,
// and lives until the last one is gone.
#pragma once

#include "sequencer/capture_hand_over.h"
#include "sequencer/link_inbox.h"
#include "transport/host_address.h"
#include "upgrade/upgrade_extension.h"

struct LinkShared {
    vantrel::LinkInbox inbox;
    vantrel::CaptureHandOver capture;
    // The firmware upgrade's steps, run by the communication thread.
    vantrel::upgrade::UpgradeExtension upgrade;
    // Where the system page looks the instrument's host name up; a window
    // test puts in a resolver of its own.
    vantrel::HostLookup* hostLookup = &vantrel::SystemHostLookup();
};
