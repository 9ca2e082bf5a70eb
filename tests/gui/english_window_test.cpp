// The windows in English: with the program's English translation installed,
// no text a person can read on either window holds a Chinese character:
// captions, items, tool tips, headers, titles, menus, the status bar, the
// charts, the dialogs and message boxes the windows open, and the log lines
// of the actions that need no instrument. The language setting itself: read
// at start-up, written by the menu "语言".

#include <algorithm>

#include <qcustomplot.h>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include "language.h"
#include "support/program_fixture.h"

namespace {

// Han characters and the CJK punctuation and full-width forms around them.
bool HasChinese(const QString& text) {
    static const QRegularExpression cjk(
        QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}"
                       "\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));
    return cjk.match(text).hasMatch();
}

QString Name(const QObject* o) {
    return (o->objectName().isEmpty() ? QStringLiteral("(unnamed)") : o->objectName()) +
           QLatin1Char(' ') + QLatin1String(o->metaObject()->className());
}

// Every text of `o` that a person can read, as "what: text".
QStringList Texts(const QObject* o) {
    QStringList t;
    const auto add = [&t](const QString& what, const QString& text) {
        if (!text.isEmpty()) {
            t << what + QStringLiteral(": ") + text;
        }
    };
    if (const auto* w = qobject_cast<const QWidget*>(o)) {
        add(QStringLiteral("title"), w->windowTitle());
        add(QStringLiteral("tool tip"), w->toolTip());
        add(QStringLiteral("status tip"), w->statusTip());
        add(QStringLiteral("what's this"), w->whatsThis());
    }
    if (const auto* a = qobject_cast<const QAction*>(o)) {
        add(QStringLiteral("action"), a->text());
        add(QStringLiteral("action tip"), a->toolTip());
        add(QStringLiteral("action status"), a->statusTip());
    }
    if (const auto* l = qobject_cast<const QLabel*>(o)) {
        add(QStringLiteral("label"), l->text());
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(o)) {
        add(QStringLiteral("button"), b->text());
    }
    if (const auto* g = qobject_cast<const QGroupBox*>(o)) {
        add(QStringLiteral("group"), g->title());
    }
    if (const auto* m = qobject_cast<const QMenu*>(o)) {
        add(QStringLiteral("menu"), m->title());
    }
    if (const auto* tabs = qobject_cast<const QTabWidget*>(o)) {
        for (int i = 0; i < tabs->count(); ++i) {
            add(QStringLiteral("tab"), tabs->tabText(i));
            add(QStringLiteral("tab tip"), tabs->tabToolTip(i));
        }
    }
    if (const auto* c = qobject_cast<const QComboBox*>(o)) {
        for (int i = 0; i < c->count(); ++i) {
            add(QStringLiteral("item"), c->itemText(i));
        }
        add(QStringLiteral("edit"), c->currentText());
    }
    if (const auto* list = qobject_cast<const QListWidget*>(o)) {
        for (int i = 0; i < list->count(); ++i) {
            add(QStringLiteral("list item"), list->item(i)->text());
        }
    }
    if (const auto* table = qobject_cast<const QTableWidget*>(o)) {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (const QTableWidgetItem* h = table->horizontalHeaderItem(c)) {
                add(QStringLiteral("header"), h->text());
            }
            for (int r = 0; r < table->rowCount(); ++r) {
                if (const QTableWidgetItem* i = table->item(r, c)) {
                    add(QStringLiteral("cell"), i->text());
                }
            }
        }
        for (int r = 0; r < table->rowCount(); ++r) {
            if (const QTableWidgetItem* h = table->verticalHeaderItem(r)) {
                add(QStringLiteral("row header"), h->text());
            }
        }
    }
    if (const auto* e = qobject_cast<const QLineEdit*>(o)) {
        add(QStringLiteral("edit"), e->text());
        add(QStringLiteral("placeholder"), e->placeholderText());
    }
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(o)) {
        add(QStringLiteral("text"), e->toPlainText());
    }
    if (const auto* e = qobject_cast<const QTextEdit*>(o)) {
        add(QStringLiteral("text"), e->toPlainText());
    }
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(o)) {
        add(QStringLiteral("spin box"), s->text());
    }
    if (const auto* d = qobject_cast<const QFileDialog*>(o)) {
        add(QStringLiteral("filters"), d->nameFilters().join(QStringLiteral(";;")));
    }
    if (const auto* box = qobject_cast<const QMessageBox*>(o)) {
        add(QStringLiteral("message"), box->text());
        add(QStringLiteral("details"), box->informativeText());
    }
    if (const auto* bar = qobject_cast<const QStatusBar*>(o)) {
        add(QStringLiteral("status"), bar->currentMessage());
    }
    if (auto* plot = qobject_cast<QCustomPlot*>(const_cast<QObject*>(o))) {
        // Its getters are not const.
        for (QCPAxis* axis : plot->axisRect()->axes()) {
            add(QStringLiteral("axis"), axis->label());
        }
        for (int i = 0; i < plot->plottableCount(); ++i) {
            add(QStringLiteral("trace"), plot->plottable(i)->name());
        }
        for (int i = 0; i < plot->itemCount(); ++i) {
            if (const auto* text = qobject_cast<const QCPItemText*>(plot->item(i))) {
                add(QStringLiteral("chart text"), text->text());
            }
        }
    }
    return t;
}

// Shows every page of every tab control below `root` once, so that what a
// page fills in when it is first shown is there too.
void ShowEveryPage(QWidget& root) {
    for (QTabWidget* tabs : root.findChildren<QTabWidget*>()) {
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
        }
        tabs->setCurrentIndex(current);
    }
}

// The Chinese texts of `root` and everything it owns, each with its owner.
QStringList ChineseTexts(QObject& root) {
    QStringList found;
    QList<QObject*> all = root.findChildren<QObject*>();
    all.prepend(&root);
    for (const QObject* o : all) {
        for (const QString& t : Texts(o)) {
            if (HasChinese(t)) {
                found << Name(o) + QStringLiteral(" ") + t;
            }
        }
    }
    return found;
}

// Adds what `root` shows in Chinese to `found`, once each: a text already
// found at an earlier step is not told again.
void Collect(QObject& root, const QString& where, QStringList& found) {
    for (const QString& f : ChineseTexts(root)) {
        const QString suffix = QStringLiteral(": ") + f;
        const bool known = std::any_of(found.cbegin(), found.cend(),
                                       [&suffix](const QString& s) { return s.endsWith(suffix); });
        if (!known) {
            found << where + suffix;
        }
    }
}

void VerifyNone(const QStringList& found) {
    // One line each: the test's own message would cut a long list.
    for (const QString& f : found) {
        qWarning("%s", qPrintable(f));
    }
    QVERIFY2(found.isEmpty(),
             qPrintable(QStringLiteral("%1 Chinese texts in English").arg(found.size())));
}

// Runs `slot` of the main window, which opens a modal dialog; the dialog's
// texts are collected and it is closed before the slot returns.
void CollectModal(WindowFixture& p, const char* slot, QStringList& found) {
    bool seen = false;
    QTimer::singleShot(0, p.form.get(), [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            return;
        }
        seen = true;
        Collect(*dialog, QLatin1String(slot), found);
        static_cast<QDialog*>(dialog)->reject();
    });
    QVERIFY(QMetaObject::invokeMethod(p.form.get(), slot));
    QVERIFY2(seen, slot);
}

void Click(QWidget& root, const char* name) {
    auto* b = root.findChild<QAbstractButton*>(QLatin1String(name));
    QVERIFY2(b != nullptr, name);
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
}

}  // namespace

class EnglishWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void languageFollowsTheSettingThenTheSystem_data();
    void languageFollowsTheSettingThenTheSystem();
    void mainWindowHasNoChineseText();
    void calibrationWindowHasNoChineseText();
    void menuWritesTheLanguageForTheNextStart();
};

void EnglishWindowTest::initTestCase() {
    // The program's own translation, from the build folder.
    QVERIFY(InstallTranslations(Language::kEnglish));
}

void EnglishWindowTest::languageFollowsTheSettingThenTheSystem_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("english");
    QTest::newRow("zh on an English system") << "zh"
                                             << "en_US" << false;
    QTest::newRow("en on a Chinese system") << "en"
                                            << "zh_CN" << true;
    QTest::newRow("written by hand") << " EN "
                                     << "zh_CN" << true;
    QTest::newRow("empty, mainland Chinese") << ""
                                             << "zh_CN" << false;
    QTest::newRow("empty, traditional Chinese") << ""
                                                << "zh_TW" << false;
    QTest::newRow("empty, German") << ""
                                   << "de_DE" << true;
    QTest::newRow("empty, C locale") << ""
                                     << "C" << true;
    QTest::newRow("unknown value follows the system") << "fr"
                                                      << "zh_CN" << false;
}

void EnglishWindowTest::languageFollowsTheSettingThenTheSystem() {
    QFETCH(QString, setting);
    QFETCH(QString, system);
    QFETCH(bool, english);
    QCOMPARE(ChooseLanguage(setting, QLocale(system)) == Language::kEnglish, english);
}

void EnglishWindowTest::mainWindowHasNoChineseText() {
    WindowFixture p;
    QStringList found;
    ShowEveryPage(*p.form);
    Collect(*p.form, QStringLiteral("start"), found);

    // The actions that need no instrument, each leaving its lines or texts.
    Click(*p.form, "Button2");  // a scan over USB: refused with a log line
    Click(*p.form, "Button104");
    Click(*p.form, "Button103");
    Click(*p.form, "ButtonStopUpgrade");
    Click(*p.form, "Button34");  // a Lua download without a file
    Click(*p.form, "Button8");
    Click(*p.form, "ButtonSqrStart");
    Click(*p.form, "ButtonSetClock");
    Click(*p.form, "Button5");
    Collect(*p.form, QStringLiteral("after the buttons"), found);
    Click(*p.form, "ButtonSqrStop");
    Collect(*p.form, QStringLiteral("output stopped"), found);

    // The status bar's connection line, as the link's reports set it.
    vantrel::SerialStatus lost;
    lost.lost = true;
    p.reports.Report(vantrel::report::SerialStateChanged{lost});
    Collect(*p.form, QStringLiteral("port lost"), found);
    p.reports.Report(vantrel::report::SerialStateChanged{});
    p.reports.Report(vantrel::report::NotAnswering{5, 12000});
    Collect(*p.form, QStringLiteral("not answering"), found);
    p.reports.Report(vantrel::report::NotAnswering{5, -1});
    Collect(*p.form, QStringLiteral("not answering"), found);
    p.reports.Report(vantrel::report::CaptureRate{24.5});
    Collect(*p.form, QStringLiteral("capture rate"), found);

    // The dialogs, modal ones closed as soon as they are read.
    CollectModal(p, "Button92Click", found);   // serial port settings
    CollectModal(p, "N2Click", found);         // open a capture
    CollectModal(p, "N3Click", found);         // save
    CollectModal(p, "Button105Click", found);  // firmware file
    Click(*p.form, "ButtonRecord");            // the recording folder, not modal
    Collect(*p.form, QStringLiteral("recording folder"), found);
    if (auto* folder = p.form->findChild<QFileDialog*>(); folder != nullptr) {
        folder->reject();
    }
    p.Get<QAction>("ActionMeterHistory")->trigger();
    QCoreApplication::processEvents();
    Collect(*p.form, QStringLiteral("meter history"), found);
    p.Get<QAction>("ActionLanguageChinese")->trigger();
    QVERIFY(p.form->findChild<QMessageBox*>(QStringLiteral("LanguageChangedBox")) != nullptr);
    Collect(*p.form, QStringLiteral("language changed"), found);
    VerifyNone(found);
}

void EnglishWindowTest::calibrationWindowHasNoChineseText() {
    WindowFixture p;
    TFormCalib calib(p.link, *p.form);
    calib.RegisterPages(p.reports);
    calib.show();
    QCoreApplication::processEvents();
    QStringList found;
    ShowEveryPage(calib);
    Collect(calib, QStringLiteral("start"), found);
    // The row below the log: read, fill, calibration mode on and off.
    for (const char* name : {"Button12", "Button38", "Button17", "Button20"}) {
        Click(calib, name);
    }
    Collect(calib, QStringLiteral("after the buttons"), found);
    VerifyNone(found);
}

void EnglishWindowTest::menuWritesTheLanguageForTheNextStart() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Main/Language"), QStringLiteral("en"));
    }
    QCOMPARE(vantrel::settings::ReadAppIni(ini).language, QStringLiteral("en"));
    LinkShared link;
    auto form = std::make_unique<TForm1>(link, ini);
    const auto action = [&form](const char* name) {
        return form->findChild<QAction*>(QLatin1String(name));
    };
    QVERIFY(action("ActionLanguageEnglish")->isChecked());
    QVERIFY(!action("ActionLanguageSystem")->isChecked());

    // Written at once, and said to apply from the next start.
    action("ActionLanguageSystem")->trigger();
    QCOMPARE(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("Main/Language")),
             QVariant(QString()));
    auto* box = form->findChild<QMessageBox*>(QStringLiteral("LanguageChangedBox"));
    QVERIFY(box != nullptr);
    QVERIFY2(box->text().contains(QStringLiteral("started again")), qPrintable(box->text()));
    box->close();
    action("ActionLanguageChinese")->trigger();
    QCOMPARE(vantrel::settings::ReadAppIni(ini).language, QStringLiteral("zh"));

    // The next start shows the choice, and its close keeps it.
    form = std::make_unique<TForm1>(link, ini);
    QVERIFY(action("ActionLanguageChinese")->isChecked());
    form->close();
    QCOMPARE(vantrel::settings::ReadAppIni(ini).language, QStringLiteral("zh"));
}

QTEST_MAIN(EnglishWindowTest)
#include "english_window_test.moc"
