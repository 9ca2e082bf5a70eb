#include "lua/slot_markers.h"

#include <algorithm>

#include "frame/text_codec.h"

namespace vantrel::lua {
namespace {

QString Decode(const QByteArray& bytes, qsizetype from, qsizetype length) {
    return FromInstrumentText(bytes.constData() + from, static_cast<std::size_t>(length));
}

LuaSlot SlotAt(const QByteArray& text, qsizetype from) {
    // One byte beyond a full slot is looked at, to see the line end that
    // closes it, and never more than the text holds.
    const qsizetype reach = std::min(kMaxSlotBytes + 1, text.size() - from);
    const QByteArrayView window(text.constData() + from, reach);
    const qsizetype comma = window.indexOf(',');
    if (comma < 0) {
        return {};
    }
    qsizetype end = comma + 1;
    while (end < reach && window[end] != '\r' && window[end] != '\n') {
        ++end;
    }
    if (end > kMaxSlotBytes) {
        return {};
    }
    return {Decode(text, from, comma), Decode(text, from + comma + 1, end - comma - 1)};
}

}  // namespace

QByteArray SlotMarker(int slot) {
    return QStringLiteral("--F%1=").arg(slot, 2, 10, QLatin1Char('0')).toLatin1();
}

LuaSlots ParseSlotMarkers(const QByteArray& gbkText) {
    LuaSlots found;
    for (int n = 1; n <= kLuaSlotCount; ++n) {
        const QByteArray marker = SlotMarker(n);
        const qsizetype at = gbkText.indexOf(marker);
        if (at >= 0) {
            found[static_cast<std::size_t>(n - 1)] = SlotAt(gbkText, at + marker.size());
        }
    }
    return found;
}

}  // namespace vantrel::lua
