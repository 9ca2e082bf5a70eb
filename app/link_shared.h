// The link state the windows share with the communication thread. It exists
// before any window, as the main window's start-up already queues writes,
// and lives until the last one is gone.
#pragma once

#include "link/capture_hand_over.h"
#include "link/host_address.h"
#include "link/link_inbox.h"
#include "upgrade/upgrade_extension.h"

struct TLinkShared {
    vantrel::LinkInbox inbox;
    vantrel::CaptureHandOver capture;
    // The firmware upgrade's steps, run by the communication thread.
    vantrel::upgrade::UpgradeExtension upgrade;
    // Where the system page looks the instrument's host name up; a window
    // test puts in a resolver of its own.
    vantrel::HostLookup* hostLookup = &vantrel::SystemHostLookup();
};
