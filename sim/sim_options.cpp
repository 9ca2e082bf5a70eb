/*
 * Turns the command line into a SimOptions. ParseOptions registers the options with a
 * QCommandLineParser, lets it split the arguments, then checks the values group by group and
 * writes them into the caller's struct, stopping at the first bad one with a message. The order
 * matters for the addresses: the UDP address supplies the default record IP, which in turn
 * supplies the default MAC. A number that isn't given leaves the struct's own default in place,
 * while the path strings become empty. After an error the struct may be partly filled, so use it
 * only when the status is Run.
 */
#include "sim_options.h"

#include <algorithm>

#include <QCommandLineParser>
#include <QRegularExpression>

namespace vantrel::sim {
namespace {

// Both bounds are inclusive, and value is written only on success, so a failed parse leaves the
// caller's default alone. Base 10 is fixed: "010" is ten and "0x10" is refused. A number too big
// for int already fails in toInt.
bool ParseInt(const QString& text, int min, int max, int& value) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || v < min || v > max) {
        return false;
    }
    value = v;
    return true;
}

}  // namespace

// Takes '-' or ':' between the bytes, even mixed, and one or two hex digits for each, so
// "2:56:54:0:0:1" is accepted. The bytes are stored as they are read: if the fourth is bad, the
// first three of mac have already been overwritten.
bool ParseMac(const QString& text, frame::Mac& mac) {
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[-:]")));
    if (parts.size() != 6) {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint b = parts[i].toUInt(&ok, 16);
        // An empty part fails in toUInt. The size test refuses padded forms such as "002", whose
        // value alone would fit a byte.
        if (!ok || parts[i].size() > 2 || b > 0xFF) {
            return false;
        }
        mac[i] = static_cast<std::uint8_t>(b);
    }
    return true;
}

ParseResult ParseOptions(const QStringList& arguments, SimOptions& o) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("The virtual Vantrel instrument."));
    p.addHelpOption();
    const QCommandLineOption udp(QStringLiteral("udp"),
                                 QStringLiteral("Listen for UDP on ADDR:PORT (default "
                                                "127.0.0.1:30010; port 0 picks a free one)."),
                                 QStringLiteral("ADDR:PORT"));
    const QCommandLineOption serial(QStringLiteral("serial-link"),
                                    QStringLiteral("Open a pseudo-terminal, linked at PATH."),
                                    QStringLiteral("PATH"));
    const QCommandLineOption mac(QStringLiteral("mac"),
                                 QStringLiteral("MAC address (default 02-56-54 and the last "
                                                "three bytes of the IP address)."),
                                 QStringLiteral("MAC"));
    const QCommandLineOption ip(QStringLiteral("ip"),
                                QStringLiteral("IP address in the device record (default: the "
                                               "UDP address)."),
                                QStringLiteral("A.B.C.D"));
    const QCommandLineOption state(QStringLiteral("state"),
                                   QStringLiteral("Keep the calibration table in FILE."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption luaPort(QStringLiteral("lua-out-port"),
                                     QStringLiteral("UDP port for Lua output (default 777)."),
                                     QStringLiteral("N"));
    const QCommandLineOption luaTimeout(
        QStringLiteral("lua-timeout-ms"),
        QStringLiteral("Longest run of a Lua program or command (default 3000)."),
        QStringLiteral("MS"));
    const QCommandLineOption erase(QStringLiteral("erase-ms"),
                                   QStringLiteral("Time a flash sector erase takes (default 50)."),
                                   QStringLiteral("MS"));
    const QCommandLineOption replug(
        QStringLiteral("replug-ms"),
        QStringLiteral("After an upgrade, stop answering for MS and come back as a new unit."),
        QStringLiteral("MS"));
    const QCommandLineOption unplug(
        QStringLiteral("unplug-ms"),
        QStringLiteral("On SIGUSR1, take the serial link away for MS (default 2000), then bring "
                       "it back under the same path."),
        QStringLiteral("MS"));
    const QCommandLineOption unplugAfter(
        QStringLiteral("unplug-after-ms"),
        QStringLiteral("Unplug the serial link once, MS after the start."), QStringLiteral("MS"));
    const QCommandLineOption drop(QStringLiteral("drop"),
                                  QStringLiteral("Drop each reply with probability P."),
                                  QStringLiteral("P"));
    const QCommandLineOption delay(
        QStringLiteral("delay"), QStringLiteral("Delay every reply by MS."), QStringLiteral("MS"));
    const QCommandLineOption jitter(
        QStringLiteral("jitter"),
        QStringLiteral("Delay every reply by a further 0 to MS, drawn from the seed."),
        QStringLiteral("MS"));
    const QCommandLineOption chunk(QStringLiteral("chunk"),
                                   QStringLiteral("Write serial replies in N-byte pieces."),
                                   QStringLiteral("N"));
    const QCommandLineOption chunkGap(
        QStringLiteral("chunk-gap-ms"),
        QStringLiteral("Pause between the pieces of a serial reply (default 1)."),
        QStringLiteral("MS"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of noise, faults and unit identity."),
                                  QStringLiteral("N"));
    const QCommandLineOption exception(
        QStringLiteral("exception"),
        QStringLiteral("Answer writes to REG with an exception reply (repeatable)."),
        QStringLiteral("REG"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Append one line per request to FILE."),
                                 QStringLiteral("FILE"));
    // Without a value name an option is a plain switch: it takes no argument and is read with
    // isSet.
    const QCommandLineOption echo(
        QStringLiteral("serial-echo"),
        QStringLiteral("Also write Lua output of network requests to the serial link."));
    const QCommandLineOption stamp(
        QStringLiteral("stamp-captures"),
        QStringLiteral("Put the capture number into the low bits of every sample."));
    const QCommandLineOption noise(
        QStringLiteral("noise-mv"),
        QStringLiteral("Noise of RMS millivolts at both scope inputs, in place of the front "
                       "end's own (0: none)."),
        QStringLiteral("RMS"));
    const QCommandLineOption rise(
        QStringLiteral("rise-ns"),
        QStringLiteral("10 % to 90 % rise time of the generator's square (default 0: a step)."),
        QStringLiteral("NS"));
    const QCommandLineOption fall(
        QStringLiteral("fall-ns"),
        QStringLiteral("90 % to 10 % fall time of the generator's square (default 0: a step)."),
        QStringLiteral("NS"));
    const QCommandLineOption ch1Offset(
        QStringLiteral("ch1-offset-mv"),
        QStringLiteral("A faulty unit: CH1 reads MV millivolts above its input."),
        QStringLiteral("MV"));
    const QCommandLineOption cpuId(
        QStringLiteral("cpu-id"),
        QStringLiteral("The first unit's CPU id, 24 hexadecimal digits (default: from the seed)."),
        QStringLiteral("HEX"));
    const QCommandLineOption flashed(
        QStringLiteral("flashed-version"),
        QStringLiteral("The software version, 4 hexadecimal digits, a unit reports once an "
                       "upgrade finished (default: the same as before)."),
        QStringLiteral("HEX"));
    // An option missing from this list would be declared but unknown to the parser, which would
    // then refuse it on the command line.
    p.addOptions({udp,    serial,      mac,   ip,    state,  luaPort, luaTimeout, erase, replug,
                  unplug, unplugAfter, drop,  delay, jitter, chunk,   chunkGap,   seed,  exception,
                  log,    echo,        stamp, noise, rise,   fall,    ch1Offset,  cpuId, flashed});

    auto error = [](const QString& text) { return ParseResult{ParseResult::Status::Error, text}; };
    // parse() only reports a problem, whereas process() would print it and end the program; here
    // the caller gets the text and decides.
    if (!p.parse(arguments)) {
        return error(p.errorText());
    }
    // Help comes after the syntax check but before the value checks: "--help" with an unknown
    // option is an error, while "--help --drop 7" still shows the help.
    if (p.isSet(QStringLiteral("help"))) {
        return ParseResult{ParseResult::Status::Help, p.helpText()};
    }
    if (!p.positionalArguments().isEmpty()) {
        return error(
            QStringLiteral("unexpected argument: %1").arg(p.positionalArguments().first()));
    }

    if (p.isSet(udp)) {
        const QString v = p.value(udp);
        // Splitting at the last colon leaves any earlier ones in the address, so "::1:80" gives
        // "::1", which parses but is then refused as not IPv4. A position of -1 means no colon and
        // 0 means an empty address; both are refused.
        const qsizetype colon = v.lastIndexOf(QLatin1Char(':'));
        int port = 0;
        QHostAddress address;
        if (colon <= 0 || !address.setAddress(v.left(colon)) ||
            address.protocol() != QAbstractSocket::IPv4Protocol ||
            !ParseInt(v.mid(colon + 1), 0, 65535, port)) {
            return error(QStringLiteral("--udp wants ADDR:PORT with an IPv4 address: %1").arg(v));
        }
        // Both fields are set only after address and port have passed, so the pair stays
        // consistent.
        o.udpAddress = address;
        o.udpPort = static_cast<quint16>(port);
    }
    o.serialLink = p.value(serial);

    QHostAddress recordIp = o.udpAddress == QHostAddress(QHostAddress::AnyIPv4)
                                ? QHostAddress(QHostAddress::LocalHost)
                                : o.udpAddress;
    // setAddress runs inside the condition and overwrites the default, but only if --ip was given,
    // because isSet is tested first.
    if (p.isSet(ip) && (!recordIp.setAddress(p.value(ip)) ||
                        recordIp.protocol() != QAbstractSocket::IPv4Protocol)) {
        return error(QStringLiteral("--ip wants an IPv4 address: %1").arg(p.value(ip)));
    }
    // The address is a number in host order, so the shifts 24, 16, 8 and 0 take it apart from the
    // left: 0x7F000001 becomes 127, 0, 0, 1.
    const quint32 ip4 = recordIp.toIPv4Address();
    for (int i = 0; i < 4; ++i) {
        o.ip[i] = static_cast<std::uint8_t>(ip4 >> (24 - 8 * i));
    }
    o.mac = frame::Mac{0x02, 0x56, 0x54, o.ip[1], o.ip[2], o.ip[3]};
    if (p.isSet(mac) && !ParseMac(p.value(mac), o.mac)) {
        return error(QStringLiteral("--mac wants six hex bytes like 02-56-54-00-00-01: %1")
                         .arg(p.value(mac)));
    }

    o.statePath = p.value(state);
    o.logPath = p.value(log);
    o.serialEcho = p.isSet(echo);
    o.stampCaptures = p.isSet(stamp);

    // One row per whole-number option: its inclusive limits and where the result goes. The rows
    // refer to the option objects above and must not outlive this function.
    struct IntOption {
        const QCommandLineOption& option;
        int min;
        int max;
        int* target;
    };
    // The table writes through int pointers but the port field is a quint16, so the value passes
    // through this local and is copied back after the loop. The limit of 65535 keeps that cast
    // exact.
    int luaOut = o.luaOutPort;
    // A minimum of 0 is used where zero has a meaning, such as writing replies whole for --chunk.
    // For --unplug-after-ms zero is the field's "not set", so the option starts at 1.
    const IntOption ints[] = {
        {luaPort, 1, 65535, &luaOut},     {luaTimeout, 1, 3600000, &o.luaTimeoutMs},
        {erase, 0, 600000, &o.eraseMs},   {replug, 0, 600000, &o.replugMs},
        {unplug, 1, 600000, &o.unplugMs}, {unplugAfter, 1, 600000, &o.unplugAfterMs},
        {delay, 0, 600000, &o.delayMs},   {jitter, 0, 600000, &o.jitterMs},
        {chunk, 0, 65536, &o.chunk},      {chunkGap, 0, 10000, &o.chunkGapMs},
    };
    for (const IntOption& i : ints) {
        if (p.isSet(i.option) && !ParseInt(p.value(i.option), i.min, i.max, *i.target)) {
            // The user's text is inserted last: each arg() fills the lowest marker left, so a "%2"
            // typed by the user would otherwise be replaced by a later call.
            return error(QStringLiteral("--%1 wants a whole number from %2 to %3: %4")
                             .arg(i.option.names().first())
                             .arg(i.min)
                             .arg(i.max)
                             .arg(p.value(i.option)));
        }
    }
    o.luaOutPort = static_cast<quint16>(luaOut);

    if (p.isSet(drop)) {
        bool ok = false;
        o.drop = p.value(drop).toDouble(&ok);
        if (!ok || !(o.drop >= 0.0 && o.drop <= 1.0)) {
            return error(
                QStringLiteral("--drop wants a probability from 0 to 1: %1").arg(p.value(drop)));
        }
    }
    // Each in its unit on the command line, in volts and seconds inside.
    const struct {
        const QCommandLineOption& option;
        // In the unit of the command line; it is compared before the scale is applied.
        double max;
        // Factor to the internal unit: --noise-mv 250 becomes 250 * 1e-3 = 0.25 V, and the longest
        // rise time, 1e9 ns, becomes 1 s.
        double scale;
        double* target;
    } reals[] = {{noise, 10000.0, 1e-3, &o.signal.noiseVolts},
                 {rise, 1e9, 1e-9, &o.signal.squareRise},
                 {fall, 1e9, 1e-9, &o.signal.squareFall},
                 {ch1Offset, 10000.0, 1e-3, &o.signal.ch1OffsetVolts}};
    for (const auto& r : reals) {
        // Skipping keeps the target's default, so leaving an option out can differ from giving it
        // as 0.
        if (!p.isSet(r.option)) {
            continue;
        }
        bool ok = false;
        const double v = p.value(r.option).toDouble(&ok);
        // Refuses NaN in the same way as --drop. Negative values fail as well, including a
        // negative --ch1-offset-mv.
        if (!ok || !(v >= 0.0 && v <= r.max)) {
            return error(QStringLiteral("--%1 wants a number from 0 to %2: %3")
                             .arg(r.option.names().first())
                             .arg(r.max)
                             .arg(p.value(r.option)));
        }
        *r.target = v * r.scale;
    }
    if (p.isSet(seed)) {
        bool ok = false;
        // Base 0 follows the C prefixes: "42" and "0x2A" are the same seed, but "010" is eight.
        o.seed = p.value(seed).toULongLong(&ok, 0);
        if (!ok) {
            return error(QStringLiteral("--seed wants a whole number: %1").arg(p.value(seed)));
        }
    }
    if (p.isSet(cpuId)) {
        const QByteArray hex = p.value(cpuId).toLatin1();
        static const QRegularExpression kHex(QStringLiteral("^[0-9A-Fa-f]{24}$"));
        // This check has to come before the copy below: it ensures that the text gives exactly 12
        // bytes. fromHex skips characters that aren't hex digits instead of failing, and std::copy
        // doesn't look at the size of the array.
        if (!kHex.match(p.value(cpuId)).hasMatch()) {
            return error(
                QStringLiteral("--cpu-id wants 24 hexadecimal digits: %1").arg(p.value(cpuId)));
        }
        const QByteArray bytes = QByteArray::fromHex(hex);
        std::array<std::uint8_t, 12> id{};
        std::copy(bytes.begin(), bytes.end(), id.begin());
        o.cpuId = id;
    }
    if (p.isSet(flashed)) {
        static const QRegularExpression kVersion(QStringLiteral("^[0-9A-Fa-f]{4}$"));
        if (!kVersion.match(p.value(flashed)).hasMatch()) {
            return error(QStringLiteral("--flashed-version wants 4 hexadecimal digits: %1")
                             .arg(p.value(flashed)));
        }
        // The pattern has already ensured four hex digits, so the value fits 16 bits and no
        // success flag is needed.
        o.flashedVersion = static_cast<std::uint16_t>(p.value(flashed).toUInt(nullptr, 16));
    }
    // values() gives one entry for each time the option was used, in order; duplicates are kept.
    for (const QString& v : p.values(exception)) {
        bool ok = false;
        // Base 0 again, so the 0x matters: "0x0140" is register 320, but "0140" is read as octal
        // and gives 96.
        const uint reg = v.toUInt(&ok, 0);
        if (!ok || reg > 0xFFFF) {
            return error(QStringLiteral("--exception wants a register like 0x0140: %1").arg(v));
        }
        o.exceptionRegisters.push_back(static_cast<std::uint16_t>(reg));
    }
    // A default ParseResult has the status Run and no text.
    return {};
}

}  // namespace vantrel::sim
