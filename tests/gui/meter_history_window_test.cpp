// The meter history window: opened from "查看→仪表历史", it draws the meters
// picked in app.ini from the readings the window has had, adds new ones as
// they come, exports the history as a meter log, and keeps the picks and the
// save folder in app.ini.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include "support/chart_checks.h"
#include "support/program_fixture.h"

namespace {

vantrel::readings::GpioMeterBlock Block(float ch1) {
    vantrel::readings::GpioMeterBlock b;
    b.meters.fill(0.25F);
    b.meters[0] = ch1;
    b.meters[7] = 25.5F;
    return b;
}

}  // namespace

class MeterHistoryTest : public QObject {
    Q_OBJECT

  private slots:
    void drawsExportsAndKeepsItsPicks();
};

void MeterHistoryTest::drawsExportsAndKeepsItsPicks() {
    WindowFixture p([](QSettings& ini) {
        // A list: QSettings would quote a text with commas.
        ini.setValue(
            QStringLiteral("Main/HistoryMeters"),
            QStringList{QStringLiteral("ch1_voltage_v"), QStringLiteral("ntc_temperature_degc")});
    });
    for (const float v : {1.0F, 2.0F, 3.0F}) {
        p.reports.Report(vantrel::report::GpioMeterBlock{Block(v)});
    }
    p.Get<QAction>("ActionMeterHistory")->trigger();
    auto* window = p.Get<QWidget>("MeterHistoryWindow");
    QVERIFY(window->isVisible());
    auto* chart = p.Get<QCustomPlot>("ChartMeterHistory");
    QCOMPARE(chart->graph(0)->dataCount(), 3);
    QCOMPARE(chart->graph(0)->data()->at(2)->value, 3.0);
    QCOMPARE(chart->graph(7)->data()->at(0)->value, 25.5);
    const bool visible[] = {true, false, false, false, false, false, false, true};
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(chart->graph(i)->visible(), visible[i]);
    }
    // Readings on their time: seconds since the epoch, now.
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    QVERIFY(std::abs(chart->graph(0)->data()->at(0)->key - now) < 60);

    // A new reading is drawn by the window's next redraw.
    p.reports.Report(vantrel::report::GpioMeterBlock{Block(4.0F)});
    QTRY_COMPARE_WITH_TIMEOUT(chart->graph(0)->dataCount(), 4, 5000);
    p.Get<QCheckBox>("CheckBoxHistory1")->setChecked(true);
    p.Get<QCheckBox>("CheckBoxHistory7")->setChecked(false);
    QVERIFY(chart->graph(1)->visible());

    const QString csv = p.dir.filePath(QStringLiteral("history"));
    QTimer::singleShot(0, window, [&] {
        auto* dialog = window->findChild<QFileDialog*>(QStringLiteral("HistoryDialog"));
        QVERIFY(dialog != nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(csv);
        static_cast<QDialog*>(dialog)->accept();
    });
    p.Get<QPushButton>("ButtonHistoryExport")->click();
    QFile f(csv + QStringLiteral(".csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 4 + 4 + 1);  // "#" lines, columns, four rows, the last line's end
    QVERIFY(lines[3].startsWith("time_utc,ch1_voltage_v,"));
    QVERIFY(lines[7].endsWith(",4,0.25,0.25,0.25,0.25,0.25,0.25,25.5"));

    // The picks are kept at close.
    p.form->close();
    QSettings kept(p.IniPath(), QSettings::IniFormat);
    QCOMPARE(kept.value(QStringLiteral("Main/HistoryMeters")).toStringList(),
             (QStringList{QStringLiteral("ch1_voltage_v"), QStringLiteral("ch2_voltage_v")}));
}

QTEST_MAIN(MeterHistoryTest)
#include "meter_history_window_test.moc"
