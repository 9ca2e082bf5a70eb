/*
 * Settles what the user typed as host in steps, leaving the resolver for last. ParseHostLiteral
 * handles whatever can be decided from the text alone and sets needsLookup only for a plausible
 * name. ResolveHostAddress then blocks on the resolver, while a caller that must not block starts
 * a HostLookup and passes its result to HostAddressFromLookup. Both routes end in a HostAddress
 * holding either an IPv4 address or an error text.
 */
#include "transport/host_address.h"

namespace vantrel {
namespace {

HostAddress Refused(const QString& why) {
    return HostAddress{QHostAddress(), why};
}

QString NotIpv4(const QString& text) {
    return QStringLiteral("HOST must be an IPv4 address, not '%1'").arg(text);
}

bool IsHostName(const QString& host) {
    constexpr qsizetype kMaxName = 253;
    constexpr qsizetype kMaxLabel = 63;
    // A fully qualified name may end in the root's dot.
    const QString name = host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host;
    if (name.size() > kMaxName) {
        return false;
    }
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > kMaxLabel || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-'))) {
            return false;
        }
        // Compared with ASCII ranges on purpose: QChar's own letter test would also accept
        // accented and other non-ASCII letters.
        for (const QChar c : label) {
            const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                            c == QLatin1Char('-');
            if (!ok) {
                return false;
            }
        }
    }
    return true;
}

// The id that lookupHost returns is the one abortHostLookup takes, so Start and Abort need no
// table of running lookups.
class SystemLookup final : public HostLookup {
  public:
    int Start(const QString& name, QObject* context, Done done) override {
        return QHostInfo::lookupHost(name, context, std::move(done));
    }
    void Abort(int id) override { QHostInfo::abortHostLookup(id); }
};

}  // namespace

HostAddress ParseHostLiteral(const QString& text, bool* needsLookup) {
    // Cleared first, so every early return below leaves it false.
    if (needsLookup != nullptr) {
        *needsLookup = false;
    }
    const QString host = text.trimmed();
    if (host.isEmpty()) {
        return Refused(QStringLiteral("no host given"));
    }
    // Colons or brackets only ever belong to an IPv6 address here; the
    // resolver must not be asked to make sense of them.
    if (host.contains(QLatin1Char(':')) || host.startsWith(QLatin1Char('['))) {
        return Refused(NotIpv4(host));
    }
    const QHostAddress literal(host);
    // A null address means the text is no literal, not that it is wrong; it may still be a name.
    if (!literal.isNull()) {
        if (literal.protocol() != QAbstractSocket::IPv4Protocol) {
            return Refused(NotIpv4(host));
        }
        return HostAddress{literal, {}};
    }
    if (!IsHostName(host)) {
        return Refused(QStringLiteral("'%1' is neither an IPv4 address nor a host name").arg(host));
    }
    if (needsLookup != nullptr) {
        *needsLookup = true;
    }
    // Refused even though a lookup may follow, so a caller that passes no needsLookup still gets a
    // usable error.
    return Refused(QStringLiteral("'%1' is not an IPv4 address").arg(host));
}

HostAddress HostAddressFromLookup(const QString& text, const QHostInfo& info) {
    const QString host = text.trimmed();
    if (info.error() == QHostInfo::NoError) {
        // Takes the first IPv4 address in the resolver's order and passes over IPv6 ones; a host
        // with only IPv6 addresses ends in the same error as a failed lookup.
        for (const QHostAddress& a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                return HostAddress{a, {}};
            }
        }
    }
    return Refused(QStringLiteral("cannot find an IPv4 address for host '%1'").arg(host));
}

HostAddress ResolveHostAddress(const QString& text) {
    bool needsLookup = false;
    HostAddress literal = ParseHostLiteral(text, &needsLookup);
    if (!needsLookup) {
        return literal;
    }
    // Trimmed again because ParseHostLiteral judged the trimmed text, and the resolver must be
    // asked about that same name.
    return HostAddressFromLookup(text, QHostInfo::fromName(text.trimmed()));
}

HostLookup& SystemHostLookup() {
    // Created on the first call and shared from then on; callers get a reference and must not
    // delete it.
    static SystemLookup lookup;
    return lookup;
}

}  // namespace vantrel
