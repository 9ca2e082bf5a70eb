/*
 * Turns typed text into an IPv4 address in two stages: a parse that asks no resolver and, for text
 * that is no literal, a search through the resolver's answer. ResolveHostAddress chains the two
 * and blocks in between; a caller that must not block starts its own lookup once needsLookup comes
 * back true. Failure travels in the returned value, as a null address with a text for the user.
 */
#include "link/host_address.h"

namespace vantrel {
namespace {

HostAddress Refused(const QString& why) {
    return HostAddress{QHostAddress(), why};
}

QString NotIpv4(const QString& text) {
    return QStringLiteral("HOST must be an IPv4 address, not '%1'").arg(text);
}

}  // namespace

HostAddress ParseHostLiteral(const QString& text, bool* needsLookup) {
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
    if (!literal.isNull()) {
        if (literal.protocol() != QAbstractSocket::IPv4Protocol) {
            return Refused(NotIpv4(host));
        }
        return HostAddress{literal, {}};
    }
    if (needsLookup != nullptr) {
        *needsLookup = true;
    }
    // Carries an error text although a lookup may still succeed, so test needsLookup before
    // showing it, as ResolveHostAddress does.
    return Refused(QStringLiteral("'%1' is not an IPv4 address").arg(host));
}

HostAddress HostAddressFromLookup(const QString& text, const QHostInfo& info) {
    const QString host = text.trimmed();
    if (info.error() == QHostInfo::NoError) {
        // IPv6 entries are passed over, so a host that lists one ahead of its IPv4 address still
        // resolves.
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
    return HostAddressFromLookup(text, QHostInfo::fromName(text.trimmed()));
}

}  // namespace vantrel
