/*
 * Turns each capture into a spectrum per channel and shows both as curves with a line of figures
 * below. Show computes the spectra with the selected window and stores them; Redraw converts the
 * stored values to the selected unit and fills the graphs and labels. A change of unit or
 * frequency scale therefore redraws without new samples, while a new window function takes effect
 * with the next Show. The flag rescale_ carries a request to refit the axes until a spectrum is
 * there to fit.
 */
#include "pages/scope_spectrum_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "pages/chart_style.h"
#include "pages/scope_measure_panel.h"

namespace scope = vantrel::scope;

namespace {

using chart_style::kBackground;
using chart_style::kCh1Colour;
using chart_style::kCh2Colour;

// A value that could not be measured shows a dash and its reason instead of a number. The name is
// looked up for translation in the view's context, so a translatable one must be marked for that
// context where it is passed in.
QString Figure(const char* name, const scope::SpectralValue& v, const char* unit) {
    const QString value =
        v.value ? FormatMeasured(*v.value, unit) : QStringLiteral("— ") + v.reason;
    return ScopeSpectrumView::tr(name) + QLatin1Char(' ') + value;
}

// Used where an SI prefix would make no sense: one fixed decimal, so 62.34 becomes "62.3 dB". The
// name is shown untranslated.
QString Decibels(const char* name, const scope::SpectralValue& v, const char* unit) {
    const QString value = v.value ? QString::asprintf("%.1f ", *v.value) + QLatin1String(unit)
                                  : QStringLiteral("— ") + v.reason;
    return QString::fromUtf8(name) + QLatin1Char(' ') + value;
}

}  // namespace

QString SpectrumFiguresText(const scope::SpectralMeasurements& m) {
    return QStringList{
        Figure(QT_TRANSLATE_NOOP("ScopeSpectrumView", "基波"), m.fundamentalHz, "Hz"),
        Figure("", m.fundamentalVrms, "Vrms").trimmed(),
        Figure("THD", m.thdPercent, "%"),
        Decibels("SNR", m.snrDb, "dB"),
        Decibels("SINAD", m.sinadDb, "dB"),
        Decibels("SFDR", m.sfdrDb, "dB"),
        Decibels("ENOB", m.enobBits, "bit")}
        .join(QStringLiteral("  "));
}

ScopeSpectrumView::ScopeSpectrumView(QWidget& parent) {
    auto* column = new QVBoxLayout(&parent);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("窗函数：")));
    window_ = new QComboBox;
    window_->setObjectName(QStringLiteral("ComboBoxFftWindow"));
    // Show casts the list's index straight back to SpectrumWindow, so the table's order has to
    // match the enum's values.
    for (const scope::SpectrumWindowInfo& w : scope::kSpectrumWindows) {
        window_->addItem(scope::Caption(w));
    }
    window_->setCurrentIndex(static_cast<int>(scope::SpectrumWindow::Hann));
    controls->addWidget(window_);
    unit_ = new QComboBox;
    unit_->setObjectName(QStringLiteral("ComboBoxFftUnit"));
    // Index 0 means dBV to both AxisChanged and Redraw; reordering these items would swap the
    // units.
    unit_->addItems({QStringLiteral("dBV"), QStringLiteral("V")});
    controls->addWidget(unit_);
    logAxis_ = new QCheckBox(tr("对数频率"));
    logAxis_->setObjectName(QStringLiteral("CheckBoxFftLog"));
    controls->addWidget(logAxis_);
    controls->addStretch();
    column->addLayout(controls);

    chart_ = new QCustomPlot;
    chart_->setObjectName(QStringLiteral("ChartSpectrum"));
    chart_->setBackground(kBackground);
    chart_->axisRect()->setBackground(kBackground);
    chart_->setNotAntialiasedElements(QCP::aeAll);
    for (QCPAxis* axis : {chart_->xAxis, chart_->yAxis}) {
        chart_style::StyleAxis(axis, chart_style::kNeutralAxisColour);
    }
    chart_->xAxis->setLabel(QStringLiteral("(Hz)"));
    graphs_[0] = chart_->addGraph();
    graphs_[0]->setPen(QPen(kCh1Colour));
    graphs_[1] = chart_->addGraph();
    graphs_[1]->setPen(QPen(kCh2Colour));
    chart_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    column->addWidget(chart_, 1);

    for (int c = 0; c < 2; ++c) {
        figures_[c] = new QLabel;
        figures_[c]->setObjectName(QStringLiteral("LabelSpectrumCh%1").arg(c + 1));
        // The figures' length changes from capture to capture: they must
        // not push the window wider.
        figures_[c]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(figures_[c]);
    }
    // Gives the axes their first scale, ticks and unit label while the spectra are still empty.
    // The signals are connected only after this, so filling the lists above triggers no handler
    // before the chart and labels exist.
    AxisChanged();
    // The samples are not kept, so the stored spectra cannot be recomputed here; the axes are
    // refitted when the next capture arrives with the new window.
    QObject::connect(window_, &QComboBox::currentIndexChanged, [this] { rescale_ = true; });
    QObject::connect(unit_, &QComboBox::currentIndexChanged, [this] { AxisChanged(); });
    QObject::connect(logAxis_, &QCheckBox::toggled, [this] { AxisChanged(); });
}

void ScopeSpectrumView::AxisChanged() {
    const bool log = logAxis_->isChecked();
    chart_->xAxis->setScaleType(log ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    if (log) {
        // QCustomPlot keeps scale type and ticks apart, so both must change together; evenly
        // stepped ticks would crowd on a logarithmic axis.
        chart_->xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
    } else {
        chart_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>::create());
    }
    chart_->yAxis->setLabel(unit_->currentIndex() == 0 ? QStringLiteral("(dBV)")
                                                       : QStringLiteral("(V)"));
    // Limits from the old unit or scale do not suit the new one: a range in dBV says nothing
    // useful in volts.
    rescale_ = true;
    Redraw();
}

void ScopeSpectrumView::Show(std::span<const float> ch1, std::span<const float> ch2,
                             double rateHz) {
    const auto window = static_cast<scope::SpectrumWindow>(window_->currentIndex());
    // Both channels are computed before the redraw, so the two curves come from the same capture.
    analyzer_.Compute(ch1, rateHz, window, spectra_[0]);
    analyzer_.Compute(ch2, rateHz, window, spectra_[1]);
    Redraw();
}

void ScopeSpectrumView::Redraw() {
    const scope::MagnitudeUnit unit =
        unit_->currentIndex() == 0 ? scope::MagnitudeUnit::Dbv : scope::MagnitudeUnit::Volts;
    // A logarithmic axis has no place for 0 Hz.
    const std::size_t first = logAxis_->isChecked() ? 1 : 0;
    for (int c = 0; c < 2; ++c) {
        const scope::Spectrum& s = spectra_[c];
        // The comparison protects the unsigned subtraction: an empty spectrum gives 0 points
        // instead of wrapping round. With 513 bins and a logarithmic axis, 512 points remain.
        const std::size_t n = s.vrms.size() > first ? s.vrms.size() - first : 0;
        x_.resize(static_cast<qsizetype>(n));
        y_.resize(static_cast<qsizetype>(n));
        for (std::size_t i = 0; i < n; ++i) {
            // The skipped bin is added back so the frequency stays true: with bins 100 Hz apart
            // and bin 0 left out, the first point lies at 100 Hz.
            x_[static_cast<qsizetype>(i)] = static_cast<double>(i + first) * s.binHz;
            y_[static_cast<qsizetype>(i)] = scope::InUnit(s.vrms[i + first], unit);
        }
        // The graph copies the points, so the buffers can serve the second channel. An empty
        // spectrum empties its curve.
        graphs_[c]->setData(x_, y_, true);
        figures_[c]->setText(QStringLiteral("CH%1  ").arg(c + 1) + SpectrumFiguresText(s.figures));
    }
    // Refits once per request, so the user's dragging and zooming survive the following captures.
    // While CH1 has no spectrum the request is kept for a later redraw.
    if (rescale_ && !spectra_[0].vrms.empty()) {
        chart_->rescaleAxes();
        rescale_ = false;
    }
    chart_->replot(QCustomPlot::rpQueuedReplot);
}
