#pragma once

#include <QImage>
#include <QPixmap>
#include <QQuickPaintedItem>

// Shows the last picture of the image pipeline, painted one picture pixel per
// device pixel. It does no image processing; its other properties carry the
// display geometry that the overlays read.
class ShowImage : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(int packType READ packType WRITE setPackType NOTIFY packTypeChanged)
    Q_PROPERTY(bool isMirrorHor READ isMirrorHor WRITE setIsMirrorHor NOTIFY isMirrorHorChanged)
    Q_PROPERTY(bool isMirrorVec READ isMirrorVec WRITE setIsMirrorVec NOTIFY isMirrorVecChanged)
    Q_PROPERTY(double sonarOriginX READ sonarOriginX WRITE setSonarOriginX NOTIFY sonarOriginXChanged)
    Q_PROPERTY(double sonarOriginY READ sonarOriginY WRITE setSonarOriginY NOTIFY sonarOriginYChanged)
    Q_PROPERTY(double screenActualRatio READ screenActualRatio WRITE setScreenActualRatio NOTIFY screenActualRatioChanged)
    Q_PROPERTY(double maxDist READ maxDist WRITE setMaxDist NOTIFY maxDistChanged)
    Q_PROPERTY(double horAngle READ horAngle WRITE setHorAngle NOTIFY horAngleChanged)
    Q_PROPERTY(int arcCount READ arcCount WRITE setArcCount NOTIFY arcCountChanged)
    Q_PROPERTY(int chord READ chord WRITE setChord NOTIFY chordChanged)
    Q_PROPERTY(bool isDemodulation READ isDemodulation WRITE setIsDemodulation NOTIFY isDemodulationChanged)
    Q_PROPERTY(double pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY pixelRatioChanged)

public:
    explicit ShowImage(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    int packType() const { return m_packType; }
    bool isMirrorHor() const { return m_isMirrorHor; }
    bool isMirrorVec() const { return m_isMirrorVec; }
    double sonarOriginX() const { return m_sonarOriginX; }
    double sonarOriginY() const { return m_sonarOriginY; }
    double screenActualRatio() const { return m_screenActualRatio; }
    double maxDist() const { return m_maxDist; }
    double horAngle() const { return m_horAngle; }
    int arcCount() const { return m_arcCount; }
    int chord() const { return m_chord; }
    bool isDemodulation() const { return m_isDemodulation; }
    double pixelRatio() const { return m_pixelRatio; }
    const QPixmap& picture() const { return m_picture; }

    void setPackType(int v);
    void setIsMirrorHor(bool v);
    void setIsMirrorVec(bool v);
    void setSonarOriginX(double v);
    void setSonarOriginY(double v);
    void setScreenActualRatio(double v);
    void setMaxDist(double v);
    void setHorAngle(double v);
    void setArcCount(int v);
    void setChord(int v);
    void setIsDemodulation(bool v);
    void setPixelRatio(double v);

public slots:
    void setPixmap(const QPixmap& sectorImage);
    // The pipeline forms its pictures off the UI thread as images; they become
    // pixmaps here, on the UI thread.
    void setImage(const QImage& sectorImage);

signals:
    void packTypeChanged();
    void isMirrorHorChanged();
    void isMirrorVecChanged();
    void sonarOriginXChanged();
    void sonarOriginYChanged();
    void screenActualRatioChanged();
    void maxDistChanged();
    void horAngleChanged();
    void arcCountChanged();
    void chordChanged();
    void isDemodulationChanged();
    void pixelRatioChanged();

private:
    QPixmap m_picture;
    int m_packType = 0;
    bool m_isMirrorHor = false;
    bool m_isMirrorVec = false;
    double m_sonarOriginX = 0;
    double m_sonarOriginY = 0;
    double m_screenActualRatio = 0;
    double m_maxDist = 150.0;
    double m_horAngle = 60.0;
    int m_arcCount = 3;
    int m_chord = 3;
    bool m_isDemodulation = false;
    double m_pixelRatio = 1.0;
};
