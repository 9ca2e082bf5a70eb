/*
 * Saves what the chart shows and puts saved captures back on it. Save and Open only ask for a
 * path; SaveTo and OpenFrom do the work and keep the folder for the next dialog. shown_,
 * shownFile_ and header_ describe the chart's present content: OpenFrom sets them for a file,
 * LiveCaptureShown for a live capture, and a CSV or JSON save takes its header from there, not
 * from the panel at that moment. Meter readings arrive separately through Report and go into the
 * JSON only.
 */
#include "pages/file_menu.h"

#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSaveFile>
#include <QScrollBar>
#include <QSvgGenerator>

#include <qcustomplot.h>

#include "capture_file/capture_report.h"
#include "link_shared.h"
#include "pages/message_box.h"
#include "pages/scope_page.h"
#include "scope/capture_settings.h"
#include "settings/app_ini.h"
#include "ui_Unitmain.h"

namespace capture_file = vantrel::capture_file;

namespace {

// One name filter per kind of file "保存" writes, in the order of SaveKinds.
struct SaveKind {
    const char* suffix;
    const char* filter;
};
constexpr SaveKind kSaveKinds[] = {
    {"csv", QT_TRANSLATE_NOOP("FileMenu", "采集文件 (*.csv)")},
    {"png", QT_TRANSLATE_NOOP("FileMenu", "PNG图片 (*.png)")},
    {"pdf", QT_TRANSLATE_NOOP("FileMenu", "PDF文件 (*.pdf)")},
    {"svg", QT_TRANSLATE_NOOP("FileMenu", "SVG图片 (*.svg)")},
    {"json", QT_TRANSLATE_NOOP("FileMenu", "测量与仪表 (*.json)")},
};
const char* const kOpenFilter = QT_TRANSLATE_NOOP("FileMenu", "采集文件 (*.csv)");

}  // namespace

FileMenu::FileMenu(const PageContext<Ui::TForm1>& context, ScopePage& scope)
    : Page(context), scope_(scope) {
    saveDialog_ = new QFileDialog(&window_);
    saveDialog_->setObjectName(QStringLiteral("SaveDialog1"));
    saveDialog_->setOption(QFileDialog::DontUseNativeDialog);
    saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (const SaveKind& k : kSaveKinds) {
        filters << tr(k.filter);
    }
    saveDialog_->setNameFilters(filters);
    // The window's one open dialog, shared with the Lua and upgrade pages.
    openDialog_ = window_.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
    // Created here only when the window has none yet; the object name is what the lookup above
    // goes by.
    if (openDialog_ == nullptr) {
        openDialog_ = new QFileDialog(&window_);
        openDialog_->setObjectName(QStringLiteral("OpenDialog1"));
        openDialog_->setOption(QFileDialog::DontUseNativeDialog);
    }

    fileMark_ = new QCPItemText(ui.Chart1);
    fileMark_->setObjectName(QStringLiteral("FileMark"));
    fileMark_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A position given as a ratio of the axis rectangle keeps the mark in the top left corner
    // however the axes are zoomed or moved.
    fileMark_->position->setType(QCPItemPosition::ptAxisRectRatio);
    fileMark_->position->setCoords(0.01, 0.01);
    // Readable over either trace.
    fileMark_->setColor(Qt::white);
    fileMark_->setBrush(QColor(0, 0, 0, 190));
    fileMark_->setPadding(QMargins(4, 2, 4, 2));
    fileMark_->setClipToAxisRect(true);
    fileMark_->setVisible(false);
}

void FileMenu::Load(const vantrel::settings::AppIni& ini) {
    folder_ = ini.saveFolder;
}

void FileMenu::Store(vantrel::settings::AppIni& ini) const {
    ini.saveFolder = folder_;
}

void FileMenu::Save() {
    if (!folder_.isEmpty()) {
        saveDialog_->setDirectory(folder_);
    }
    if (saveDialog_->exec() != QDialog::Accepted || saveDialog_->selectedFiles().isEmpty()) {
        return;
    }
    QString path = saveDialog_->selectedFiles().constFirst();
    if (QFileInfo(path).suffix().isEmpty()) {
        // The filters were set in the order of kSaveKinds, so a filter's index finds its suffix:
        // "a" with the PNG filter becomes "a.png". indexOf gives -1 for a filter not in the list,
        // which max turns into 0, the CSV entry.
        const int kind =
            static_cast<int>(saveDialog_->nameFilters().indexOf(saveDialog_->selectedNameFilter()));
        path += QLatin1Char('.') + QLatin1String(kSaveKinds[std::max(kind, 0)].suffix);
    }
    SaveTo(path);
}

void FileMenu::Open() {
    // Mode and filter are set at each call because the dialog is shared, and another page may have
    // left its own in it.
    openDialog_->setFileMode(QFileDialog::ExistingFile);
    openDialog_->setNameFilter(tr(kOpenFilter));
    if (!folder_.isEmpty()) {
        openDialog_->setDirectory(folder_);
    }
    if (openDialog_->exec() != QDialog::Accepted || openDialog_->selectedFiles().isEmpty()) {
        return;
    }
    OpenFrom(openDialog_->selectedFiles().constFirst());
}

bool FileMenu::SaveTo(const QString& path) {
    // Lower case, so that "A.PNG" is saved as a picture too.
    const QString suffix = QFileInfo(path).suffix().toLower();
    folder_ = QFileInfo(path).absolutePath();
    QString error;
    // Pictures need no capture: the start picture can be saved this way, while CSV and JSON are
    // refused for it further down.
    if (suffix == QLatin1String("png") || suffix == QLatin1String("pdf")) {
        // The chart as it is on the screen, at its size on the screen.
        const bool saved =
            suffix == QLatin1String("png") ? ui.Chart1->savePng(path) : ui.Chart1->savePdf(path);
        if (!saved) {
            Refuse(tr("无法保存图片：%1").arg(path));
        }
        return saved;
    }
    if (suffix == QLatin1String("svg")) {
        if (!SaveSvg(path, error)) {
            Refuse(tr("无法保存图片 %1：%2").arg(path, error));
            return false;
        }
        return true;
    }
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("json")) {
        Refuse(tr("无法保存为“.%1”：可保存为 .csv、.png、.pdf、.svg 或 .json").arg(suffix));
        return false;
    }
    std::vector<float> ch1;
    std::vector<float> ch2;
    // shown_ is tested first, so that points on the chart before the first capture do not pass for
    // one. ChartSamples also refuses traces of unequal length.
    if (shown_ == Shown::StartPicture || !ChartSamples(ch1, ch2)) {
        Refuse(tr("图上没有采集的波形，没有保存。"));
        return false;
    }
    // The report gets a file name only while a file's capture is on the chart; for a live one the
    // name is a null string.
    const QByteArray bytes =
        suffix == QLatin1String("csv")
            ? capture_file::FormatCapture(header_, ch1, ch2)
            : capture_file::CaptureReportJson(
                  header_, shown_ == Shown::File ? shownFile_ : QString(), ch1, ch2, meters_);
    if (!WriteFile(path, bytes, error)) {
        Refuse(tr("无法保存 %1：%2").arg(path, error));
        return false;
    }
    return true;
}

bool FileMenu::OpenFrom(const QString& path) {
    folder_ = QFileInfo(path).absolutePath();
    const capture_file::ReadResult read = capture_file::ReadCaptureFile(path);
    // The file is read completely before the chart, the mark or the header is touched, so an
    // unreadable file leaves the capture on the chart as it was.
    if (!read.capture) {
        Refuse(tr("无法打开 %1：%2").arg(path, read.error));
        return false;
    }
    const capture_file::Capture& c = *read.capture;
    // A capture on the chart that the link keeps refreshing would replace
    // the file's at once.
    ui.CheckBoxAutoReadWave->setChecked(false);
    scope_.ShowCapture(c.ch1, c.ch2, c.header.sampleRateHz);
    header_ = c.header;
    shown_ = Shown::File;
    shownFile_ = QFileInfo(path).fileName();
    fileMark_->setText(tr("文件：%1（不是实时波形）").arg(shownFile_));
    fileMark_->setVisible(true);
    // A queued replot waits for the event loop, so several requests in a row end in one drawing.
    ui.Chart1->replot(QCustomPlot::rpQueuedReplot);
    return true;
}

bool FileMenu::HoldsChart() {
    // Ticking automatic refresh ends the hold at once, though shown_ stays File until
    // LiveCaptureShown runs.
    if (shown_ != Shown::File || ui.CheckBoxAutoReadWave->isChecked()) {
        return false;
    }
    // Left set, the flag of a capture fetched earlier would outlast the hold and pass for a fresh
    // one.
    if (link_.capture.WaveReady()) {
        link_.capture.ClearWaveReady();
    }
    return true;
}

void FileMenu::LiveCaptureShown() {
    // The panel is read when the capture is shown, so that settings changed afterwards do not get
    // into the header of a capture saved later.
    header_ = PanelHeader();
    shown_ = Shown::Live;
    shownFile_.clear();
    // Only the disappearing mark needs a redraw from here; with no mark showing, a run of live
    // captures causes no extra one.
    if (fileMark_->visible()) {
        fileMark_->setVisible(false);
        ui.Chart1->replot(QCustomPlot::rpQueuedReplot);
    }
}

void FileMenu::GpioMeterBlock(const vantrel::readings::GpioMeterBlock& block) {
    // Only the latest block is kept. Before the first one meters_ is empty, and the JSON report is
    // given that empty value.
    meters_ = block;
}

capture_file::CaptureHeader FileMenu::PanelHeader() const {
    capture_file::CaptureHeader h;
    h.capturedUtc = QDateTime::currentDateTimeUtc();
    h.sampleRateHz = vantrel::scope::SampleRate(ui.ComboBoxFreq->currentIndex());
    h.mode = capture_file::ModeText(ui.ComboBoxDSO_Mode->currentIndex());
    const int ch1Range = scope_.Ch1Gain()->checkedId();
    const int ch2Range = scope_.Ch2Gain()->checkedId();
    // checkedId gives -1 while no button of the group is checked; the header's field then keeps
    // its default.
    if (ch1Range >= 0) {
        h.ch1Range = ch1Range;
    }
    if (ch2Range >= 0) {
        h.ch2Range = ch2Range;
    }
    h.triggerMode = capture_file::TriggerModeText(ui.ComboBoxTrigMode->currentIndex());
    h.triggerChannel = capture_file::TriggerChannelText(ui.ComboBoxTrigChan->currentIndex());
    h.triggerEdge = capture_file::TriggerEdgeText(ui.ComboBoxTrigEdge->currentIndex());
    h.triggerLevel = ui.ScrollBarTrigLevel->value();
    h.triggerPosition = ui.ScrollBarTrigPos->value();
    h.generator = GeneratorText();
    return h;
}

QString FileMenu::GeneratorText() const {
    const auto* state = window_.findChild<QLabel*>(QStringLiteral("LabelDacState"));
    // With no such label the text is empty, which stays distinct from "off".
    if (state == nullptr) {
        return {};
    }
    // The page tags the label 1 while the output is on, whatever its
    // caption's language.
    if (state->property("Tag").toInt() != 1) {
        return QStringLiteral("off");
    }
    // A box that is not found gives an empty piece, and the rest of the line is still written.
    const auto text = [this](const char* name) {
        const auto* box = window_.findChild<QComboBox*>(QLatin1String(name));
        return box != nullptr ? box->currentText() : QString();
    };
    // The five texts are put in by one arg call, so a "%1" inside a box's text would not be
    // replaced in turn. The last % has no digit after it and stays as it is: a duty of 50 ends the
    // line with "duty 50 %".
    return QStringLiteral("%1 %2 Hz %3 mVpp offset %4 mV duty %5 %")
        .arg(text("ComboBoxWaveType"), text("ComboBoxSqrFreq"), text("ComboBoxDacVpp"),
             text("ComboBoxDacOffset"), text("ComboBoxDuty"));
}

bool FileMenu::ChartSamples(std::vector<float>& ch1, std::vector<float>& ch2) const {
    // The traces hold each sample widened to double: narrowed back they are
    // the samples the link delivered, bit for bit.
    std::vector<float>* const out[] = {&ch1, &ch2};
    // Graph 0 goes to ch1 and graph 1 to ch2, so the chart must have both. The container is sorted
    // by key, which gives the samples in their order along the x axis. Samples are appended, so
    // the vectors have to come in empty.
    for (int g = 0; g < 2; ++g) {
        const QSharedPointer<QCPGraphDataContainer> data = ui.Chart1->graph(g)->data();
        out[g]->reserve(static_cast<std::size_t>(data->size()));
        for (const QCPGraphData& point : *data) {
            out[g]->push_back(static_cast<float>(point.value));
        }
    }
    return !ch1.empty() && ch1.size() == ch2.size();
}

bool FileMenu::SaveSvg(const QString& path, QString& error) const {
    // The chart draws itself into the SVG as onto the screen, at its size
    // there; the file replaces an old one only once it is whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const QSize size = ui.Chart1->size();
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    // Size and view box are equal, so one SVG unit is one pixel of the chart widget.
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QStringLiteral("Vantrel"));
    QCPPainter painter;
    // Returning without commit discards what was written, and an old file at the path remains.
    if (!painter.begin(&svg)) {
        error = QStringLiteral("SVG");
        return false;
    }
    ui.Chart1->toPainter(&painter, size.width(), size.height());
    // QSvgGenerator writes its document to the device when painting ends, so this has to come
    // before the commit; otherwise the file would be stored incomplete.
    painter.end();
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool FileMenu::WriteFile(const QString& path, const QByteArray& bytes, QString& error) const {
    // Written beside the old file and renamed over it: a failure leaves the
    // old one as it was.
    QSaveFile file(path);
    // The order matters: commit is reached only when the file opened and every byte was taken, so
    // a short write never replaces the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void FileMenu::Refuse(const QString& text) {
    OpenMessageBox(window_, QMessageBox::Warning, QStringLiteral("FileMessageBox"), text);
}

void FileMenu::Report(const vantrel::LinkReport& report) {
    vantrel::TakeReport(
        report, [this](const vantrel::report::GpioMeterBlock& r) { GpioMeterBlock(r.block); });
}
