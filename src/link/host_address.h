// The instrument's address as the user types it: a dotted IPv4 address or a
// host name. Both the program and the command line turn the text into an
// address here, once when the text changes; the link then sends to that
// address without looking anything up.
#pragma once

#include <QHostAddress>
#include <QHostInfo>
#include <QString>

namespace vantrel {

struct HostAddress {
    QHostAddress address;  // IPv4; null when the text could not be used
    QString error;         // why not, for the user; empty on success

    bool Ok() const { return !address.isNull(); }
};

// An IPv4 literal at once; an IPv6 literal is refused; anything else is not
// a literal and needs a lookup (`needsLookup` set, no error).
HostAddress ParseHostLiteral(const QString& text, bool* needsLookup = nullptr);

// The first IPv4 address of a finished lookup of `text` (QHostInfo::lookupHost
// or fromName), or the reason there is none.
HostAddress HostAddressFromLookup(const QString& text, const QHostInfo& info);

// Literal or host name; blocks while the system resolver looks a name up, so
// a window resolves with QHostInfo::lookupHost and HostAddressFromLookup.
HostAddress ResolveHostAddress(const QString& text);

}  // namespace vantrel
