#include "reports/fan_out_events.h"

#include <vector>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Records the reports it overrides; the others must fall to the no-ops.
class Recorder final : public LinkEvents {
  public:
    explicit Recorder(std::vector<QString>& journal, QString name)
        : journal_(journal), name_(std::move(name)) {}
    void LogLine(LogTarget, const QString& text) override { journal_.push_back(name_ + text); }
    void TaskFinished(std::int32_t code, bool answered) override {
        journal_.push_back(name_ + QString::number(code) + (answered ? "+" : "-"));
    }

  private:
    std::vector<QString>& journal_;
    QString name_;
};

TEST(FanOutEvents, EveryReceiverGetsEachReportInTheOrderAdded) {
    std::vector<QString> journal;
    Recorder a(journal, "a:");
    Recorder b(journal, "b:");
    FanOutEvents fan;
    fan.Add(a);
    fan.Add(b);

    fan.LogLine(LogTarget::Main, "x");
    fan.AdcBlock({});  // neither overrides it
    fan.TaskFinished(1100, false);

    EXPECT_EQ(journal, (std::vector<QString>{"a:x", "b:x", "a:1100-", "b:1100-"}));
}

}  // namespace
}  // namespace vantrel
