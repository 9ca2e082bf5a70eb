// The window's question for a unit's serial number. The plan's thread asks
// and waits; the view asks the operator, who types the number or scans it
// (a barcode scanner types it and Enter), and hands the answer back on the
// main thread.
#pragma once

#include <functional>
#include <string>

namespace vantrel::station {

class SerialPrompt {
  public:
    virtual ~SerialPrompt() = default;
    // Any thread: asks the operator; `answer` takes the number on the main
    // thread, at most once, unless the question is withdrawn first.
    virtual void Ask(std::function<void(const std::string&)> answer) = 0;
    // Any thread: the question is over unanswered (the line stopped).
    virtual void Withdraw() = 0;
};

// A line as typed or scanned, without the spaces and carriage returns a
// scanner or a terminal leaves at its end.
inline std::string SerialFromLine(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

}  // namespace vantrel::station
