// A capture written by vantrel-cli from the virtual instrument opens in the
// window with the very samples of the file.
#include <bit>

#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>

#include "support/chart_checks.h"
#include "support/program_fixture.h"
#include "support/simulator.h"

// Runs the command-line program in a process of its own against a simulated instrument on loopback
// UDP, reads the CSV it writes with a plain parser, then opens that CSV in the window and compares
// both chart graphs with the parsed rows. The two sides are compared as bit patterns of 32-bit
// floats, so equality is exact and no tolerance can hide a rounding step. The simulator has to be
// up first, because its port goes into the arguments of the process.
class FileSimTest : public QObject {
    Q_OBJECT

  private slots:
    void captureOfTheCliOpensInTheWindow();
};

void FileSimTest::captureOfTheCliOpensInTheWindow() {
    // Port 0 lets the system pick a free port, so the real number is read back before the program
    // is started.
    Simulator sim({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0")});
    const int port = sim.UdpPort();
    QVERIFY(port > 0);
    WindowFixture p;
    const QString csv = p.dir.filePath(QStringLiteral("cli.csv"));
    QProcess cli;
    cli.start(QStringLiteral(VANTREL_CLI_PATH),
              {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(port),
               QStringLiteral("capture"), QStringLiteral("--depth"), QStringLiteral("2K"),
               QStringLiteral("--rate"), QStringLiteral("500K"), QStringLiteral("--csv"), csv});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);

    // The rows as a plain CSV reader sees them, past the "#" lines.
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    std::vector<std::uint32_t> rows[2];
    bool columns = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith('#') || line.isEmpty()) {
            continue;
        }
        if (!columns) {
            QCOMPARE(line, QByteArray("time_s,ch1_v,ch2_v"));
            columns = true;
            continue;
        }
        const QList<QByteArray> cells = line.split(',');
        QCOMPARE(cells.size(), 3);
        for (int c = 0; c < 2; ++c) {
            bool ok = false;
            // Cell 0 is the time, so channel c stands in cell c + 1.
            rows[c].push_back(std::bit_cast<std::uint32_t>(cells[c + 1].toFloat(&ok)));
            QVERIFY(ok);
        }
    }
    QCOMPARE(rows[0].size(), std::size_t{2048});

    // The timer is set before N2Click because that call runs the dialog to its end: the callback
    // fires inside it.
    QTimer::singleShot(0, p.form.get(), [&p, csv] {
        auto* dialog = p.form->findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
        QVERIFY(dialog != nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(csv);
        static_cast<QDialog*>(dialog)->accept();
    });
    QVERIFY(QMetaObject::invokeMethod(p.form.get(), "N2Click"));
    for (int c = 0; c < 2; ++c) {
        const QCPGraph* g = Chart1(p)->graph(c);
        std::vector<std::uint32_t> shown;
        for (const QCPGraphData& d : *g->data()) {
            // The graph keeps doubles; a float widens to double exactly, so narrowing gives back
            // the same bits.
            shown.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(d.value)));
        }
        QVERIFY(shown == rows[c]);
        QCOMPARE(g->data()->at(1)->key, 2.0);  // µs at 500K
    }
}

QTEST_MAIN(FileSimTest)
#include "file_sim_test.moc"
