// Device discovery without a window: the table of scan answers when it is
// full, and the checks and request of the network-parameter write.
#include <gtest/gtest.h>

#include "discovery/network_params.h"
#include "link/reply_handler.h"
#include "loop_harness.h"

namespace vantrel::test {
namespace {

using discovery::BuildNetworkParamWrite;
using discovery::NetworkParamTexts;

// Feeds 201 answers, numbered 0 to 200, straight into the handler. The first 200 fill the table
// and the last finds it full. Both the table and the reported list lines are checked, so a record
// can't be dropped from one and still show in the other.
TEST(DeviceTable, AnswerBeyondTheTwoHundredthIsDroppedFromListAndTable) {
    LinkState state;
    scope::WaveBuffers waves;
    RecordingEvents events;
    discovery::ScanTable devices;
    ReplyHandler handler{state, waves, devices, events};
    // The pending read is set up once, before the loop, so all 201 answers are matched against the
    // same scan request.
    state.PendingRegister = reg::kDeviceRecord;
    state.PendingCount = reg::kDeviceRecordCount;
    for (int i = 0; i < discovery::kMaxDevices + 1; ++i) {
        const Bytes b = ScanRecord(static_cast<std::uint8_t>(i));
        // Fills the receive buffer and its length by hand, as if a datagram had just arrived,
        // because no transport takes part here.
        std::copy(b.begin(), b.end(), state.RxBuffer.begin());
        state.RxLength = static_cast<std::uint32_t>(b.size());
        handler.ProcessReceived();
    }
    EXPECT_EQ(handler.Devices().Count(), 200);
    // One list line per stored record, the n-th line for the n-th record.
    ASSERT_EQ(events.devices.size(), 200u);
    // Indexes start at 0, so the 200th stored record is reported as 199. Finding MAC 199 last, in
    // the list and in the table, also shows that answer 200 did not overwrite the final slot.
    EXPECT_EQ(events.devices.back().second, 199);
    EXPECT_EQ(events.devices.back().first.mac, MacOf(199));
    EXPECT_EQ(handler.Devices()[199].mac, MacOf(199));
}

// The texts are given by position: local IP, netmask, gateway, port, system IP, system port. All
// six pass the checks, so a case that edits one box fails because of that box alone.
NetworkParamTexts GoodTexts() {
    return {"192.168.1.20", "255.255.255.0", "192.168.1.1", "30010", "10.0.0.5", "8080"};
}

const frame::Mac kMac{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

// Single-box cases pin each limit from both sides: the local port runs from 100 to 65535, while
// the system port may be 0. The cases with two bad boxes pin the order of the checks, since only
// the first failure's message is returned.
TEST(NetworkParams, ChecksInOrderWithTheFirstFailingBoxsMessage) {
    struct Case {
        const char* name;
        void (*edit)(NetworkParamTexts&);
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {"valid", [](NetworkParamTexts&) {}, nullptr},
        {"port 99", [](NetworkParamTexts& t) { t.port = "99"; }, "本机端口号格式错误"},
        {"port 100", [](NetworkParamTexts& t) { t.port = "100"; }, nullptr},
        {"port 65535", [](NetworkParamTexts& t) { t.port = "65535"; }, nullptr},
        {"port 65536", [](NetworkParamTexts& t) { t.port = "65536"; }, "本机端口号格式错误"},
        {"port letters", [](NetworkParamTexts& t) { t.port = "30O10"; },
         "'30O10' is not a valid integer value"},
        {"sys port 0", [](NetworkParamTexts& t) { t.sysPort = "0"; }, nullptr},
        {"sys port 65536", [](NetworkParamTexts& t) { t.sysPort = "65536"; },
         "管理系统端口号格式错误"},
        {"sys port -1", [](NetworkParamTexts& t) { t.sysPort = "-1"; }, "管理系统端口号格式错误"},
        {"sys port empty", [](NetworkParamTexts& t) { t.sysPort = ""; },
         "'' is not a valid integer value"},
        {"mask two dots", [](NetworkParamTexts& t) { t.netmask = "255.255.255"; },
         "子网掩码格式错误"},
        {"mask five parts", [](NetworkParamTexts& t) { t.netmask = "255.255.255.0.7"; },
         "子网掩码格式错误"},
        {"ip part 300", [](NetworkParamTexts& t) { t.localIp = "192.168.1.300"; },
         "本机IP地址格式错误"},
        {"ip part -1", [](NetworkParamTexts& t) { t.localIp = "192.168.-1.2"; },
         "本机IP地址格式错误"},
        {"ip letters", [](NetworkParamTexts& t) { t.localIp = "192.168.one.2"; },
         "本机IP地址格式错误"},
        {"ip blank inside", [](NetworkParamTexts& t) { t.localIp = "192.168. 1.2"; },
         "本机IP地址格式错误"},
        {"ip blanks around", [](NetworkParamTexts& t) { t.localIp = " 192.168.1.2 "; }, nullptr},
        {"gateway empty part", [](NetworkParamTexts& t) { t.gateway = "192.168..1"; },
         "网关地址格式错误"},
        {"gateway 4 digits", [](NetworkParamTexts& t) { t.gateway = "192.168.1.0001"; },
         "网关地址格式错误"},
        {"sys ip five parts", [](NetworkParamTexts& t) { t.sysIp = "10.0.0.5.1"; },
         "管理系统IP地址格式错误"},
        {"bad ip before bad port",
         [](NetworkParamTexts& t) {
             // Three parts instead of four, and a port below 100: both boxes are bad, and the
             // address message must win.
             t.localIp = "192.168.1";
             t.port = "99";
         },
         "本机IP地址格式错误"},
        {"bad port before bad sys ip",
         [](NetworkParamTexts& t) {
             // 70000 is above 65535 and "x" is no address, so the port is shown to be checked
             // before the system IP.
             t.port = "70000";
             t.sysIp = "x";
         },
         "本机端口号格式错误"},
        {"bad mask before bad gateway",
         [](NetworkParamTexts& t) {
             t.netmask = "";
             t.gateway = "";
         },
         "子网掩码格式错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits its own copy, so no change carries over into the next one.
        NetworkParamTexts texts = GoodTexts();
        c.edit(texts);
        const auto result = BuildNetworkParamWrite(kMac, texts);
        if (c.error == nullptr) {
            EXPECT_TRUE(result.write.has_value());
            EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        } else {
            // A refused input must yield no request at all, not a partly filled one beside the
            // message.
            EXPECT_FALSE(result.write.has_value());
            EXPECT_EQ(result.error.toStdString(), c.error);
        }
    }
}

// The empty boxes would fail their own checks too, so getting the message about the missing
// selection proves that it is tested before them.
TEST(NetworkParams, NoSelectedLineIsCheckedFirst) {
    NetworkParamTexts texts;  // every box empty
    const auto result = BuildNetworkParamWrite(std::nullopt, texts);
    EXPECT_FALSE(result.write.has_value());
    EXPECT_EQ(result.error.toStdString(), "请选择一个终端");
}

TEST(NetworkParams, RequestIsTheMacPrefixedBroadcastWriteOfTenWords) {
    NetworkParamTexts texts{"192.168.1.20", "255.255.255.0", "192.168.1.254",
                            "100",          "10.0.0.5",      "0"};
    const auto result = BuildNetworkParamWrite(kMac, texts);
    ASSERT_TRUE(result.write.has_value());
    const auto& w = *result.write;
    // Each address takes two words, high part first: 192.168 is 0xC0A8 and 1.20 is 0x0114. The two
    // ports take one word each, at their lowest accepted values, 100 and 0.
    const std::array<std::uint16_t, 10> words{0xC0A8, 0x0114, 0xFFFF, 0xFF00, 0xC0A8,
                                              0x01FE, 100,    0x0A00, 0x0005, 0};
    EXPECT_EQ(w.words, words);
    EXPECT_EQ(w.mac, kMac);

    Bytes expected(kMac.begin(), kMac.end());
    // Function 0x10 at register 0xFF0B, then the count of ten words (0x000A) and of their 20 bytes
    // (0x14).
    Bytes modbus{0x01, 0x10, 0xFF, 0x0B, 0x00, 0x0A, 0x14};
    for (const std::uint16_t word : words) {
        // Registers travel high byte first, so 0xC0A8 is sent as C0 A8.
        modbus.push_back(static_cast<std::uint8_t>(word >> 8));
        modbus.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    modbus = WithCrc(modbus);  // the CRC leaves the MAC out
    expected.insert(expected.end(), modbus.begin(), modbus.end());
    EXPECT_EQ(Bytes(w.frame.begin(), w.frame.end()), expected);
}

}  // namespace
}  // namespace vantrel::test
