// libFuzzer target for the assembly of Lua output lines from datagrams cut
// anywhere. Always: no edit holds a line end, an open line is only extended
// when the box has one, and the state follows the datagram's last byte.
// When the output is plain text and LF line ends, the box must end up
// holding exactly the lines of the whole stream, wherever it was cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "fuzz_input.h"
#include "lua/lua_output.h"

namespace {

using namespace vantrel;
using lua::LuaOutputEdit;

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void Apply(const std::vector<LuaOutputEdit>& edits, QStringList& box) {
    for (const LuaOutputEdit& e : edits) {
        Check(!e.text.contains(QLatin1Char('\r')) && !e.text.contains(QLatin1Char('\n')));
        if (e.kind == LuaOutputEdit::Kind::ExtendLastLine) {
            Check(!box.isEmpty());
            box.back() += e.text;
        } else {
            box.append(e.text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    // Plain mode: printable ASCII and LF only, the box never cleared.
    const bool plain = (in.Byte() & 0x01) != 0;
    lua::LuaOutputLines lines;
    QStringList box;
    QByteArray stream;
    while (in.Left() > 0) {
        const std::uint8_t control = in.Byte();
        std::size_t n = in.Word() % (lua::kMaxOutputDatagram + 64);
        const std::uint8_t* raw = in.Take(n);
        QByteArray datagram(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(n));
        if (plain) {
            datagram.truncate(lua::kMaxOutputDatagram);
            for (char& c : datagram) {
                const auto b = static_cast<std::uint8_t>(c);
                c = b % 8 == 0 ? '\n' : static_cast<char>(0x20 + b % 0x5F);
            }
            stream += datagram;
        } else if ((control & 0x01) != 0) {
            box.clear();  // "清屏"
        }
        // An exact copy, so that a read past the datagram is seen.
        const std::vector<char> exact(datagram.begin(), datagram.end());
        Apply(lines.Feed(QByteArrayView(exact.data(), static_cast<qsizetype>(exact.size())),
                         !box.isEmpty()),
              box);

        if (!datagram.isEmpty()) {
            const char last =
                datagram[std::min<qsizetype>(datagram.size(), lua::kMaxOutputDatagram) - 1];
            const lua::LuaLineState expected = last == '\n'   ? lua::LuaLineState::Closed
                                               : last == '\r' ? lua::LuaLineState::AfterCr
                                                              : lua::LuaLineState::Open;
            Check(lines.State() == expected);
        }
    }
    if (plain) {
        QStringList whole = QString::fromLatin1(stream).split(QLatin1Char('\n'));
        if (stream.isEmpty() || stream.endsWith('\n')) {
            whole.removeLast();
        }
        Check(box == whole);
    }
    return 0;
}
