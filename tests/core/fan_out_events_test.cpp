#include "reports/fan_out_events.h"

#include <vector>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Records the reports it takes; the others must be ignored.
class Recorder final : public LinkEvents {
  public:
    explicit Recorder(std::vector<QString>& journal, QString name)
        : journal_(journal), name_(std::move(name)) {}
    void Report(const LinkReport& report) override {
        TakeReport(
            report, [this](const report::LogLine& r) { journal_.push_back(name_ + r.text); },
            [this](const report::TaskFinished& r) {
                journal_.push_back(name_ + QString::number(r.taskCode) + (r.answered ? "+" : "-"));
            });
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

    fan.Report(report::LogLine{LogTarget::Main, "x"});
    fan.Report(report::AdcBlock{});  // neither takes it
    fan.Report(report::TaskFinished{1100, false});

    EXPECT_EQ(journal, (std::vector<QString>{"a:x", "b:x", "a:1100-", "b:1100-"}));
}

// Each kind reaches the one handler that takes it; a kind no handler takes
// runs none, and the fallback is never mistaken for a handler.
TEST(TakeReport, RunsTheHandlerOfTheReportsKindOnly) {
    const struct {
        LinkReport report;
        const char* taken;  // "": by none
    } cases[] = {
        {report::LogLine{LogTarget::Calib, "x"}, "log:x"},
        {report::TaskFinished{1000, true}, "task:1000"},
        {report::CaptureReady{}, "capture"},
        {report::AdcBlock{}, ""},
        {report::AnsweringAgain{}, ""},
    };
    for (const auto& c : cases) {
        QString taken;
        TakeReport(
            c.report, [&](const report::LogLine& r) { taken += "log:" + r.text; },
            [&](const report::TaskFinished& r) { taken += "task:" + QString::number(r.taskCode); },
            [&](const report::CaptureReady&) { taken += "capture"; });
        EXPECT_EQ(taken, QString::fromUtf8(c.taken));
    }
}

}  // namespace
}  // namespace vantrel
