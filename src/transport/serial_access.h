// What to tell a user whose account may not open the serial port: on Linux
// the device node belongs to a group (dialout on Debian), and the platform's
// "Permission denied" alone does not say that joining it is the cure.
#pragma once

#include <optional>

#include <QString>

namespace vantrel {

// What the system says about a device node the account could not open.
struct SerialAccessFacts {
    QString path;   // the device node as named; the rest is of what a link there points to
    QString group;  // the group owning it; empty when the id has no name
    unsigned groupId = 0;
    QString owner;      // the user owning it
    unsigned mode = 0;  // its permission bits
    QString user;       // this account; empty when it has no name
    // The account is a member of the group in the user database, and this
    // process already runs with it (not so until the user logs in again).
    bool accountInGroup = false;
    bool sessionInGroup = false;
};

// The facts about `path` when this process lacks read or write permission on
// it; nothing when it has both or the node cannot be looked at.
std::optional<SerialAccessFacts> LookUpSerialAccess(const QString& path);

// The text that replaces the platform's error text: what is wrong and what
// to do, with the commands to type.
QString SerialAccessMessage(const SerialAccessFacts& facts, const QString& platformText);

// The error text of an open that failed with a permission error: the
// platform's text with what to do, or the platform's text alone when the
// permissions are not the reason (another program holds the port's lock).
QString SerialOpenErrorText(const QString& path, const QString& platformText);

}  // namespace vantrel
