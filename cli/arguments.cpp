/*
 * Turns the argument list into an Invocation and gives each command a checked view of its own
 * arguments. ParseInvocation reads the options before the command, joins two-word commands and
 * leaves the rest untouched in `args`; a command then hands that rest to CommandArgs, which sorts
 * it into positionals, flags and values. Both take option values through TakeValue, and numbers go
 * through ParseNumber, so spelling and messages stay uniform. Errors leave as a thrown UsageError
 * carrying the command whose usage applies, empty for the general one.
 */
#include "arguments.h"

#include "registers/register_map.h"
#include "transport/host_address.h"

namespace vantrel::cli {
namespace {

// One hour. It fits an int, so the cast of the parsed --timeout in ParseInvocation loses nothing.
constexpr int kMaxTimeoutMs = 3600 * 1000;

// Commands made of two words.
const QStringList& GroupWords() {
    // A command whose name has two words needs its first word here, otherwise the second word ends
    // up in `args`.
    static const QStringList words{QStringLiteral("lua"),   QStringLiteral("calib"),
                                   QStringLiteral("clock"), QStringLiteral("gen"),
                                   QStringLiteral("dc"),    QStringLiteral("station")};
    return words;
}

// The options that say where the instrument is and how long to wait; they
// come before the command.
const QStringList& GlobalOptions() {
    static const QStringList names{QStringLiteral("udp"), QStringLiteral("serial"),
                                   QStringLiteral("timeout")};
    return names;
}

// 0..15 for an ASCII hexadecimal digit, -1 for anything else.
int DigitValue(QChar c) {
    // Compared by code unit rather than with QChar's own digit test, which also accepts the digits
    // of other scripts.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

// Matches the whole argument only: "--help=x" is treated as an option of that name.
bool IsHelp(const QString& arg) {
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

// "--name=value" or "--name" followed by the value.
QString TakeValue(const QStringList& args, qsizetype& i, const QString& name,
                  const QString& inlineValue, bool hasInline, const QString& command) {
    // "--name=" counts as having a value, the empty one, and the next argument is left alone.
    // Callers that need a text must test for empty themselves.
    if (hasInline) {
        return inlineValue;
    }
    if (i + 1 >= args.size()) {
        throw UsageError{QStringLiteral("--%1 needs a value").arg(name), command};
    }
    // Advances the caller's loop index, so that the loop does not read the value again as an
    // argument. The value is taken whatever it looks like, even when it starts with dashes.
    return args[++i];
}

QString RepeatedOption(const QString& name) {
    return QStringLiteral("--%1 is given more than once").arg(name);
}

Target ParseUdp(const QString& text) {
    // An IPv6 address is all colons: refuse it before its last group is
    // mistaken for the port.
    if (text.count(QLatin1Char(':')) > 1) {
        throw UsageError{QStringLiteral("HOST must be an IPv4 address, not '%1'").arg(text), {}};
    }
    Target t;
    QString host = text;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    t.port = reg::kDefaultUdpPort;
    if (colon >= 0) {
        host = text.left(colon);
        const qint64 port = ParseNumber(text.mid(colon + 1), 1, 65535, QStringLiteral("PORT"), {});
        t.port = static_cast<quint16>(port);
    }
    if (host.isEmpty()) {
        throw UsageError{QStringLiteral("--udp needs HOST[:PORT]"), {}};
    }
    t.host = host;
    // Looked up once here; the link sends to this address from then on.
    const HostAddress resolved = ResolveHostAddress(host);
    if (!resolved.Ok()) {
        throw UsageError{resolved.error, {}};
    }
    t.address = resolved.address;
    return t;
}

}  // namespace

qint64 ParseNumber(const QString& text, qint64 min, qint64 max, const QString& what,
                   const QString& command) {
    // Only builds the error; the callers throw it. It quotes `text` as typed, not the view
    // shortened below.
    const auto notANumber = [&] {
        return UsageError{
            QStringLiteral("%1: '%2' is not a number (decimal, or hexadecimal with 0x)")
                .arg(what, text),
            command};
    };
    QStringView digits(text);
    // A sign is read wherever it is given, so that "-1" for a count is
    // reported as out of range rather than as no number at all.
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative) {
        digits = digits.mid(1);
    }
    int base = 10;
    // The size test keeps a bare "0x" decimal, where the 'x' is then refused as a digit. With the
    // sign already removed, "-0x10" reads as -16.
    if (digits.size() > 2 && digits[0] == QLatin1Char('0') &&
        (digits[1] == QLatin1Char('x') || digits[1] == QLatin1Char('X'))) {
        base = 16;
        digits = digits.mid(2);
    }
    if (digits.isEmpty()) {
        throw notANumber();
    }
    // Large enough for any limit used here, small enough never to overflow.
    constexpr qint64 kCeiling = qint64{1} << 40;
    qint64 value = 0;
    bool tooLarge = false;
    for (const QChar c : digits) {
        const int d = DigitValue(c);
        // The base test refuses 'a' to 'f' in a decimal number, for which DigitValue returns 10 to
        // 15.
        if (d < 0 || d >= base) {
            throw notANumber();
        }
        value = value * base + d;
        // Clamping instead of stopping lets the loop see the remaining characters, so a long
        // number with a bad digit at its end is still reported as not a number. From the ceiling,
        // one more step gives at most 2^44 + 15, well inside qint64.
        if (value > kCeiling) {
            tooLarge = true;
            value = kCeiling;
        }
    }
    if (negative) {
        value = -value;
    }
    // The flag is needed beside the limits because a clamped value is no longer the number that
    // was typed.
    if (tooLarge || value < min || value > max) {
        throw UsageError{
            QStringLiteral("%1: %2 is out of range %3..%4").arg(what, text).arg(min).arg(max),
            command};
    }
    return value;
}

std::uint16_t ParseRegister(const QString& text, const QString& what, const QString& command) {
    return static_cast<std::uint16_t>(ParseNumber(text, 0, 0xFFFF, what, command));
}

std::uint16_t ParseValue(const QString& text, const QString& what, const QString& command) {
    const qint64 v = ParseNumber(text, -32768, 0xFFFF, what, command);
    // The mask keeps the low 16 bits: -1 becomes 0xFFFF and -32768 becomes 0x8000, while 0..65535
    // pass unchanged.
    return static_cast<std::uint16_t>(v & 0xFFFF);
}

QString Target::Describe() const {
    return serial ? path : QStringLiteral("%1:%2").arg(host).arg(port);
}

Invocation ParseInvocation(const QStringList& args) {
    Invocation inv;
    std::optional<Target> udp;
    std::optional<QString> serialPath;
    QSet<QString> given;
    qsizetype i = 0;
    // Stops at the first argument that is neither help nor starts with "--", leaving `i` on the
    // command. Help is tested first because "-h" would otherwise end the loop as a command.
    for (; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (IsHelp(arg)) {
            inv.help = true;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            break;
        }
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // For "--timeout=500" the '=' is at 9, so the name is the 7 characters from 2. Without
        // '=', a length of -1 takes everything to the end.
        const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
        const QString inlineValue = eq < 0 ? QString() : arg.mid(eq + 1);
        // A second --udp would otherwise silently replace the first.
        if (GlobalOptions().contains(name) && given.contains(name)) {
            throw UsageError{RepeatedOption(name), {}};
        }
        given.insert(name);
        if (name == QLatin1String("udp")) {
            udp = ParseUdp(TakeValue(args, i, name, inlineValue, eq >= 0, {}));
        } else if (name == QLatin1String("serial")) {
            serialPath = TakeValue(args, i, name, inlineValue, eq >= 0, {});
            if (serialPath->isEmpty()) {
                throw UsageError{QStringLiteral("--serial needs the port's PATH"), {}};
            }
        } else if (name == QLatin1String("timeout")) {
            inv.timeoutMs =
                static_cast<int>(ParseNumber(TakeValue(args, i, name, inlineValue, eq >= 0, {}), 1,
                                             kMaxTimeoutMs, QStringLiteral("--timeout"), {}));
        } else {
            throw UsageError{QStringLiteral("unknown option '%1'").arg(arg), {}};
        }
    }
    if (i < args.size()) {
        inv.command = args[i++];
        if (GroupWords().contains(inv.command)) {
            if (i >= args.size() || IsHelp(args[i])) {
                // "lua --help" asks for the group's commands.
                inv.help = inv.help || i < args.size();
                if (!inv.help) {
                    throw UsageError{QStringLiteral("'%1' needs a subcommand").arg(inv.command),
                                     inv.command};
                }
            } else {
                // "lua" followed by "run" becomes the command "lua run". The subcommand is not
                // checked here.
                inv.command += QLatin1Char(' ') + args[i++];
            }
        }
        inv.args = args.mid(i);
    }
    // "help lua run" becomes a help request for "lua run". Clearing `args` leaves the scan below
    // nothing to look at.
    if (inv.command == QLatin1String("help")) {
        inv.help = true;
        inv.command = inv.args.join(QLatin1Char(' '));
        inv.args.clear();
    }
    // A misplaced global option is only remembered here, since a help request later in the
    // arguments takes precedence over the error. The scan ends at "--", after which CommandArgs
    // takes everything as positional.
    std::optional<QString> misplaced;
    for (const QString& arg : std::as_const(inv.args)) {
        if (arg == QLatin1String("--")) {
            break;
        }
        inv.help = inv.help || IsHelp(arg);
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
        if (!misplaced && arg.startsWith(QLatin1String("--")) && GlobalOptions().contains(name)) {
            misplaced = name;
        }
    }
    // Help needs no instrument, so this returns before the target is filled in, even when --udp or
    // --serial was given.
    if (inv.help) {
        return inv;
    }
    if (misplaced) {
        throw UsageError{
            QStringLiteral("'--%1' is an option of vantrel-cli itself: put it before '%2'")
                .arg(*misplaced, inv.command),
            inv.command};
    }
    if (inv.command.isEmpty()) {
        throw UsageError{QStringLiteral("no command given"), {}};
    }
    // A station reaches one unit over both: the upgrade over USB, the Lua
    // output over the network.
    if (udp && serialPath && inv.command != QLatin1String("station run")) {
        throw UsageError{QStringLiteral("choose one of --udp and --serial, not both"), {}};
    }
    if (serialPath) {
        Target t;
        t.serial = true;
        t.path = *serialPath;
        inv.target = t;
        // Empty unless --udp was given too, which the check above allows for "station run" only.
        // With neither option `target` stays empty, and that is not an error here.
        inv.network = udp;
    } else if (udp) {
        inv.target = udp;
    }
    return inv;
}

CommandArgs::CommandArgs(const QString& command, const QStringList& args,
                         std::initializer_list<Option> options)
    : command_(command) {
    bool onlyPositional = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A single dash does not make an option, so "-5" is kept as a positional and can be read
        // as a number.
        if (onlyPositional || !arg.startsWith(QLatin1String("--"))) {
            positional_ << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            onlyPositional = true;
            continue;
        }
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
        const Option* found = nullptr;
        for (const Option& o : options) {
            if (o.name == name) {
                found = &o;
            }
        }
        if (found == nullptr) {
            throw UsageError{QStringLiteral("%1 has no option '%2'").arg(command, arg), command};
        }
        // A name is stored in one of the two containers depending on its option's kind, so both
        // are searched.
        if (flags_.contains(name) || values_.contains(name)) {
            throw UsageError{RepeatedOption(name), command};
        }
        if (!found->takesValue) {
            if (eq >= 0) {
                throw UsageError{QStringLiteral("--%1 takes no value").arg(name), command};
            }
            flags_.insert(name);
            continue;
        }
        // Without '=', `eq` is -1 and the inline text is the whole argument, but TakeValue ignores
        // it and takes the next one.
        values_.insert(name, TakeValue(args, i, name, arg.mid(eq + 1), eq >= 0, command));
    }
}

void CommandArgs::ExpectPositional(int min, int max, const QString& what) const {
    const auto n = positional_.size();
    if (n < min) {
        throw UsageError{QStringLiteral("%1 needs %2").arg(command_, what), command_};
    }
    // `max` is also the index of the first surplus argument, which the message names: with max 1
    // and three texts it is the second.
    if (max >= 0 && n > max) {
        throw UsageError{
            QStringLiteral("%1: unexpected argument '%2'").arg(command_, positional_[max]),
            command_};
    }
}

std::optional<QString> CommandArgs::Value(const QString& name) const {
    const auto it = values_.find(name);
    // An option that was not given yields nullopt, while "--name=" yields an empty text, so
    // callers can tell the two apart.
    if (it == values_.end()) {
        return std::nullopt;
    }
    return *it;
}

}  // namespace vantrel::cli
