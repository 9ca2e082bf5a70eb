/*
 * Lets the user tick measurements for each channel and shows their current value and statistics in
 * a second table. Add measures a capture into stats_ whatever is ticked, so a measurement ticked
 * later already has its history. Refresh rebuilds the result table from the ticked boxes and
 * stats_; a change of a box, Reset and SetPicks lead to it too. The picks go in and out as
 * comma-separated names, held in the boxes' user data.
 */
#include "pages/scope_measure_panel.h"

#include <cmath>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QVariant>

namespace scope = vantrel::scope;

namespace {

// First row of the pick table that stands for a measurement between the channels; the rows above
// it are numbered like the Measurement values.
constexpr int kBetweenRow = static_cast<int>(scope::kMeasurementCount);
// Marked for translation here and translated by tr() in the constructor. The order must match the
// cells that Refresh builds.
const char* const kColumns[] = {QT_TRANSLATE_NOOP("ScopeMeasurePanel", "测量"),
                                QT_TRANSLATE_NOOP("ScopeMeasurePanel", "当前"),
                                QT_TRANSLATE_NOOP("ScopeMeasurePanel", "平均"),
                                QT_TRANSLATE_NOOP("ScopeMeasurePanel", "最小"),
                                QT_TRANSLATE_NOOP("ScopeMeasurePanel", "最大"),
                                QT_TRANSLATE_NOOP("ScopeMeasurePanel", "标准差"),
                                QT_TRANSLATE_NOOP("ScopeMeasurePanel", "次数")};

QString Text(std::string_view s) {
    // A string_view need not end in a zero, so its length is passed along.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The pick table: one row per measurement, a check box for each channel.
// The rows past the channel's own measurements stand for those between the
// channels, with CH1's box only.
QTableWidget* PickTable() {
    const int rows = static_cast<int>(scope::kMeasurementCount + scope::kBetweenMeasurementCount);
    auto* table = new QTableWidget(rows, 2);
    table->setObjectName(QStringLiteral("TableMeasurePicks"));
    table->setHorizontalHeaderLabels({QStringLiteral("CH1"), QStringLiteral("CH2")});
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    for (int r = 0; r < rows; ++r) {
        const scope::MeasurementInfo& info =
            r < kBetweenRow ? scope::kMeasurementInfo[static_cast<std::size_t>(r)]
                            : scope::kBetweenInfo[static_cast<std::size_t>(r - kBetweenRow)];
        // Rows from kBetweenRow on get no item in the CH2 column, so item(r, 1) is null there and
        // the readers of this table have to check for it.
        for (int c = 0; c < (r < kBetweenRow ? 2 : 1); ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? scope::Caption(info) : QString());
            // The name, not the translated caption, identifies a box in SetPicks and Picked, so
            // stored picks do not depend on the language.
            item->setData(Qt::UserRole, Text(info.jsonName));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            table->setItem(r, c, item);
        }
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setFixedWidth(table->columnWidth(0) + 48 +
                         table->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    return table;
}

QStringList Names(const QString& picks) {
    QStringList names;
    for (const QString& name : picks.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        names << name.trimmed();
    }
    return names;
}

// Sets every box of the column, so one that is not named is unticked. A name that matches no box
// has no effect.
void Check(QTableWidget* table, int column, const QString& picks) {
    const QStringList names = Names(picks);
    for (int r = 0; r < table->rowCount(); ++r) {
        if (QTableWidgetItem* item = table->item(r, column)) {
            const bool on = names.contains(item->data(Qt::UserRole).toString());
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }
}

// Returns the loaded text itself while the same names are ticked, so its order and spaces survive
// an unchanged selection. Loaded as "b, a" with a and b ticked, it stays "b, a"; once c is ticked
// too, the result is "a,b,c" if the rows stand in that order.
QString Picked(const QTableWidget* table, int column, const QString& loaded) {
    QStringList names;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* item = table->item(r, column);
        if (item != nullptr && item->checkState() == Qt::Checked) {
            names << item->data(Qt::UserRole).toString();
        }
    }
    QStringList before = Names(loaded);
    before.sort();
    QStringList now = names;
    now.sort();
    return before == now ? loaded : names.join(QLatin1Char(','));
}

}  // namespace

// Percentages and degrees get two decimals and no prefix. Other units get the largest prefix that
// leaves the number at about 1 or more.
QString FormatMeasured(double value, std::string_view unit) {
    if (unit == "%" || unit == "°") {
        return QString::asprintf("%.2f ", value) + Text(unit);
    }
    struct Prefix {
        double scale;
        const char* name;
    };
    static constexpr Prefix kPrefixes[] = {{1e9, "G"},  {1e6, "M"},  {1e3, "k"}, {1, ""},
                                           {1e-3, "m"}, {1e-6, "µ"}, {1e-9, "n"}};
    const double magnitude = std::fabs(value);
    // Zero keeps this entry, the plain unit, as no scale fits it: 0 V reads "0.000 V".
    const Prefix* chosen = &kPrefixes[3];
    if (magnitude > 0) {
        for (const Prefix& p : kPrefixes) {
            // The limit lies just under each scale so that rounding cannot give a fifth digit:
            // 999.96 Hz passes 999.5, is scaled to 0.99996 and reads "1.000 kHz", not "1000.0 Hz".
            if (magnitude >= p.scale * 0.9995) {
                chosen = &p;
                break;
            }
            // Leaves the smallest prefix chosen when none fits: 2e-12 s reads "0.002 ns".
            chosen = &p;
        }
    }
    // Four significant digits: 1.000, 70.96, 709.6.
    const double scaled = value / chosen->scale;
    const double size = std::fabs(scaled);
    // The limits are where rounding reaches the next digit: 9.9996 gets two decimals and reads
    // "10.00", and 99.996 gets one and reads "100.0".
    const int decimals = size >= 99.995 ? 1 : size >= 9.9995 ? 2 : 3;
    return QString::asprintf("%.*f ", decimals, scaled) + QString::fromUtf8(chosen->name) +
           Text(unit);
}

ScopeMeasurePanel::ScopeMeasurePanel(QWidget& parent) {
    auto* row = new QHBoxLayout(&parent);
    row->setContentsMargins(2, 2, 2, 2);
    picks_ = PickTable();
    row->addWidget(picks_);
    // Connected after the boxes are filled, because Refresh uses table_, which is made further
    // down; filling them with the signal connected would reach it too early.
    QObject::connect(picks_, &QTableWidget::itemChanged, [this] { Refresh(); });
    auto* right = new QVBoxLayout;
    table_ = new QTableWidget(0, static_cast<int>(std::size(kColumns)));
    table_->setObjectName(QStringLiteral("TableMeasureStats"));
    QStringList columns;
    for (const char* c : kColumns) {
        columns << tr(c);
    }
    table_->setHorizontalHeaderLabels(columns);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    right->addWidget(table_);
    reset_ = new QPushButton(tr("复位统计"));
    reset_->setObjectName(QStringLiteral("ButtonResetStats"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(reset_);
    right->addLayout(buttons);
    row->addLayout(right, 1);
    QObject::connect(reset_, &QPushButton::clicked, [this] { Reset(); });
}

void ScopeMeasurePanel::SetPicks(const QString& ch1, const QString& ch2) {
    loaded_[0] = ch1;
    loaded_[1] = ch2;
    Check(picks_, 0, ch1);
    Check(picks_, 1, ch2);
    // Boxes that change already refresh through itemChanged; this call covers picks that change no
    // box.
    Refresh();
}

QString ScopeMeasurePanel::Ch1Picks() const {
    return Picked(picks_, 0, loaded_[0]);
}

QString ScopeMeasurePanel::Ch2Picks() const {
    return Picked(picks_, 1, loaded_[1]);
}

void ScopeMeasurePanel::Add(std::span<const float> ch1, std::span<const float> ch2, double rateHz) {
    stats_.Add(scope::MeasureCapture(ch1, ch2, rateHz));
    // The statistics go on while the table is hidden, but the cells are not rebuilt for each
    // capture. The next capture that finds it visible brings it up to date.
    if (table_->isVisible()) {
        Refresh();
    }
}

void ScopeMeasurePanel::Reset() {
    stats_.Reset();
    Refresh();
}

void ScopeMeasurePanel::Refresh() {
    struct Row {
        QString caption;
        scope::StatisticsRow stats;
        std::string_view unit;
    };
    std::vector<Row> rows;
    // The between-channel rows have a box in the first column only, so they are collected in the
    // CH1 pass and stand after CH1's rows and before CH2's, without a channel prefix.
    for (int c = 0; c < 2; ++c) {
        const auto channel = c == 0 ? scope::Channel::Ch1 : scope::Channel::Ch2;
        const QString prefix = c == 0 ? QStringLiteral("CH1 ") : QStringLiteral("CH2 ");
        for (int r = 0; r < picks_->rowCount(); ++r) {
            const QTableWidgetItem* pick = picks_->item(r, c);
            if (pick == nullptr || pick->checkState() != Qt::Checked) {
                continue;
            }
            if (r < kBetweenRow) {
                const auto m = static_cast<scope::Measurement>(r);
                rows.push_back({prefix + scope::Caption(scope::Info(m)), stats_.Row(channel, m),
                                scope::Info(m).unit});
            } else {
                const auto m = static_cast<scope::BetweenMeasurement>(r - kBetweenRow);
                rows.push_back(
                    {scope::Caption(scope::Info(m)), stats_.Row(m), scope::Info(m).unit});
            }
        }
    }
    // Rows that remain keep their items, which are reused below; new rows start without items.
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const Row& row = rows[static_cast<std::size_t>(r)];
        const scope::StatisticsRow& s = row.stats;
        QStringList cells = {row.caption};
        // The unrounded figures ride along with the texts, for copying out.
        QVariantList values = {QVariant(),
                               s.current.Measured() ? QVariant(*s.current.value) : QVariant()};
        // With nothing counted the list ends after the current value; value(c) then gives an empty
        // variant for the remaining columns, which also removes figures left from an earlier use
        // of the item.
        if (s.count > 0) {
            values << s.mean << s.min << s.max << s.standardDeviation;
        }
        // The current value and the statistics are judged apart: a capture that cannot be measured
        // shows its reason here while the figures from earlier captures stay in the row.
        if (s.current.Measured()) {
            cells << FormatMeasured(*s.current.value, row.unit);
        } else {
            cells << QStringLiteral("— ") + scope::ReasonText(s.current.reason);
        }
        if (s.count > 0) {
            cells << FormatMeasured(s.mean, row.unit) << FormatMeasured(s.min, row.unit)
                  << FormatMeasured(s.max, row.unit)
                  << FormatMeasured(s.standardDeviation, row.unit);
        } else {
            // Four dashes stand for mean, minimum, maximum and deviation, so the count stays in
            // the seventh column.
            cells << QStringLiteral("—") << QStringLiteral("—") << QStringLiteral("—")
                  << QStringLiteral("—");
        }
        cells << QString::number(s.count);
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            QTableWidgetItem* item = table_->item(r, c);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                table_->setItem(r, c, item);
            }
            item->setText(cells[c]);
            item->setData(Qt::UserRole, values.value(c));
        }
    }
}
