// vantrel-sim with its serial cable pulled: the link and its path go away
// and come back.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>

#include "sim_process.h"
#include "support/frames.h"

namespace vantrel::sim::test {
namespace {

using vantrel::test::ReadRequest;

bool IsSymlink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The serial link goes away (its path and its pseudo-terminal: a client's
// descriptor hangs up) and comes back under the same path, on SIGUSR1 or once
// at a set time after the start; the network side answers all along.
TEST(SimUnplug, SerialLinkComesBackUnderTheSamePath) {
    TempDir dir;
    const std::vector<std::vector<std::string>> triggers = {
        {"--unplug-ms", "300"}, {"--unplug-ms", "300", "--unplug-after-ms", "1500"}};
    for (const auto& trigger : triggers) {
        SCOPED_TRACE(trigger.size());
        const std::string link = dir.Path("tty");
        std::vector<std::string> args = {"--serial-link", link};
        args.insert(args.end(), trigger.begin(), trigger.end());
        args.insert(args.begin(), {"--udp", "127.0.0.1:0"});
        auto sim = std::make_unique<SimProcess>(args);
        ASSERT_TRUE(sim->Ready());
        PtyPeer before(link);
        ASSERT_TRUE(before.IsOpen());
        EXPECT_EQ(before.Exchange(ReadRequest(0x0040, 18), 41).size(), 41U);
        EXPECT_FALSE(before.HungUp());

        if (trigger.size() == 2) {
            sim->Signal(SIGUSR1);
        }
        ASSERT_TRUE(sim->WaitForLine("serial unplugged"));
        EXPECT_FALSE(IsSymlink(link));
        EXPECT_TRUE(before.HungUp());
        UdpPeer udp;
        EXPECT_TRUE(udp.Exchange(ReadRequest(0x0008, 24), sim->UdpPort()));

        const auto back = sim->WaitForLine("serial plugged");
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, "serial plugged " + link);
        ASSERT_TRUE(IsSymlink(link));
        PtyPeer after(link);
        ASSERT_TRUE(after.IsOpen());
        EXPECT_EQ(after.Exchange(ReadRequest(0x0040, 18), 41).size(), 41U);
        EXPECT_EQ(sim->Stop(SIGTERM), 0);
        EXPECT_FALSE(IsSymlink(link));
    }
}

}  // namespace
}  // namespace vantrel::sim::test
