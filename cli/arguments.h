// The command line: where the instrument is, how long to wait, the command
// and its own arguments. Number texts are decimal or 0x-hexadecimal.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include <QHostAddress>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vantrel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

inline constexpr int kDefaultTimeoutMs = 3000;

// A command line that cannot be carried out as written: exit status 2, the
// reason and the usage text of `command` (the general one when empty).
struct UsageError {
    QString message;
    QString command;
};

// The one reader of every number on the command line: decimal digits, or
// 0x followed by hexadecimal digits, with an optional leading '-' and
// nothing else (no blanks, no '+'), so that each command takes the same
// texts. Throws UsageError naming `what` when the text is not such a number
// or lies outside min..max (the message gives the range).
qint64 ParseNumber(const QString& text, qint64 min, qint64 max, const QString& what,
                   const QString& command);
// A register (or coil) address or a count: 0..65535.
std::uint16_t ParseRegister(const QString& text, const QString& what, const QString& command);
// A register value: 0..65535, or -32768..-1 sent as its 16-bit two's complement.
std::uint16_t ParseValue(const QString& text, const QString& what, const QString& command);

struct Target {
    bool serial = false;
    QString host;  // as typed, for messages
    QHostAddress address;
    quint16 port = 0;
    QString path;
    // "HOST:PORT" or the serial port's path.
    QString Describe() const;
};

struct Invocation {
    bool help = false;
    std::optional<Target> target;   // the serial port when both are given
    std::optional<Target> network;  // --udp beside --serial (station run only)
    int timeoutMs = kDefaultTimeoutMs;
    QString command;   // "read", "lua run", "calib dump", ...; empty for plain --help
    QStringList args;  // the command's own arguments
};

// `args` without the program name. Throws UsageError, also for an option
// given twice and for a HOST that does not resolve to an IPv4 address.
Invocation ParseInvocation(const QStringList& args);

// The arguments of one command: positional texts and --options.
class CommandArgs {
  public:
    struct Option {
        QString name;  // without the leading dashes
        bool takesValue = false;
    };
    // Throws UsageError for an option the command does not have or one given
    // twice.
    CommandArgs(const QString& command, const QStringList& args,
                std::initializer_list<Option> options);

    const QString& Command() const { return command_; }
    const QStringList& Positional() const { return positional_; }
    // Throws UsageError unless min <= count <= max (max < 0: no upper limit).
    void ExpectPositional(int min, int max, const QString& what) const;
    bool Flag(const QString& name) const { return flags_.contains(name); }
    std::optional<QString> Value(const QString& name) const;

  private:
    QString command_;
    QStringList positional_;
    QSet<QString> flags_;
    QMap<QString, QString> values_;
};

}  // namespace vantrel::cli
