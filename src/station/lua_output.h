// What Lua programs print, as the window's own listener receives it, for a
// station step that runs a Lua command: the window has one listener on the
// port, and the step takes its share of what it receives rather than
// opening a second socket there.
#pragma once

#include <QByteArrayView>
#include <functional>
#include <string>

namespace vantrel::station {

// The window's listener, as a step asks for it.
class LuaListener {
  public:
    virtual ~LuaListener() = default;
    // Any thread: opens the listener unless it is open, as its check box
    // does, and tells `opened` on the main thread: an empty text when it
    // listens, the listener's failure message otherwise.
    virtual void Open(std::function<void(const std::string&)> opened) = 0;
};

// Takes what the listener receives.
class LuaOutputSink {
  public:
    virtual ~LuaOutputSink() = default;
    // Main thread: one datagram as it came, GBK text.
    virtual void LuaPrinted(QByteArrayView datagram) = 0;
};

}  // namespace vantrel::station
