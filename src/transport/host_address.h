// The instrument's address as the user types it: a dotted IPv4 address or a
// host name. Both the program and the command line turn the text into an
// address here, once when the text changes; the link then sends to that
// address without looking anything up.
#pragma once

#include <functional>

#include <QHostAddress>
#include <QHostInfo>
#include <QString>

class QObject;

namespace vantrel {

struct HostAddress {
    QHostAddress address;  // IPv4; null when the text could not be used
    QString error;         // why not, for the user; empty on success

    bool Ok() const { return !address.isNull(); }
};

// An IPv4 literal at once; an IPv6 literal is refused, and so is a text that
// cannot be a host name (letters, digits and hyphens in dot-separated labels
// of at most 63 characters, 253 in all), which the resolver is never asked
// about; a host name needs a lookup (`needsLookup` set).
HostAddress ParseHostLiteral(const QString& text, bool* needsLookup = nullptr);

// The first IPv4 address of a finished lookup of `text` (QHostInfo::lookupHost
// or fromName), or the reason there is none.
HostAddress HostAddressFromLookup(const QString& text, const QHostInfo& info);

// Literal or host name; blocks while the system resolver looks a name up, so
// a window resolves with QHostInfo::lookupHost and HostAddressFromLookup.
HostAddress ResolveHostAddress(const QString& text);

// Looks host names up without blocking. The window asks through this
// interface, so that its tests answer for themselves instead of depending on
// how soon, or whether, the machine's resolver answers.
class HostLookup {
  public:
    using Done = std::function<void(const QHostInfo&)>;
    virtual ~HostLookup() = default;
    // Starts a lookup of `name` and returns its id. `done` runs on the
    // thread of `context`, unless the lookup is aborted or `context` is
    // destroyed first.
    virtual int Start(const QString& name, QObject* context, Done done) = 0;
    virtual void Abort(int id) = 0;
};

// The system resolver (QHostInfo::lookupHost).
HostLookup& SystemHostLookup();

}  // namespace vantrel
