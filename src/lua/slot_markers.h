// The command slots a Lua file declares for itself. A marker "--F01=" to
// "--F16=" anywhere in the text (its first occurrence counts) is followed by
// the note, a comma, and the command up to the end of its line.
#pragma once

#include <array>

#include <QByteArray>
#include <QString>

namespace vantrel::lua {

inline constexpr int kLuaSlotCount = 16;
// Note, comma and command together, in GBK bytes.
inline constexpr qsizetype kMaxSlotBytes = 127;

struct LuaSlot {
    QString note;
    QString command;
    bool operator==(const LuaSlot&) const = default;
};

using LuaSlots = std::array<LuaSlot, kLuaSlotCount>;

// "--FNN=" for slot n (1 to 16).
QByteArray SlotMarker(int slot);

// All sixteen slots from a GBK text: a slot without a marker is empty, and
// so is one whose marker has no comma within reach or whose note, comma and
// command take more than 127 bytes.
LuaSlots ParseSlotMarkers(const QByteArray& gbkText);

}  // namespace vantrel::lua
