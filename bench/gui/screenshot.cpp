// Takes the pictures of the windows for the docs: the program connected to a
// virtual instrument over loopback UDP, automatic refresh on, the main window
// at its start size, one picture per page and per view beside the chart
// (measurements, spectrum, XY), the meter history, a saved capture opened
// again, the page "生产" after two units, and the calibration window; with
// "en", the oscilloscope page alone in English. The station's two units are
// two virtual instruments, each with its CPU ID, one after the other on the
// same port, their serial numbers typed into the page as a scanner would.
//
//   gui_screenshot OUT_DIR [PORT [en]]
//
// Run it under a real X server (xvfb-run) so that the fonts and the window
// frame are those a user sees.

#include <algorithm>
#include <cstdio>
#include <functional>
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
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "Unitcalib.h"
#include "Unitmain.h"
#include "Unitthread.h"
#include "language.h"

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
hardware_version = "0200"

[[step]]
kind = "calibration"
name = "校准表"

[[step]]
kind = "check"
name = "直流 2 V"
settle_ms = 100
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
  [[step.gpio]]
  write = 0x2AA
)toml";

// The second unit of the station picture.
constexpr char kSecondCpuId[] = "3F001A220B51333735303140";
// What the operator takes to put the next unit in its fixture, and to scan
// its label once asked: the line's pace in the picture is that of a line.
constexpr int kSwapMs = 8000;
constexpr int kScanMs = 2000;

bool StartSim(QProcess& sim, const QString& port, const QStringList& more = {}) {
    sim.setProgram(QStringLiteral(VANTREL_SIM_PATH));
    sim.setArguments(QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.1:") + port} +
                     more);
    sim.start();
    if (!sim.waitForReadyRead(5000) || !sim.readLine().startsWith("ready udp")) {
        std::fprintf(stderr, "vantrel-sim did not start\n");
        return false;
    }
    return true;
}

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
    if (!StartSim(sim, port)) {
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
        // The page "生产" after two units that passed, run by the window's
        // own station over its link; the line's pace is the real one, the
        // wait for each serial number and for the next unit included.
        const auto runUntil = [](const std::function<bool()>& done, int ms) {
            QElapsedTimer t;
            t.start();
            while (!done() && t.elapsed() < ms) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            return done();
        };
        if (status == 0 && rest) {
            form1.findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoReadWave"))->setChecked(false);
            const QString plan = dir.filePath(QStringLiteral("plan.toml"));
            QFile file(plan);
            status = file.open(QIODevice::WriteOnly) && file.write(kStationPlan) > 0 ? 0 : 1;
            file.close();
            tabs->setCurrentIndex(tabs->count() - 1);
            ChooseInDialog(form1, "ButtonOpenPlanClick", "OpenDialog1", plan);
            form1.findChild<QLineEdit*>(QStringLiteral("EditStation"))
                ->setText(QStringLiteral("工位 1"));
            form1.findChild<QLineEdit*>(QStringLiteral("EditOperator"))
                ->setText(QStringLiteral("张三"));
            runFor(500);  // the last capture of the automatic refresh
            form1.findChild<QPushButton*>(QStringLiteral("ButtonStart"))->click();
            auto* serial = form1.findChild<QLineEdit*>(QStringLiteral("EditStationSerial"));
            auto* units = form1.findChild<QTableWidget*>(QStringLiteral("TableUnits"));
            const char* const serials[] = {"SN-2026-0001", "SN-2026-0002"};
            for (int u = 0; status == 0 && u < 2; ++u) {
                if (u == 1) {
                    // The first unit is unplugged and, in the time an
                    // operator takes, the next one connected: the station
                    // sees the first one go before the next answers.
                    sim.terminate();
                    sim.waitForFinished(2000);
                    runFor(kSwapMs);
                    status = StartSim(sim, port,
                                      {QStringLiteral("--cpu-id"), QLatin1String(kSecondCpuId)})
                                 ? 0
                                 : 1;
                }
                if (status == 0 && !runUntil([serial] { return serial->isEnabled(); }, 20000)) {
                    std::fprintf(stderr, "unit %d: no serial number asked for\n", u + 1);
                    status = 1;
                }
                if (status == 0) {
                    runFor(kScanMs);
                    serial->setText(QLatin1String(serials[u]));
                    emit serial->returnPressed();
                }
                if (status == 0 &&
                    !runUntil([units, u] { return units->rowCount() == u + 1; }, 20000)) {
                    std::fprintf(stderr, "unit %d: no result\n", u + 1);
                    status = 1;
                }
            }
            runFor(300);
            if (status == 0) {
                status = Save(form1, out.filePath(QStringLiteral("screenshot-station.png")));
            }
            form1.findChild<QPushButton*>(QStringLiteral("ButtonStop"))->click();
            runUntil(
                [&form1] {
                    return form1.findChild<QPushButton*>(QStringLiteral("ButtonStart"))
                        ->isEnabled();
                },
                5000);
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
