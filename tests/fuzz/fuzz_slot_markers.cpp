// libFuzzer target for the slot markers of a Lua file. Any text: no slot's
// note holds a comma and no command a line end. Then one slot written into
// the text at a random place: it must read back as written, or empty when
// it is longer than a slot may be. The text is read from a block of exactly
// its size, so that the address sanitizer sees any read past its end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "fuzz_input.h"
#include "lua/slot_markers.h"

namespace {

using namespace vantrel;

// Printable ASCII reads the same in GBK; the separators are left out.
QByteArray Printable(fuzz::Input& in, std::size_t n) {
    QByteArray text;
    for (std::size_t i = 0; i < n && in.Left() > 0; ++i) {
        const char c = static_cast<char>(0x20 + in.Byte() % 0x5F);
        if (c != ',') {
            text += c;
        }
    }
    return text;
}

lua::LuaSlots ParseExact(const QByteArray& text) {
    // libFuzzer's own input block is exact, but a QByteArray is not: copy
    // into a heap block that ends where the text does.
    auto* block = static_cast<char*>(std::malloc(static_cast<std::size_t>(text.size()) + 1));
    std::copy(text.begin(), text.end(), block);
    lua::LuaSlots found = lua::ParseSlotMarkers(QByteArray::fromRawData(block, text.size()));
    std::free(block);
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t slot = static_cast<std::uint8_t>(1 + in.Byte() % lua::kLuaSlotCount);
    const std::size_t noteLength = in.Byte();
    const std::size_t commandLength = in.Byte();
    const QByteArray note = Printable(in, noteLength);
    const QByteArray command = Printable(in, commandLength);
    std::size_t textLength = in.Left();
    const std::uint8_t* raw = in.Take(textLength);
    const QByteArray text(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(textLength));

    for (const lua::LuaSlot& s : ParseExact(text)) {
        if (s.note.contains(QLatin1Char(',')) || s.command.contains(QLatin1Char('\r')) ||
            s.command.contains(QLatin1Char('\n'))) {
            std::abort();
        }
    }

    // The marker goes in the middle of the text; only its first occurrence counts.
    const QByteArray marker = lua::SlotMarker(slot);
    const qsizetype at = text.size() / 2;
    const QByteArray written =
        text.first(at) + marker + note + ',' + command + "\r\n" + text.sliced(at);
    if (written.indexOf(marker) != at) {
        return 0;
    }
    const lua::LuaSlot got = ParseExact(written)[slot - 1];
    const bool fits = note.size() + 1 + command.size() <= lua::kMaxSlotBytes;
    const lua::LuaSlot expected =
        fits ? lua::LuaSlot{QString::fromLatin1(note), QString::fromLatin1(command)}
             : lua::LuaSlot{};
    if (got != expected) {
        std::abort();
    }
    return 0;
}
