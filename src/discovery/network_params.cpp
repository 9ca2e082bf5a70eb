/*
 * Turns the typed network settings into a finished broadcast write, or into the message that
 * refuses them. Each text is parsed in turn and the first failure returns at once, so the words
 * and the frame are built only from values that all passed. Addresses become two 16-bit words
 * each, ports one.
 */
#include "discovery/network_params.h"

#include <QCoreApplication>
#include <QStringList>

#include "registers/register_map.h"
#include "text/number_text.h"

namespace vantrel::discovery {
namespace {

constexpr int kMinDevicePort = 100;
constexpr int kMaxPort = 65535;

std::uint16_t HighWord(const std::array<std::uint8_t, 4>& a) {
    return static_cast<std::uint16_t>((a[0] << 8) | a[1]);
}

std::uint16_t LowWord(const std::array<std::uint8_t, 4>& a) {
    return static_cast<std::uint16_t>((a[2] << 8) | a[3]);
}

// A port box: the platform's integer conversion, then the box's range.
text::IntegerRule PortRule(int min, const char* outOfRange) {
    text::IntegerRule rule = text::PlatformInteger();
    rule.min = min;
    rule.max = kMaxPort;
    // Translated when the rule is made, since the callers pass only the marked source text.
    rule.outOfRangeMessage = QCoreApplication::translate("Discovery", outOfRange);
    return rule;
}

}  // namespace

// split keeps empty parts, so "1..2.3" has four parts and is refused by the empty-part check,
// while "1.2.3" already fails the count. Leading zeros stay decimal: "010" is 10.
std::optional<std::array<std::uint8_t, 4>> ParseAddress(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 4> bytes{};
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        // Up to three digits and nothing else: no sign, no blank, no empty part.
        if (part.isEmpty() || part.size() > 3) {
            return std::nullopt;
        }
        int value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return std::nullopt;
            }
            // With three digits at most, the value cannot exceed 999, so the int never overflows
            // and the range check can wait until after the loop.
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255) {
            return std::nullopt;
        }
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
    }
    return bytes;
}

NetworkParamResult BuildNetworkParamWrite(const std::optional<frame::Mac>& selectedMac,
                                          const NetworkParamTexts& t) {
    NetworkParamResult result;
    // Looks the message up at run time, in the same "Discovery" context the QT_TRANSLATE_NOOP
    // marks use; another context would not find the translation. `write` is still empty whenever
    // this runs.
    const auto fail = [&result](const char* message) {
        result.error = QCoreApplication::translate("Discovery", message);
        return result;
    };
    if (!selectedMac) {
        return fail(QT_TRANSLATE_NOOP("Discovery", "请选择一个终端"));
    }
    const auto ip = ParseAddress(t.localIp);
    if (!ip) {
        return fail(QT_TRANSLATE_NOOP("Discovery", "本机IP地址格式错误"));
    }
    const auto mask = ParseAddress(t.netmask);
    if (!mask) {
        return fail(QT_TRANSLATE_NOOP("Discovery", "子网掩码格式错误"));
    }
    const auto gateway = ParseAddress(t.gateway);
    if (!gateway) {
        return fail(QT_TRANSLATE_NOOP("Discovery", "网关地址格式错误"));
    }
    const auto port = text::ReadInteger(
        t.port, PortRule(kMinDevicePort, QT_TRANSLATE_NOOP("Discovery", "本机端口号格式错误")));
    if (!port.value) {
        // This error comes from ReadInteger as finished text, so it does not go through `fail`,
        // which would translate it again.
        result.error = port.error;
        return result;
    }
    const auto sysIp = ParseAddress(t.sysIp);
    if (!sysIp) {
        return fail(QT_TRANSLATE_NOOP("Discovery", "管理系统IP地址格式错误"));
    }
    // A negative port would reach the register as its low 16 bits, a port
    // nobody typed.
    const auto sysPort = text::ReadInteger(
        t.sysPort, PortRule(0, QT_TRANSLATE_NOOP("Discovery", "管理系统端口号格式错误")));
    if (!sysPort.value) {
        result.error = sysPort.error;
        return result;
    }

    NetworkParamWrite w;
    w.mac = *selectedMac;
    // The order is the register order from kNetworkParams upward. The port rules cap both values
    // at 65535, so the casts to 16 bits lose nothing.
    w.words = {HighWord(*ip),
               LowWord(*ip),
               HighWord(*mask),
               LowWord(*mask),
               HighWord(*gateway),
               LowWord(*gateway),
               static_cast<std::uint16_t>(*port.value),
               HighWord(*sysIp),
               LowWord(*sysIp),
               static_cast<std::uint16_t>(*sysPort.value)};
    // Fills the frame array exactly: 6 MAC bytes, 7 header bytes, 20 data bytes and 2 CRC bytes
    // make 35. The builder gets a bare pointer, so a change in the word count must change
    // kNetworkParamFrameLength too.
    frame::BuildBroadcastWrite(w.frame.data(), w.mac, reg::kNetworkParams, w.words);
    result.write = w;
    return result;
}

}  // namespace vantrel::discovery
