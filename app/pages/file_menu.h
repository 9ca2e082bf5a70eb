// The menu "文件" and the tool bar's open and save buttons: "保存" writes the
// capture on the chart as a capture file, the chart as a picture (PNG, PDF, SVG)
// or the measurements and the last meter readings as JSON; "打开" shows a
// saved capture file on the chart, marked as a file, with automatic refresh
// off until the user ticks it again.
#pragma once

#include <optional>
#include <vector>

#include <QCoreApplication>

#include "capture_file/capture_file.h"
#include "pages/page.h"
#include "readings/live_readings.h"

class QCPItemText;
class QFileDialog;
class ScopePage;

namespace Ui {
class TForm1;
}
namespace vantrel::settings {
struct AppIni;
}

class FileMenu final : public Page<Ui::TForm1> {
    Q_DECLARE_TR_FUNCTIONS(FileMenu)

  public:
    FileMenu(const PageContext<Ui::TForm1>& context, ScopePage& scope);

    // The folder the dialogs start in, Main/SaveFolder: where the last file
    // was saved or opened.
    void Load(const vantrel::settings::AppIni& ini);
    void Store(vantrel::settings::AppIni& ini) const;

    // "保存" and the tool bar's save button: asks for a file and a type.
    void Save();
    // "打开" and the tool bar's open button: asks for a capture file.
    void Open();

    // What Save and Open do once the file is chosen. The suffix of `path`
    // chooses what is saved (.csv, .png, .pdf, .json). A failure is shown in
    // a message box "FileMessageBox" and changes nothing; false then.
    // (.svg too.)
    bool SaveTo(const QString& path);
    bool OpenFrom(const QString& path);

    // True while a capture from a file is on the chart and automatic refresh
    // is off: the display leaves the chart alone, and a capture the link had
    // fetched before is dropped, not shown.
    bool HoldsChart();
    // A live capture is on the chart: it replaces the file's, and what the
    // panel says now is its header.
    void LiveCaptureShown();

    void Report(const vantrel::LinkReport& report) override;

  private:
    // The reports it shows.
    void GpioMeterBlock(const vantrel::readings::GpioMeterBlock& block);

    enum class Shown { StartPicture, Live, File };

    // The header of a live capture: the rate and the settings panel as the
    // capture is plotted, the generator as its page shows it.
    vantrel::capture_file::CaptureHeader PanelHeader() const;
    QString GeneratorText() const;
    // Both channels as they are on the chart; empty when a trace is empty.
    bool ChartSamples(std::vector<float>& ch1, std::vector<float>& ch2) const;
    bool SaveSvg(const QString& path, QString& error) const;
    bool WriteFile(const QString& path, const QByteArray& bytes, QString& error) const;
    void Refuse(const QString& text);

    ScopePage& scope_;
    QFileDialog* saveDialog_ = nullptr;
    QFileDialog* openDialog_ = nullptr;
    QCPItemText* fileMark_ = nullptr;
    Shown shown_ = Shown::StartPicture;
    QString shownFile_;
    QString folder_;
    vantrel::capture_file::CaptureHeader header_;
    std::optional<vantrel::readings::GpioMeterBlock> meters_;
};
