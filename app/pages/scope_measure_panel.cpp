#include "pages/scope_measure_panel.h"

#include <cmath>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QVariant>

namespace scope = vantrel::scope;

namespace {

// Items of the CH1 list past the channel's own measurements stand for the
// measurements between the channels.
constexpr int kBetweenRow = static_cast<int>(scope::kMeasurementCount);
const QStringList kColumns = {QStringLiteral("测量"), QStringLiteral("当前"),
                              QStringLiteral("平均"), QStringLiteral("最小"),
                              QStringLiteral("最大"), QStringLiteral("标准差"),
                              QStringLiteral("次数")};

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QListWidget* PickList(const QString& name, bool withBetween) {
    auto* list = new QListWidget;
    list->setObjectName(name);
    for (const scope::MeasurementInfo& info : scope::kMeasurementInfo) {
        auto* item = new QListWidgetItem(Text(info.caption), list);
        item->setData(Qt::UserRole, Text(info.jsonName));
        item->setCheckState(Qt::Unchecked);
    }
    if (withBetween) {
        for (const scope::MeasurementInfo& info : scope::kBetweenInfo) {
            auto* item = new QListWidgetItem(Text(info.caption), list);
            item->setData(Qt::UserRole, Text(info.jsonName));
            item->setCheckState(Qt::Unchecked);
        }
    }
    list->setMaximumWidth(130);
    return list;
}

void Check(QListWidget* list, const QString& picks) {
    QStringList names;
    for (const QString& name : picks.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        names << name.trimmed();
    }
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const bool on = names.contains(item->data(Qt::UserRole).toString());
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

QString Picked(const QListWidget* list, const QString& loaded) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked) {
            names << list->item(i)->data(Qt::UserRole).toString();
        }
    }
    QStringList before;
    for (const QString& name : loaded.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        before << name.trimmed();
    }
    before.sort();
    QStringList now = names;
    now.sort();
    return before == now ? loaded : names.join(QLatin1Char(','));
}

}  // namespace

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
    const Prefix* chosen = &kPrefixes[3];
    if (magnitude > 0) {
        for (const Prefix& p : kPrefixes) {
            if (magnitude >= p.scale * 0.9995) {
                chosen = &p;
                break;
            }
            chosen = &p;
        }
    }
    return QString::asprintf("%.3f ", value / chosen->scale) + QString::fromUtf8(chosen->name) +
           Text(unit);
}

ScopeMeasurePanel::ScopeMeasurePanel(QWidget& parent) {
    auto* row = new QHBoxLayout(&parent);
    row->setContentsMargins(2, 2, 2, 2);
    ch1List_ = PickList(QStringLiteral("ListMeasureCh1"), true);
    ch2List_ = PickList(QStringLiteral("ListMeasureCh2"), false);
    for (auto [list, caption] : {std::pair{ch1List_, "CH1"}, std::pair{ch2List_, "CH2"}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(QLatin1String(caption)));
        column->addWidget(list);
        row->addLayout(column);
        QObject::connect(list, &QListWidget::itemChanged, [this] { Refresh(); });
    }
    auto* right = new QVBoxLayout;
    table_ = new QTableWidget(0, static_cast<int>(kColumns.size()));
    table_->setObjectName(QStringLiteral("TableMeasureStats"));
    table_->setHorizontalHeaderLabels(kColumns);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    right->addWidget(table_);
    reset_ = new QPushButton(QStringLiteral("复位统计"));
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
    Check(ch1List_, ch1);
    Check(ch2List_, ch2);
    Refresh();
}

QString ScopeMeasurePanel::Ch1Picks() const {
    return Picked(ch1List_, loaded_[0]);
}

QString ScopeMeasurePanel::Ch2Picks() const {
    return Picked(ch2List_, loaded_[1]);
}

void ScopeMeasurePanel::Add(std::span<const float> ch1, std::span<const float> ch2, double rateHz) {
    stats_.Add(scope::MeasureCapture(ch1, ch2, rateHz));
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
    for (auto [list, channel, name] : {std::tuple{ch1List_, scope::Channel::Ch1, "CH1 "},
                                       std::tuple{ch2List_, scope::Channel::Ch2, "CH2 "}}) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() != Qt::Checked) {
                continue;
            }
            if (i < kBetweenRow) {
                const auto m = static_cast<scope::Measurement>(i);
                rows.push_back({QLatin1String(name) + Text(scope::Info(m).caption),
                                stats_.Row(channel, m), scope::Info(m).unit});
            } else {
                const auto m = static_cast<scope::BetweenMeasurement>(i - kBetweenRow);
                rows.push_back({Text(scope::Info(m).caption), stats_.Row(m), scope::Info(m).unit});
            }
        }
    }
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const Row& row = rows[static_cast<std::size_t>(r)];
        const scope::StatisticsRow& s = row.stats;
        QStringList cells = {row.caption};
        // The unrounded figures ride along with the texts, for copying out.
        QVariantList values = {QVariant(),
                               s.current.Measured() ? QVariant(*s.current.value) : QVariant()};
        if (s.count > 0) {
            values << s.mean << s.min << s.max << s.standardDeviation;
        }
        if (s.current.Measured()) {
            cells << FormatMeasured(*s.current.value, row.unit);
        } else {
            cells << QStringLiteral("— ") + Text(scope::ReasonText(s.current.reason));
        }
        if (s.count > 0) {
            cells << FormatMeasured(s.mean, row.unit) << FormatMeasured(s.min, row.unit)
                  << FormatMeasured(s.max, row.unit)
                  << FormatMeasured(s.standardDeviation, row.unit);
        } else {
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
