// The outputs of the page "示波器": the waveform generator, the DC voltage
// and current pages, the TVCC supply, and the two "同步时钟" buttons (on
// the Lua page and the system page). The controls come from this page's own
// form and are put into the places the main window keeps for them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>

#include "outputs/generator_block.h"
#include "pages/page.h"

class QPushButton;
class QString;
class LuaOutBox;

namespace Ui {
class TForm1;
class OutputsPageForm;
}  // namespace Ui
namespace vantrel::outputs {
struct OutputWrite;
}

class OutputsPage final : public Page<Ui::TForm1> {
    Q_DECLARE_TR_FUNCTIONS(OutputsPage)

  public:
    // `luaOut` is MemoLuaOut, where the clock write is reported.
    OutputsPage(const PageContext<Ui::TForm1>& context, LuaOutBox& luaOut);
    ~OutputsPage() override;

    // Start-up: the generator's lists and labels; sends nothing.
    void InitWaveLists();

    // "开始输出" / "停止输出" / a change of any of the six generator boxes /
    // Enter in one of them or the focus leaving it.
    void StartWaveOutput();
    void StopWaveOutput();
    void WaveBoxChanged();
    void WaveBoxDone();

    // A value button copies its caption into the edit and writes it; "输出"
    // writes the edit's text.
    void DcVoltButtonClicked(const QObject* button);
    void DcVoltOut();
    void DcCurrButtonClicked(const QObject* button);
    void DcCurrOut();

    // An item of ComboBoxTVCC was chosen.
    void TvccSelected();

    // Writes the PC's local time to the instrument's clock.
    void SetClock();
    // Where SetClock takes the time from (the PC's clock unless replaced).
    void SetLocalClock(std::function<QDateTime()> now) { localClock_ = std::move(now); }

    const Ui::OutputsPageForm& Controls() const { return *parts_; }
    const std::vector<QPushButton*>& DcVoltButtons() const { return voltButtons_; }
    const std::vector<QPushButton*>& DcCurrButtons() const { return currButtons_; }

  private:
    // False when a message was shown instead.
    bool SendWave(vantrel::outputs::GeneratorEvent event);
    vantrel::outputs::GeneratorSettings WaveSettings() const;
    void QueueWrite(const vantrel::outputs::OutputWrite& write);
    void ShowError(const QString& text);

    LuaOutBox& luaOut_;
    std::unique_ptr<Ui::OutputsPageForm> parts_;
    std::vector<QPushButton*> voltButtons_;
    std::vector<QPushButton*> currButtons_;
    vantrel::outputs::WaveOutput wave_;
    // The boxes' text since their last change was found unusable and said so.
    bool boxTextReported_ = false;
    std::function<QDateTime()> localClock_ = [] { return QDateTime::currentDateTime(); };
};
