/*
 * Builds a window of three line charts, each with its own X and Y value axis, above a row of six
 * range inputs and a button that reapplies them. Chart c uses axes 2c (bottom) and 2c+1 (left),
 * which is the order of the input fields and of kAxisDefaults. Point lists arrive through
 * storeCurves under a mutex from any thread and reach the series only when showCurves copies them,
 * so data arrival and drawing happen separately. Typed ranges are parsed by applyRange; a refused
 * one raises a tooltip and sigTipsCMD, and that axis keeps its previous range.
 */
#include "DemodulationCurve.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QStringList>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

#include "OrvLog.h"

namespace {

// One row per axis: the default range text later returned by rangeText, the numeric range it
// stands for, and an optional tick count.
struct AxisDefault {
    const char* range;
    double min;
    double max;
    int ticks; // 0: the chart's own default
};

// Rows follow the Axis enum order and the array is sized by AxisCount, so a change to that enum
// must reorder this table.
const AxisDefault kAxisDefaults[DemodulationCurve::AxisCount] = {
    {"0,1500", 0, 1500, 16}, {"0,280", 0, 280, 0}, {"0,1500", 0, 1500, 16},
    {"-4,4", -4, 4, 0},      {"0,130", 0, 130, 14}, {"0,280", 0, 280, 0},
};

} // namespace

DemodulationCurve::DemodulationCurve(QWidget* parent) : QWidget(parent)
{
    setGeometry(100, 100, 1000, 600);
    setWindowTitle(tr("解调数据折线图"));

    const QString titles[CurveCount] = {tr("强度"), tr("相位"), tr("通道对比")};
    const QString labels[AxisCount] = {tr("强度X："), tr("强度Y："),   tr("相位X："),
                                       tr("相位Y："), tr("全通道X："), tr("全通道Y：")};

    // Axes are created first because the chart loop below attaches them by index.
    for (int a = 0; a < AxisCount; ++a) {
        const AxisDefault& d = kAxisDefaults[a];
        m_rangeTexts[a] = QString::fromLatin1(d.range);
        m_axes[a] = new QValueAxis;
        m_axes[a]->setRange(d.min, d.max);
        if (d.ticks > 0)
            m_axes[a]->setTickCount(d.ticks);
    }
    // For example, the Phase chart (c = 1) takes PhaseX (axis 2) on the bottom and PhaseY (axis 3)
    // on the left.
    for (int c = 0; c < CurveCount; ++c) {
        m_series[c] = new QLineSeries;
        m_series[c]->setUseOpenGL(false);
        m_charts[c] = new QChart;
        m_charts[c]->setTitle(titles[c]);
        m_charts[c]->addSeries(m_series[c]);
        // Each axis is added to its chart before the series attaches to it, as Qt Charts expects.
        m_charts[c]->addAxis(m_axes[2 * c], Qt::AlignBottom);
        m_charts[c]->addAxis(m_axes[2 * c + 1], Qt::AlignLeft);
        m_series[c]->attachAxis(m_axes[2 * c]);
        m_series[c]->attachAxis(m_axes[2 * c + 1]);
        m_charts[c]->legend()->hide();
        m_charts[c]->setMargins(QMargins(0, 0, 0, 0));
        m_charts[c]->setTheme(QChart::ChartThemeBlueCerulean);
        m_views[c] = new QChartView(m_charts[c]);
    }

    auto* top = new QHBoxLayout;
    for (int a = 0; a < AxisCount; ++a) {
        // Read-only line edits serve as labels, and their text is reused in the refusal tip.
        m_labels[a] = new QLineEdit(labels[a]);
        m_labels[a]->setReadOnly(true);
        m_inputs[a] = new QLineEdit;
        // Only a format hint: an empty field reaches applyRange as one part and leaves its axis
        // alone.
        m_inputs[a]->setPlaceholderText(QStringLiteral("0,0,0"));
        top->addWidget(m_labels[a]);
        top->addWidget(m_inputs[a]);
    }
    m_button = new QPushButton(tr("设置"));
    top->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &DemodulationCurve::getCurveRange);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addLayout(top);
    for (QChartView* view : m_views)
        column->addWidget(view);
}

DemodulationCurve::~DemodulationCurve()
{
    // The views own their charts, the charts their series and axes, and the
    // window its layouts and fields.
    qCDebug(lcDemod).noquote() << "折线析构函数调用";
}

void DemodulationCurve::closeEvent(QCloseEvent* event)
{
    // The base handler runs first, then listeners learn that the window was closed.
    QWidget::closeEvent(event);
    emit sigClosed();
}

void DemodulationCurve::storeCurves(const QList<QPointF>& a_strengthData, const QList<QPointF>& a_phaseData,
                                    const QList<QPointF>& a_contrastData)
{
    // Only the latest set is kept: a set not yet shown is overwritten by the next call.
    std::lock_guard<std::mutex> lock(m_pointsLock);
    m_points[Strength] = a_strengthData;
    m_points[Phase] = a_phaseData;
    m_points[Contrast] = a_contrastData;
}

void DemodulationCurve::showCurves()
{
    // Holds the same lock as storeCurves, so the lists cannot change in the middle of the copy
    // into the series.
    std::lock_guard<std::mutex> lock(m_pointsLock);
    for (int c = 0; c < CurveCount; ++c)
        m_series[c]->replace(m_points[c]);
}

void DemodulationCurve::getCurveRange()
{
    // Each field is tried on its own, so a refused field does not stop the others; m_rangeTexts
    // records the typed text even when it is refused.
    for (int a = 0; a < AxisCount; ++a) {
        m_rangeTexts[a] = m_inputs[a]->text();
        if (applyRange(m_axes[a], m_rangeTexts[a]))
            continue;
        const QString tip = tr("坐标轴设置无效：%1%2（范围须为有限数且最小值小于最大值，刻度数为 %3 到 %4）")
                                .arg(m_labels[a]->text(), m_rangeTexts[a])
                                .arg(kMinTicks)
                                .arg(kMaxTicks);
        qCDebug(lcDemod).noquote() << "坐标轴设置无效：" << m_labels[a]->text() << m_rangeTexts[a];
        // The tip appears just below the input's bottom-left corner.
        QToolTip::showText(m_inputs[a]->mapToGlobal(QPoint(0, m_inputs[a]->height())), tip, m_inputs[a]);
        emit sigTipsCMD(tip);
    }
}

bool DemodulationCurve::applyRange(QValueAxis* axis, const QString& text)
{
    // "0,1500,16" gives three parts; "" or "5" gives one, which counts as accepted and changes
    // nothing.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 2)
        return true; // nothing to set: the axis stays as it is
    // Parts that are not numbers read as 0; numbers beyond a float are infinite.
    auto number = [](const QString& part) {
        bool ok = false;
        const double value = part.trimmed().toDouble(&ok);
        return ok ? float(value) : 0.f;
    };
    // For example, "abc,10" reads as 0 and 10 and is accepted.
    const float min = number(parts[0]);
    const float max = number(parts[1]);
    // "5,5" and "10,0" fail the min < max test and are refused.
    if (!std::isfinite(min) || !std::isfinite(max) || !(min < max))
        return false;
    int ticks = 0;
    if (parts.size() >= 3) {
        // Every tick is a label and a grid line: thousands of them stall the window.
        const float count = number(parts[2]);
        // Fractions below 51 pass and are truncated: "0,10,50.9" sets 50 ticks, "0,10,1" is
        // refused.
        if (!std::isfinite(count) || count < kMinTicks || count >= kMaxTicks + 1)
            return false;
        ticks = int(count);
    }
    // Range and ticks are written only after every check passes, so a refused text never
    // half-changes an axis.
    axis->setRange(min, max);
    // Without a third part, ticks stays 0 and the axis keeps its current tick count.
    if (ticks > 0)
        axis->setTickCount(ticks);
    return true;
}
