// The capture the page "生产" measures for a check, with the test as the
// instrument behind the link's inbox: the sample depth and rate the check
// needs are written first, and only a capture reported after both are
// acknowledged is measured; "自动刷新波形" is on only meanwhile.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <vector>

#include "sequencer/queued_task.h"
#include "station/capture_taker.h"
#include "station/sql_store.h"
#include "station/store_url.h"
#include "support/program_fixture.h"

namespace {

using namespace vantrel::station;
namespace reg = vantrel::reg;

constexpr int kWaitMs = 10000;

constexpr char kPlan[] = R"toml(
[[step]]
kind = "check"
name = "capture"
  [[step.reading]]
  capture = "peak_to_peak_v"
  channel = 1
  min = 1.9
  max = 2.1
  unit = "V"
)toml";

// A 1 kHz sine of `amplitude` volts in 1K samples at 100 kHz, on both
// channels.
std::vector<float> Sine(double amplitude) {
    std::vector<float> wave(1024);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        wave[i] = static_cast<float>(
            amplitude * std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / 100000.0));
    }
    return wave;
}

}  // namespace

class StationCaptureTest : public QObject {
    Q_OBJECT

  private slots:
    void onlyACaptureMadeAfterTheSetUpIsMeasured();
};

void StationCaptureTest::onlyACaptureMadeAfterTheSetUpIsMeasured() {
    WindowFixture f;
    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("plan.toml"));
    {
        QFile file(plan);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kPlan);
    }
    QTimer::singleShot(0, f.form.get(), [&f, plan] {
        auto* dialog = f.form->findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
        QVERIFY(dialog != nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(plan);
        static_cast<QDialog*>(dialog)->accept();
    });
    f.Get<QPushButton>("ButtonOpenPlan")->click();
    auto* start = f.Get<QPushButton>("ButtonStart");
    QVERIFY2(start->isEnabled(), qPrintable(f.Get<QLabel>("LabelState")->text()));
    // The rate list starts elsewhere, so that choosing it shows.
    auto* rate = f.Get<QComboBox>("ComboBoxFreq");
    rate->setCurrentIndex(kCaptureRateIndex + 1);
    start->click();

    // Plays the instrument, woken by the inbox as the link is: every read
    // answered with zeros (the device block too), the capture's set-up
    // writes kept in `setUp` to be acknowledged below.
    std::vector<vantrel::QueuedTask> setUp;
    const std::vector<std::uint8_t> zeros(2 * 256, 0);
    vantrel::Wakeup& wakeup = f.link.inbox.WakeSignal();
    QSocketNotifier notifier(wakeup.Fd(), QSocketNotifier::Read);
    connect(&notifier, &QSocketNotifier::activated, [&] {
        wakeup.Drain();
        while (const auto task = f.Task()) {
            if (task->QueuedTaskCode == vantrel::kTaskRead) {
                f.reports.Report(vantrel::report::RegistersRead{
                    task->QueuedRegister,
                    std::span(zeros).first(2 * std::size_t{task->QueuedCount})});
            } else if (task->QueuedRegister == reg::kSampleDepth ||
                       task->QueuedRegister == reg::kSampleRate) {
                setUp.push_back(*task);
            }
        }
    });
    QVERIFY(QTest::qWaitFor([&] { return setUp.size() == 2; }, kWaitMs));
    QCOMPARE(setUp[0].QueuedRegister, reg::kSampleDepth);
    QCOMPARE(setUp[0].QueuedValue, kCaptureDepthIndex);
    QCOMPARE(setUp[1].QueuedRegister, reg::kSampleRate);
    QCOMPARE(setUp[1].QueuedValue, kCaptureRateIndex);
    QCOMPARE(rate->currentIndex(), kCaptureRateIndex);
    auto* autoRead = f.Get<QCheckBox>("CheckBoxAutoReadWave");
    QVERIFY(!autoRead->isChecked());

    // The last capture of an earlier request, reported before the set-up
    // is acknowledged: made with other settings, it is only shown.
    f.link.capture.Publish(Sine(5.0), Sine(5.0), 1024);
    f.reports.Report(vantrel::report::CaptureReady{});
    for (const vantrel::QueuedTask& w : setUp) {
        f.reports.Report(vantrel::report::WriteAcknowledged{reg::kFnWriteSingle, w.QueuedRegister,
                                                            w.QueuedValue});
    }
    QVERIFY(autoRead->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!f.link.capture.WaveReady(), kWaitMs);
    f.link.capture.Publish(Sine(1.0), Sine(1.0), 1024);
    f.reports.Report(vantrel::report::CaptureReady{});
    QVERIFY(!autoRead->isChecked());

    QVERIFY(QTest::qWaitFor([&] { return f.Get<QTableWidget>("TableUnits")->rowCount() == 1; },
                            kWaitMs));
    QCOMPARE(f.Get<QLabel>("LabelVerdict")->text(), QStringLiteral("PASS"));
    f.Get<QPushButton>("ButtonStop")->click();
    QVERIFY(QTest::qWaitFor([&] { return start->isEnabled(); }, kWaitMs));

    std::string error;
    SqlStore store(*ParseStoreUrl(
        "sqlite:" + dir.filePath(QStringLiteral("station.sqlite")).toStdString(), {}, &error));
    const auto runs = store.ReadRuns({});
    QCOMPARE(runs.size(), std::size_t{1});
    const Measurement& m = runs[0].steps.at(0).measurements.at(0);
    QVERIFY(m.value.has_value());
    QVERIFY2(std::abs(*m.value - 2.0) < 0.01, qPrintable(QString::number(*m.value)));
}

QTEST_MAIN(StationCaptureTest)
#include "station_capture_test.moc"
