// The instrument's address text: literals, names left to a lookup, and the
// reasons for what is refused.
#include <gtest/gtest.h>

#include "loop_harness.h"
#include "transport/host_address.h"

namespace vantrel::test {
namespace {

// Without asking the resolver: literals, what is refused and why, and what
// is left to a lookup.
TEST(HostAddress, TextBecomesAnIpv4AddressOrAReason) {
    const struct {
        const char* text;
        const char* address;  // empty: refused
        bool lookup;          // left to the resolver
        const char* error;
    } cases[] = {
        {"127.0.0.7", "127.0.0.7", false, ""},
        {" 127.0.0.7 ", "127.0.0.7", false, ""},
        {"instrument-7.lab.example", "", true, "'instrument-7.lab.example' is not an IPv4 address"},
        {"instrument.example.", "", true, "'instrument.example.' is not an IPv4 address"},
        {"::1", "", false, "HOST must be an IPv4 address, not '::1'"},
        {"[::1]", "", false, "HOST must be an IPv4 address, not '[::1]'"},
        {"", "", false, "no host given"},
        {"127.0.0.7, 10.0.0.1", "", false,
         "'127.0.0.7, 10.0.0.1' is neither an IPv4 address nor a host name"},
        {"my host", "", false, "'my host' is neither an IPv4 address nor a host name"},
        {"a..b", "", false, "'a..b' is neither an IPv4 address nor a host name"},
        {"-a.example", "", false, "'-a.example' is neither an IPv4 address nor a host name"},
        {"测试", "", false, "'测试' is neither an IPv4 address nor a host name"},
    };
    for (const auto& c : cases) {
        bool lookup = !c.lookup;
        const HostAddress got = ParseHostLiteral(QString::fromUtf8(c.text), &lookup);
        EXPECT_EQ(got.Ok(), *c.address != '\0') << c.text;
        EXPECT_EQ(got.address, QHostAddress(QString::fromUtf8(c.address))) << c.text;
        EXPECT_EQ(lookup, c.lookup) << c.text;
        EXPECT_EQ(got.error, QString::fromUtf8(c.error)) << c.text;
    }
    // Labels of up to 63 characters.
    const QString label(63, QLatin1Char('a'));
    bool lookup = false;
    ParseHostLiteral(label + QStringLiteral(".example"), &lookup);
    EXPECT_TRUE(lookup);
    ParseHostLiteral(label + QStringLiteral("a.example"), &lookup);
    EXPECT_FALSE(lookup);
}

TEST(HostAddress, ALookupGivesItsFirstIpv4Address) {
    QHostInfo found;
    found.setAddresses({QHostAddress(QStringLiteral("::1")),
                        QHostAddress(QStringLiteral("10.0.0.9")),
                        QHostAddress(QStringLiteral("10.0.0.8"))});
    EXPECT_EQ(HostAddressFromLookup(QStringLiteral("unit"), found).address,
              QHostAddress(QStringLiteral("10.0.0.9")));
    // Only IPv6 addresses, or none: nothing to send to.
    QHostInfo v6only;
    v6only.setAddresses({QHostAddress(QStringLiteral("::1"))});
    EXPECT_EQ(HostAddressFromLookup(QStringLiteral(" six "), v6only).error,
              QStringLiteral("cannot find an IPv4 address for host 'six'"));
    QHostInfo failed;
    failed.setError(QHostInfo::HostNotFound);
    EXPECT_FALSE(HostAddressFromLookup(QStringLiteral("gone"), failed).Ok());
}

// The blocking form the command line uses, through the machine's resolver;
// a machine without a hosts file may not know "localhost" at all.
TEST(HostAddress, ResolveAsksTheResolverOnlyForNames) {
    EXPECT_EQ(ResolveHostAddress(QStringLiteral("127.0.0.3")).address,
              QHostAddress(QStringLiteral("127.0.0.3")));
    const QHostInfo local = QHostInfo::fromName(QStringLiteral("localhost"));
    if (!HostAddressFromLookup(QStringLiteral("localhost"), local).Ok()) {
        GTEST_SKIP() << "this machine does not resolve localhost";
    }
    EXPECT_TRUE(ResolveHostAddress(QStringLiteral("localhost")).Ok());
}

// A name in the address text reaches the link already resolved: frames go to
// that address and its replies are taken, with no lookup per send.
TEST(HostAddress, LinkSendsToTheResolvedAddressOfTheSnapshot) {
    LoopHarness h;
    h.Change([](LinkSettings& s) {
        s.ipAddress = QStringLiteral("instrument.example");
        s.resolvedAddress = QHostAddress(QStringLiteral("127.0.0.1"));
    });
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 7);
    ASSERT_TRUE(h.RunUntil([&] { return !h.events.tasks.empty(); }));
    ASSERT_EQ(h.udp.sent.size(), 1u);
    EXPECT_EQ(h.udp.sent[0].address, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(h.events.tasks,
              (std::vector<std::pair<std::int32_t, bool>>{{kTaskWriteSingle, true}}));
}

}  // namespace
}  // namespace vantrel::test
