// libFuzzer target for the network-address parser and the network-parameter
// write built from six typed boxes. An address is taken only when it is
// four decimal parts of 0..255 and reads back as typed; a write is built
// only when every box was taken, and then carries exactly what was typed in
// a frame with a valid CRC; otherwise there is a message and no write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QRegularExpression>
#include <QString>

#include "discovery/network_params.h"
#include "frame/modbus_frame.h"
#include "fuzz_input.h"

namespace {

using namespace vantrel;

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

QString Text(fuzz::Input& in) {
    std::size_t n = in.Byte() % 32;
    const std::uint8_t* raw = in.Take(n);
    return QString::fromUtf8(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(n));
}

// The parser's verdict, checked against an independent reading of the text.
std::optional<std::array<std::uint8_t, 4>> CheckedAddress(const QString& text) {
    static const QRegularExpression kDotted(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})")));
    const QRegularExpressionMatch m = kDotted.match(text.trimmed());
    bool valid = m.hasMatch();
    for (int i = 1; valid && i <= 4; ++i) {
        valid = m.captured(i).toInt() <= 255;
    }
    const auto bytes = discovery::ParseAddress(text);
    Check(valid == bytes.has_value());
    if (bytes) {
        for (int i = 0; i < 4; ++i) {
            Check(m.captured(i + 1).toInt() == (*bytes)[static_cast<std::size_t>(i)]);
        }
        const QString back = QStringLiteral("%1.%2.%3.%4")
                                 .arg((*bytes)[0])
                                 .arg((*bytes)[1])
                                 .arg((*bytes)[2])
                                 .arg((*bytes)[3]);
        Check(discovery::ParseAddress(back) == bytes);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const bool selected = (in.Byte() & 0x01) != 0;
    discovery::NetworkParamTexts t;
    t.localIp = Text(in);
    t.netmask = Text(in);
    t.gateway = Text(in);
    t.port = Text(in);
    t.sysIp = Text(in);
    t.sysPort = Text(in);

    const auto ip = CheckedAddress(t.localIp);
    const auto mask = CheckedAddress(t.netmask);
    const auto gateway = CheckedAddress(t.gateway);
    const auto sysIp = CheckedAddress(t.sysIp);
    // A port box holds a sign and decimal digits, nothing else (a zero byte
    // that a C conversion would stop at included).
    const auto readPort = [](const QString& text, bool* ok) {
        static const QRegularExpression kInteger(
            QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
        const QString trimmed = text.trimmed();
        *ok = false;
        return kInteger.match(trimmed).hasMatch() ? trimmed.toInt(ok, 10) : 0;
    };
    bool portOk = false;
    const int port = readPort(t.port, &portOk);
    bool sysPortOk = false;
    const int sysPort = readPort(t.sysPort, &sysPortOk);

    constexpr frame::Mac kMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    const discovery::NetworkParamResult r = discovery::BuildNetworkParamWrite(
        selected ? std::optional<frame::Mac>(kMac) : std::nullopt, t);
    const bool takeable = selected && ip && mask && gateway && sysIp && portOk && port >= 100 &&
                          port <= 65535 && sysPortOk && sysPort >= 0 && sysPort <= 65535;
    Check(r.write.has_value() == takeable);
    Check(r.error.isEmpty() == takeable);
    if (!r.write) {
        return 0;
    }
    const discovery::NetworkParamWrite& w = *r.write;
    Check(w.mac == kMac);
    // MAC, then a 10H request of its own with its CRC.
    Check(frame::CrcValid(w.frame.data() + kMac.size(), w.frame.size() - kMac.size()));
    const auto word = [](const std::array<std::uint8_t, 4>& a, int half) {
        return static_cast<std::uint16_t>(a[2 * half] << 8 | a[2 * half + 1]);
    };
    const std::array<std::uint16_t, 10> expected = {word(*ip, 0),
                                                    word(*ip, 1),
                                                    word(*mask, 0),
                                                    word(*mask, 1),
                                                    word(*gateway, 0),
                                                    word(*gateway, 1),
                                                    static_cast<std::uint16_t>(port),
                                                    word(*sysIp, 0),
                                                    word(*sysIp, 1),
                                                    static_cast<std::uint16_t>(sysPort)};
    Check(w.words == expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Check(frame::ReadU16BE(w.frame.data() + 13 + 2 * i) == expected[i]);
    }
    return 0;
}
