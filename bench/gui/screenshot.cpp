// Takes the pictures of the windows for the docs: the program connected to a
// virtual instrument over loopback UDP, automatic refresh on, the main window
// at its start size, one picture per page and per view beside the chart
// (measurements, spectrum, XY), the meter history, a saved capture opened
// again, the page "生产" after two units, and the calibration window; with
// "en", the oscilloscope page alone in English. The window has no unit
// source of its own yet, so the station page's units are the runner tests'
// units in memory; the plan, the runner, the page and the database are the
// program's.
//
//   gui_screenshot OUT_DIR [PORT [en]]
//
// Run it under a real X server (xvfb-run) so that the fonts and the window
// frame are those a user sees.

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "Unitcalib.h"
#include "Unitmain.h"
#include "Unitthread.h"
#include "language.h"
#include "station/station_fakes.h"
#include "station/unit_source.h"

namespace {

int Save(QWidget& window, const QString& path) {
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "%s not written\n", qPrintable(path));
        return 1;
    }
    std::printf("saved: %s (%dx%d)\n", qPrintable(path), window.width(), window.height());
    return 0;
}

// Runs `slot` of the main window, which opens the file dialog `dialog`, and
// chooses `path` in it as a user would.
void ChooseInDialog(QWidget& window, const char* slot, const char* dialog, const QString& path) {
    QTimer::singleShot(0, &window, [&window, dialog, path] {
        auto* d = window.findChild<QFileDialog*>(QLatin1String(dialog));
        if (d == nullptr) {
            return;
        }
        d->selectFile(path);
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog*>(d)->accept();
    });
    QMetaObject::invokeMethod(&window, slot);
}

constexpr char kStationPlan[] = R"toml(
[[step]]
kind = "identify"
name = "识别"
ask_serial = true

[[step]]
kind = "check"
name = "直流 2 V"
  [[step.set]]
  output = "dc_volts"
  value = 2000
  [[step.reading]]
  meter = "ch1_voltage"
  min = 1.95
  max = 2.05
  unit = "V"

[[step]]
kind = "check"
name = "GPIO"
  [[step.gpio]]
  write = 0x155

[[step]]
kind = "check"
name = "Lua"
  [[step.lua]]
  command = "print('ok')"
  expect = "ok"
)toml";

// The units of the station picture, handed out once each.
class PictureUnits final : public vantrel::station::UnitSource {
  public:
    explicit PictureUnits(std::deque<vantrel::station::Unit*> units) : units_(std::move(units)) {}
    vantrel::station::Unit* Next(const std::atomic<bool>&) override {
        const std::lock_guard lock(mutex_);
        if (units_.empty()) {
            return nullptr;
        }
        auto* unit = units_.front();
        units_.pop_front();
        return unit;
    }
    void StopWaiting() override {}  // never waits

  private:
    std::mutex mutex_;
    std::deque<vantrel::station::Unit*> units_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: gui_screenshot OUT_DIR [PORT [en]]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    const QString port = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("31990");
    // In English only the oscilloscope page, as screenshot-scope-en.png.
    const bool english = argc > 3 && qstrcmp(argv[3], "en") == 0;
    if (english && !InstallTranslations(Language::kEnglish)) {
        std::fprintf(stderr, "no English translation found\n");
        return 1;
    }

    QProcess sim;
    sim.setProgram(QStringLiteral(VANTREL_SIM_PATH));
    sim.setArguments({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:") + port});
    sim.start();
    if (!sim.waitForReadyRead(5000) || !sim.readLine().startsWith("ready udp")) {
        std::fprintf(stderr, "vantrel-sim did not start\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Main/CommInterface"), 0);
        s.setValue(QStringLiteral("Main/IPAddr"), QStringLiteral("127.0.0.1"));
    }
    int status = 1;
    {
        LinkShared link;
        TForm1 form1(link, ini);
        TFormCalib formCalib(link, form1);
        form1.SetCalibForm(&formCalib);
        TFormTcp formTcp(link, form1, formCalib);
        form1.findChild<QLineEdit*>(QStringLiteral("EditScanPort"))->setText(port);
        form1.show();
        // The README's demo: a 1 kHz sine of 2 Vpp from the generator page,
        // which the instrument loops back to CH1, the chart's height fitted
        // to it; CH2 carries the instrument's test square.
        form1.findChild<QComboBox*>(QStringLiteral("ComboBoxDacVpp"))
            ->setCurrentText(QStringLiteral("2000"));
        form1.findChild<QPushButton*>(QStringLiteral("ButtonSqrStart"))->click();
        form1.findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoReadWave"))->setChecked(true);
        form1.findChild<QPushButton*>(QStringLiteral("Button5"))->click();

        int plotted = 0;
        QObject::connect(&form1, &TForm1::CapturePlotted, [&plotted] { ++plotted; });
        const auto runFor = [](int ms) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < ms) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            }
        };
        runFor(1500);
        status = plotted > 0 ? 0 : 1;
        if (status != 0) {
            std::fprintf(stderr, "no capture plotted\n");
        }
        // File names by page, in the order of the tabs.
        const char* const pages[] = {"scope", "logic", "lua", "system"};
        auto* tabs = form1.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        const int shown = english ? 1 : std::min(tabs->count(), int(std::size(pages)));
        for (int i = 0; status == 0 && i < shown; ++i) {
            tabs->setCurrentIndex(i);
            runFor(300);
            status =
                Save(form1, out.filePath(QStringLiteral("screenshot-%1%2.png")
                                             .arg(QLatin1String(pages[i]),
                                                  english ? QStringLiteral("-en") : QString())));
        }
        // The rest is taken in Chinese only.
        const bool rest = !english;
        // The views beside the chart, over captures of 16K samples at
        // "100K": 163 periods of the sine, enough for a fine spectrum.
        if (status == 0 && rest) {
            tabs->setCurrentIndex(0);
            form1.findChild<QComboBox*>(QStringLiteral("ComboBoxSampleSize"))->setCurrentIndex(4);
            auto* rate = form1.findChild<QComboBox*>(QStringLiteral("ComboBoxFreq"));
            rate->setCurrentIndex(9);
            emit rate->activated(9);
            runFor(1500);
        }
        const char* const views[][2] = {
            {"TabMeasure", "measure"}, {"TabSpectrum", "spectrum"}, {"TabXY", "xy"}};
        auto* chartViews = form1.findChild<QTabWidget*>(QStringLiteral("ChartViews"));
        for (const auto& view : views) {
            if (status != 0 || !rest) {
                break;
            }
            chartViews->setCurrentWidget(form1.findChild<QWidget*>(QLatin1String(view[0])));
            runFor(800);
            status =
                Save(form1,
                     out.filePath(QStringLiteral("screenshot-%1.png").arg(QLatin1String(view[1]))));
        }
        // The meter history of the run so far, then the capture on the chart
        // saved and opened again ("文件→保存", "文件→打开").
        if (status == 0 && rest) {
            chartViews->setCurrentIndex(0);
            runFor(3000);
            form1.findChild<QAction*>(QStringLiteral("ActionMeterHistory"))->trigger();
            auto* history = form1.findChild<QWidget*>(QStringLiteral("MeterHistoryWindow"));
            runFor(1500);
            status = Save(*history, out.filePath(QStringLiteral("screenshot-meter-history.png")));
            history->close();
        }
        if (status == 0 && rest) {
            const QString capture = dir.filePath(QStringLiteral("capture.csv"));
            ChooseInDialog(form1, "N3Click", "SaveDialog1", capture);
            ChooseInDialog(form1, "N2Click", "OpenDialog1", capture);
            runFor(500);
            status = Save(form1, out.filePath(QStringLiteral("screenshot-reopened.png")));
        }
        // The page "生产" after a unit that passed and one whose DC reading
        // is out of its limits.
        vantrel::station_test::FakeUnit passing;
        vantrel::station_test::FakeUnit failing;
        passing.device.cpuId = "3F001A220B51333735303039";
        passing.readings.meters["ch1_voltage"] = 1.998;
        failing.device.cpuId = "3F001A220B51333735303140";
        failing.serial = "SN-0002";
        failing.readings.meters["ch1_voltage"] = 2.113;
        PictureUnits units({&passing, &failing});
        if (status == 0 && rest) {
            const QString plan = dir.filePath(QStringLiteral("plan.toml"));
            QFile file(plan);
            status = file.open(QIODevice::WriteOnly) && file.write(kStationPlan) > 0 ? 0 : 1;
            file.close();
            form1.SetStationUnits(&units);
            tabs->setCurrentIndex(tabs->count() - 1);
            ChooseInDialog(form1, "ButtonOpenPlanClick", "OpenDialog1", plan);
            form1.findChild<QLineEdit*>(QStringLiteral("EditStation"))
                ->setText(QStringLiteral("工位 1"));
            form1.findChild<QLineEdit*>(QStringLiteral("EditOperator"))
                ->setText(QStringLiteral("张三"));
            form1.findChild<QPushButton*>(QStringLiteral("ButtonStart"))->click();
            runFor(1500);
            if (status == 0) {
                status = Save(form1, out.filePath(QStringLiteral("screenshot-station.png")));
            }
            tabs->setCurrentIndex(0);
        }
        if (status == 0 && rest) {
            form1.findChild<QPushButton*>(QStringLiteral("Button20"))->click();
            runFor(300);
            status = Save(formCalib, out.filePath(QStringLiteral("screenshot-calib.png")));
        }
        std::printf("captures_plotted: %d\n", plotted);
    }
    sim.terminate();
    sim.waitForFinished(2000);
    return status;
}
