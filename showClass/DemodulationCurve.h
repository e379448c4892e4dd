#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <array>
#include <mutex>

class QChart;
class QChartView;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QValueAxis;

// The demodulation chart window: strength and phase of the selected channel
// along the rows, and all channels of the selected row, as three line charts.
// The operator retypes any axis as "min,max" or "min,max,ticks": a finite
// range with min < max and 2 to 50 ticks; anything else is refused with a
// tip and leaves the axis as it was (a tick count in the millions stalls the
// window). The application creates it while the state model's chart flag is
// on and feeds it the processing worker's series.
class DemodulationCurve : public QWidget
{
    Q_OBJECT

public:
    // Axes in the order of their input fields.
    enum Axis { StrengthX, StrengthY, PhaseX, PhaseY, ContrastX, ContrastY, AxisCount };
    enum Curve { Strength, Phase, Contrast, CurveCount };
    static constexpr int kMinTicks = 2;
    static constexpr int kMaxTicks = 50;

    explicit DemodulationCurve(QWidget* parent = nullptr);
    ~DemodulationCurve() override;

    // Keeps the latest series (any thread).
    void storeCurves(const QList<QPointF>& a_strengthData, const QList<QPointF>& a_phaseData,
                     const QList<QPointF>& a_contrastData);
    // Puts the kept series into the charts (interface thread).
    void showCurves();

    QValueAxis* axis(Axis a) const { return m_axes[a]; }
    QLineEdit* rangeInput(Axis a) const { return m_inputs[a]; }
    QString rangeText(Axis a) const { return m_rangeTexts[a]; }
    QLineSeries* series(Curve c) const { return m_series[c]; }
    QPushButton* setButton() const { return m_button; }

public Q_SLOTS:
    // Applies the six input fields to their axes.
    void getCurveRange();

Q_SIGNALS:
    // The operator closed the window.
    void sigClosed();
    // An axis input was refused: the tip for the operator.
    void sigTipsCMD(QString inMsg);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Sets the axis from the text; false when the text is refused.
    static bool applyRange(QValueAxis* axis, const QString& text);

    std::array<QChart*, CurveCount> m_charts{};
    std::array<QChartView*, CurveCount> m_views{};
    std::array<QLineSeries*, CurveCount> m_series{};
    std::array<QValueAxis*, AxisCount> m_axes{};
    std::array<QString, AxisCount> m_rangeTexts;
    std::array<QLineEdit*, AxisCount> m_labels{};
    std::array<QLineEdit*, AxisCount> m_inputs{};
    QPushButton* m_button = nullptr;

    std::mutex m_pointsLock;
    std::array<QList<QPointF>, CurveCount> m_points;
};
