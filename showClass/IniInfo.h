#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

// Operator settings kept between runs in three ini files of the working
// directory. Each property writes its key as soon as its value really changes.
class IniInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int brightness READ brightness WRITE setBrightness NOTIFY brightnessChanged)
    Q_PROPERTY(double gamma READ gamma WRITE setGamma NOTIFY gammaChanged)
    Q_PROPERTY(double curDist READ curDist WRITE setCurDist NOTIFY curDistChanged)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY windowHeightChanged)
    Q_PROPERTY(QString exSectorColor READ exSectorColor WRITE setExSectorColor NOTIFY exSectorColorChanged)
    Q_PROPERTY(QString sectorFontColor READ sectorFontColor WRITE setSectorFontColor NOTIFY sectorFontColorChanged)
    Q_PROPERTY(QString sectorLineColor READ sectorLineColor WRITE setSectorLineColor NOTIFY sectorLineColorChanged)
    Q_PROPERTY(int colorTable READ colorTable WRITE setColorTable NOTIFY colorTableChanged)

public:
    explicit IniInfo(QObject* parent = nullptr);

    int brightness() const { return m_brightness; }
    double gamma() const { return m_gamma; }
    double curDist() const { return m_curDist; }
    double windowWidth() const { return m_windowWidth; }
    double windowHeight() const { return m_windowHeight; }
    QString exSectorColor() const { return m_exSectorColor; }
    QString sectorFontColor() const { return m_sectorFontColor; }
    QString sectorLineColor() const { return m_sectorLineColor; }
    int colorTable() const { return m_colorTable; }

    void setBrightness(int value);
    void setGamma(double value);
    void setCurDist(double value);
    void setWindowWidth(double value);
    void setWindowHeight(double value);
    void setExSectorColor(const QString& value);
    void setSectorFontColor(const QString& value);
    void setSectorLineColor(const QString& value);
    void setColorTable(int value);

    // Restores the window size and the three sector colours to their defaults.
    Q_INVOKABLE void f_reSetting();

signals:
    void brightnessChanged();
    void gammaChanged();
    void curDistChanged();
    void windowWidthChanged();
    void windowHeightChanged();
    void exSectorColorChanged();
    void sectorFontColorChanged();
    void sectorLineColorChanged();
    void colorTableChanged();

private:
    void readAdvanceConfig();
    void readPositionConfig();

    QSettings m_advanceConfig;
    // Opened with the other two so all three files share the object's life;
    // none of its values is read yet.
    QSettings m_sensorConfig;
    QSettings m_positionConfig;

    int m_brightness = 0;
    double m_gamma = 0.0;
    double m_curDist = 0.0;
    double m_windowWidth = 1024.0;
    double m_windowHeight = 768.0;
    QString m_exSectorColor;
    QString m_sectorFontColor;
    QString m_sectorLineColor;
    int m_colorTable = 1;
};
