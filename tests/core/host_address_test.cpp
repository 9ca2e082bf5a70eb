// The instrument's address text: literals, names looked up by the system
// resolver (loopback names only), and the reasons for what is refused.
#include <gtest/gtest.h>

#include "fakes.h"
#include "link/host_address.h"

namespace vantrel::test {
namespace {

TEST(HostAddress, TextBecomesAnIpv4AddressOrAReason) {
    const struct {
        const char* text;
        const char* address;  // empty: refused
        const char* error;
    } cases[] = {
        {"127.0.0.7", "127.0.0.7", ""},
        {" 127.0.0.7 ", "127.0.0.7", ""},
        {"localhost", "127.0.0.1", ""},
        {"name.invalid", "", "cannot find an IPv4 address for host 'name.invalid'"},
        {"::1", "", "HOST must be an IPv4 address, not '::1'"},
        {"[::1]", "", "HOST must be an IPv4 address, not '[::1]'"},
        {"", "", "no host given"},
    };
    for (const auto& c : cases) {
        const HostAddress got = ResolveHostAddress(QString::fromUtf8(c.text));
        EXPECT_EQ(got.Ok(), *c.address != '\0') << c.text;
        EXPECT_EQ(got.address, QHostAddress(QString::fromUtf8(c.address))) << c.text;
        EXPECT_EQ(got.error, QString::fromUtf8(c.error)) << c.text;
    }
}

TEST(HostAddress, OnlyANameNeedsALookup) {
    bool lookup = true;
    EXPECT_TRUE(ParseHostLiteral(QStringLiteral("10.0.0.1"), &lookup).Ok());
    EXPECT_FALSE(lookup);
    EXPECT_FALSE(ParseHostLiteral(QStringLiteral("::1"), &lookup).Ok());
    EXPECT_FALSE(lookup);
    EXPECT_FALSE(ParseHostLiteral(QStringLiteral("localhost"), &lookup).Ok());
    EXPECT_TRUE(lookup);
    // A lookup that found only IPv6 addresses gives no address to send to.
    QHostInfo v6only;
    v6only.setAddresses({QHostAddress(QStringLiteral("::1"))});
    EXPECT_FALSE(HostAddressFromLookup(QStringLiteral("six"), v6only).Ok());
}

// A name in the address text reaches the link already resolved: frames go to
// that address and its replies are taken, with no lookup per send.
TEST(HostAddress, LinkSendsToTheResolvedAddressOfTheSnapshot) {
    LoopHarness h;
    h.Change([](LinkSettings& s) {
        s.ipAddress = QStringLiteral("localhost");
        s.resolvedAddress = ResolveHostAddress(s.ipAddress).address;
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
