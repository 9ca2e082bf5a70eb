// The windows fit the screen they open on and read on every page: no control
// outside its window, no two controls on top of each other, no caption, value,
// tab or list item cut. CTest runs this on several offscreen screens and scale
// factors (see CMakeLists.txt), in Chinese and in English, the language
// chosen from the locale as the program chooses it.

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "language.h"
#include "support/program_fixture.h"
#include "window_place.h"

namespace {

QString Name(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty()) {
        name = QStringLiteral("(unnamed)");
    }
    return name + QLatin1Char(' ') + QLatin1String(w->metaObject()->className());
}

QString Rect(const QRect& r) {
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The widgets whose inner parts are their own business: they are checked as
// a whole and not walked into.
bool IsLeaf(const QWidget* w) {
    if (qobject_cast<const QScrollArea*>(w) != nullptr) {
        return false;
    }
    return qobject_cast<const QComboBox*>(w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<const QAbstractSlider*>(w) != nullptr ||
           qobject_cast<const QAbstractScrollArea*>(w) != nullptr ||
           qobject_cast<const QLineEdit*>(w) != nullptr || w->inherits("QCustomPlot");
}

// A scroll area's viewport holds a page that is allowed to be larger than it.
bool ScrollsItsChild(const QWidget* w) {
    const auto* area = qobject_cast<const QScrollArea*>(w->parentWidget());
    return area != nullptr && area->viewport() == w;
}

int Advance(const QWidget* w, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
    }
    return widest;
}

// Why `w` cuts its text, or empty when it shows all of it.
QString TextCut(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || label->wordWrap()) {
            if (label->wordWrap() && label->height() < label->heightForWidth(label->width())) {
                return QStringLiteral("wrapped text needs %1 px height")
                    .arg(label->heightForWidth(label->width()));
            }
            return {};
        }
        const QSize need = label->sizeHint();
        if (label->width() < need.width() || label->height() < need.height()) {
            return QStringLiteral("\"%1\" needs %2x%3")
                .arg(label->text())
                .arg(need.width())
                .arg(need.height());
        }
        return {};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        if (button->text().isEmpty()) {
            return {};
        }
        QStyleOptionButton opt;
        opt.initFrom(button);
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(w) != nullptr) {
            contents = QStyle::SE_CheckBoxContents;
        } else if (qobject_cast<const QRadioButton*>(w) != nullptr) {
            contents = QStyle::SE_RadioButtonContents;
        } else if (const auto* tool = qobject_cast<const QToolButton*>(w)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
                return {};
            }
        }
        const QRect room = w->style()->subElementRect(contents, &opt, w);
        const int need = Advance(w, button->text()) +
                         (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
        const int needH = w->fontMetrics().height();
        if (room.width() < need || room.height() < needH) {
            return QStringLiteral("\"%1\" needs %2x%3 inside, has %4x%5")
                .arg(button->text())
                .arg(need)
                .arg(needH)
                .arg(room.width())
                .arg(room.height());
        }
        return {};
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                           QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i) {
            // What the text inks, and in an editable box the margins of its
            // line edit.
            const int need = combo->fontMetrics().boundingRect(combo->itemText(i)).width() +
                             (combo->isEditable() ? 4 : 0);
            if (field.width() < need) {
                return QStringLiteral("item \"%1\" needs %2 px, the box shows %3")
                    .arg(combo->itemText(i))
                    .arg(need)
                    .arg(field.width());
            }
        }
        if (field.height() < combo->fontMetrics().height()) {
            return QStringLiteral("its field is %1 px high").arg(field.height());
        }
        return {};
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        // A line edit shows its text inside its frame and two pixels each side.
        const int frame = edit->hasFrame() ? 2 * edit->style()->pixelMetric(
                                                     QStyle::PM_DefaultFrameWidth, nullptr, edit)
                                           : 0;
        const QMargins m = edit->textMargins();
        const int room = edit->width() - frame - 4 - m.left() - m.right();
        const int need = Advance(edit, edit->text());
        if (room < need || edit->height() - frame < edit->fontMetrics().height()) {
            return QStringLiteral("\"%1\" needs %2 px, has %3")
                .arg(edit->text())
                .arg(need)
                .arg(room);
        }
        return {};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
        if (group->width() < group->minimumSizeHint().width()) {
            return QStringLiteral("title \"%1\" needs %2 px")
                .arg(group->title())
                .arg(group->minimumSizeHint().width());
        }
        return {};
    }
    if (const auto* bar = qobject_cast<const QTabBar*>(w)) {
        const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            if (!bar->rect().contains(tab) || tab.width() < Advance(bar, bar->tabText(i)) + space) {
                return QStringLiteral("tab \"%1\" is %2 in a bar of %3")
                    .arg(bar->tabText(i), Rect(tab), Rect(bar->rect()));
            }
        }
    }
    return {};
}

// How much room the window has: at its start size every page fits it, in a
// smaller window the pages scroll.
enum class Room { kFits, kScrolls };

// Walks the widgets shown inside `parent`.
void Walk(const QWidget* parent, Room room, QStringList& faults) {
    QList<const QWidget*> shown;
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (w != nullptr && !w->isWindow() && w->isVisible()) {
            shown << w;
        }
    }
    for (int i = 0; i < shown.size(); ++i) {
        const QWidget* w = shown[i];
        const bool scrolls = room == Room::kScrolls && ScrollsItsChild(parent);
        if (!scrolls && !parent->rect().contains(w->geometry())) {
            faults << QStringLiteral("%1 at %2 lies outside %3 of %4")
                          .arg(Name(w), Rect(w->geometry()), Rect(parent->rect()), Name(parent));
        }
        const QString cut = TextCut(w);
        if (!cut.isEmpty()) {
            faults << QStringLiteral("%1 (%2) cuts its text: %3")
                          .arg(Name(w), Rect(w->geometry()), cut);
        }
        for (int j = i + 1; j < shown.size(); ++j) {
            if (w->geometry().intersects(shown[j]->geometry())) {
                faults << QStringLiteral("%1 at %2 overlaps %3 at %4")
                              .arg(Name(w), Rect(w->geometry()), Name(shown[j]),
                                   Rect(shown[j]->geometry()));
            }
        }
        if (!IsLeaf(w)) {
            Walk(w, room, faults);
        }
    }
}

// Every page of every tab control in `window`, the tab controls inside a page
// with it; `check` runs with each combination shown.
void ForEveryPage(QWidget& window, const std::function<void(const QString&)>& check) {
    std::function<void(const QWidget&, const QString&)> visit = [&](const QWidget& root,
                                                                    const QString& where) {
        QList<QTabWidget*> tabs;
        for (QTabWidget* t : root.findChildren<QTabWidget*>()) {
            // Only the outermost controls here; the inner ones with their page.
            const QWidget* up = t->parentWidget();
            while (up != &root && qobject_cast<const QTabWidget*>(up) == nullptr) {
                up = up->parentWidget();
            }
            if (up == &root && t->isVisible()) {
                tabs << t;
            }
        }
        if (tabs.isEmpty()) {
            check(where);
            return;
        }
        for (QTabWidget* t : tabs) {
            for (int i = 0; i < t->count(); ++i) {
                t->setCurrentIndex(i);
                // A page shown for the first time lays itself out in two rounds:
                // its own layout, then the scroll area's resize of its contents.
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                visit(*t->widget(i), where + QLatin1Char('/') + t->tabText(i));
            }
            t->setCurrentIndex(0);
        }
    };
    visit(window, QString());
}

// The faults of `window` on every page, each line naming its page.
QStringList WindowFaults(QWidget& window, Room room) {
    QStringList faults;
    const QRect available = window.screen()->availableGeometry();
    if (!available.contains(window.frameGeometry())) {
        faults << QStringLiteral("the window %1 is not inside the screen's %2")
                      .arg(Rect(window.frameGeometry()), Rect(available));
    }
    ForEveryPage(window, [&](const QString& page) {
        QStringList here;
        Walk(&window, room, here);
        for (const QString& f : here) {
            if (!faults.contains(page + QStringLiteral(": ") + f)) {
                faults << page + QStringLiteral(": ") + f;
            }
        }
    });
    return faults;
}

void VerifyNoFaults(QWidget& window, Room room) {
    const QStringList faults = WindowFaults(window, room);
    // One line each: the test's own message would cut a long list.
    for (const QString& f : faults) {
        qWarning("%s", qPrintable(f));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(faults.size())));
}

QSize ClientSize(const TForm1& form) {
    // The client area is the one below the menu bar.
    return form.size() - QSize(0, form.menuWidget()->height());
}

// At its start size the main window shows every page whole; on a screen too
// small for that size its pages scroll.
Room StartRoom(const TForm1& form) {
    return ClientSize(form) == QSize(1097, 624) ? Room::kFits : Room::kScrolls;
}

}  // namespace

class WindowFitTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void placementKeepsTheWindowOnTheScreen_data();
    void placementKeepsTheWindowOnTheScreen();
    void mainWindowOpensAtItsSizeCentred();
    void mainWindowReadsOnEveryPage();
    void smallerWindowScrollsLargerGivesTheChartTheRoom();
    void calibrationWindowOpensOverTheMainWindowAndReads();
    void calibrationWindowFollowsTheMainWindowToItsScreen();
};

void WindowFitTest::initTestCase() {
    QVERIFY(InstallTranslations(ChooseLanguage(QString(), SystemUiLocale())));
}

void WindowFitTest::placementKeepsTheWindowOnTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QRect>("placed");
    // A window of 1097x624 in a frame of 4 px with a title bar of 26.
    QTest::newRow("centred on a large screen")
        << QRect(0, 0, 1920, 1080) << QPoint(959, 539) << QRect(411, 241, 1097, 624);
    QTest::newRow("centred below a top panel")
        << QRect(0, 28, 1366, 740) << QRect(0, 28, 1366, 740).center() << QRect(134, 99, 1097, 624);
    QTest::newRow("shrunk to a small screen")
        << QRect(0, 0, 1024, 600) << QPoint(511, 299) << QRect(4, 30, 1016, 566);
    QTest::newRow("second screen to the right")
        << QRect(1920, 0, 1280, 800) << QRect(1920, 0, 1280, 800).center()
        << QRect(2011, 101, 1097, 624);
    QTest::newRow("over an owner near the right edge")
        << QRect(0, 0, 1366, 768) << QPoint(1300, 400) << QRect(265, 102, 1097, 624);
    QTest::newRow("over an owner above the screen")
        << QRect(0, 0, 1366, 768) << QPoint(600, -200) << QRect(52, 30, 1097, 624);
}

void WindowFitTest::placementKeepsTheWindowOnTheScreen() {
    QFETCH(QRect, available);
    QFETCH(QPoint, centre);
    QFETCH(QRect, placed);
    const QMargins frame(4, 30, 4, 4);
    const QRect got = PlaceWindow(QSize(1097, 624), frame, centre, available);
    QCOMPARE(got, placed);
    QVERIFY(available.contains(got.marginsAdded(frame)));
}

void WindowFitTest::mainWindowOpensAtItsSizeCentred() {
    WindowFixture p;
    QVERIFY(QTest::qWaitForWindowExposed(p.form.get()));
    const QRect available = p.form->screen()->availableGeometry();
    const QRect frame = p.form->frameGeometry();
    QVERIFY2(available.contains(frame),
             qPrintable(Rect(frame) + QStringLiteral(" on ") + Rect(available)));
    const QMargins border = WindowFrame(*p.form);
    const QSize room =
        available.size() - QSize(border.left() + border.right(), border.top() + border.bottom());
    const QSize client = ClientSize(*p.form);
    if (room.width() >= 1097 && room.height() >= 624 + p.form->menuWidget()->height()) {
        QCOMPARE(client, QSize(1097, 624));
        // Centred, give or take a pixel of rounding.
        QVERIFY(std::abs(frame.center().x() - available.center().x()) <= 1);
        QVERIFY(std::abs(frame.center().y() - available.center().y()) <= 1);
    } else {
        // The screen is smaller than the window: it takes what there is.
        QVERIFY(client.width() <= 1097 && client.height() <= 624);
        QVERIFY(client.width() >= std::min(1097, room.width()) - 1);
        QVERIFY(client.height() >=
                std::min(624, room.height() - p.form->menuWidget()->height()) - 1);
    }
}

void WindowFitTest::mainWindowReadsOnEveryPage() {
    WindowFixture p;
    QVERIFY(QTest::qWaitForWindowExposed(p.form.get()));
    VerifyNoFaults(*p.form, StartRoom(*p.form));
}

void WindowFitTest::smallerWindowScrollsLargerGivesTheChartTheRoom() {
    WindowFixture p;
    QVERIFY(QTest::qWaitForWindowExposed(p.form.get()));
    const Room room = StartRoom(*p.form);
    const QWidget* chart = p.Get<QWidget>("Chart1");
    const QSize before = chart->size();
    const QSize start = p.form->size();
    const QMargins border = WindowFrame(*p.form);
    const QRect available = p.form->screen()->availableGeometry();
    const QSize most = available.marginsRemoved(border).size();

    p.form->move(available.topLeft());
    p.form->resize(std::min(start.width() + 300, most.width()),
                   std::min(start.height() + 150, most.height()));
    QCoreApplication::processEvents();
    const QSize grown = p.form->size() - start;
    if (room == Room::kFits) {
        // The chart takes the room, nearly all of it.
        QVERIFY(grown.width() > 100 && grown.height() > 50);
        QVERIFY2(chart->width() - before.width() >= grown.width() * 9 / 10,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before.width()).arg(chart->width())));
        QVERIFY2(chart->height() - before.height() >= grown.height() * 9 / 10,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before.height()).arg(chart->height())));
    }
    VerifyNoFaults(*p.form, room);

    // Half the start size: the window goes down that far and the pages scroll.
    p.form->resize(start / 2);
    QCoreApplication::processEvents();
    QCOMPARE(p.form->size(), start / 2);
    VerifyNoFaults(*p.form, Room::kScrolls);
}

void WindowFitTest::calibrationWindowOpensOverTheMainWindowAndReads() {
    WindowFixture p;
    QVERIFY(QTest::qWaitForWindowExposed(p.form.get()));
    TFormCalib calib(p.link, *p.form);
    p.form->SetCalibForm(&calib);
    QTest::mouseClick(p.Get<QPushButton>("Button20"), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(&calib));
    const QRect available = calib.screen()->availableGeometry();
    QVERIFY2(available.contains(calib.frameGeometry()),
             qPrintable(Rect(calib.frameGeometry()) + QStringLiteral(" on ") + Rect(available)));
    if (available.width() >= 900 && available.height() >= 520) {
        QCOMPARE(calib.size(), QSize(866, 469));
        const QPoint off = calib.frameGeometry().center() - p.form->frameGeometry().center();
        QVERIFY2(off.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
    }
    VerifyNoFaults(calib, calib.size() == QSize(866, 469) ? Room::kFits : Room::kScrolls);
}

void WindowFitTest::calibrationWindowFollowsTheMainWindowToItsScreen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2) {
        QSKIP("one screen only");
    }
    WindowFixture p;
    QVERIFY(QTest::qWaitForWindowExposed(p.form.get()));
    // The main window near the right edge of the second screen.
    const QRect second = screens[1]->availableGeometry();
    p.form->move(second.right() - p.form->frameGeometry().width() * 3 / 4, second.top() + 40);
    QCoreApplication::processEvents();
    TFormCalib calib(p.link, *p.form);
    p.form->SetCalibForm(&calib);
    QTest::mouseClick(p.Get<QPushButton>("Button20"), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(&calib));
    QVERIFY2(second.contains(calib.frameGeometry()),
             qPrintable(Rect(calib.frameGeometry()) + QStringLiteral(" on ") + Rect(second)));
    QCOMPARE(calib.size(), QSize(866, 469));
}

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
