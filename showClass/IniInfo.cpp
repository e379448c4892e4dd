/*
 * Loads the operator's brightness, gamma, distance, window size, sector colours and colour table
 * from the ini files once, at construction. After that each setter compares, stores, writes its
 * key to the matching QSettings object and signals, so the files follow every real change.
 * f_reSetting goes through those same setters, so it writes and signals only the values that
 * really differ from the defaults.
 */
#include "IniInfo.h"

#include <QColor>

#include "SameValue.h"
#include "StationConstants.h"

namespace {

// Relative names, so QSettings resolves all three files against the process's current directory,
// not the executable's.
const QString kAdvanceFile = QStringLiteral("advanceConfig.ini");
const QString kSensorFile = QStringLiteral("sensorConfig.ini");
const QString kPositionFile = QStringLiteral("positionConfig.ini");

const QString kBrightnessKey = QStringLiteral("SonarSetting/brightness");
const QString kGammaKey = QStringLiteral("SonarSetting/gamma");
const QString kCurDistKey = QStringLiteral("SonarSetting/curDist");
const QString kWidthKey = QStringLiteral("Window/width");
const QString kHeightKey = QStringLiteral("Window/height");
const QString kExSectorColorKey = QStringLiteral("Sector/exSectorColor");
const QString kFontColorKey = QStringLiteral("Sector/fontColor");
const QString kLineColorKey = QStringLiteral("Sector/lineColor");
const QString kColorTableKey = QStringLiteral("Color/ColorTable");

constexpr double kDefaultWidth = 1024.0;
constexpr double kDefaultHeight = 768.0;
// QColor::name() gives "#rrggbb", the same text form that setExSectorColor stores and the ini file
// holds.
const QString kDefaultExSectorColor = QColor::fromRgb(StationConstants::kBackground).name();
const QString kDefaultFontColor = QStringLiteral("darkgrey");
const QString kDefaultLineColor = QStringLiteral("#7f7f7f");

} // namespace

IniInfo::IniInfo(QObject* parent)
    : QObject(parent)
    , m_advanceConfig(kAdvanceFile, QSettings::IniFormat)
    , m_sensorConfig(kSensorFile, QSettings::IniFormat)
    , m_positionConfig(kPositionFile, QSettings::IniFormat)
    , m_exSectorColor(kDefaultExSectorColor)
    , m_sectorFontColor(kDefaultFontColor)
    , m_sectorLineColor(kDefaultLineColor)
{
    // Only two of the three files are read; m_sensorConfig stays open but unread.
    readAdvanceConfig();
    readPositionConfig();
}

void IniInfo::readAdvanceConfig()
{
    // A missing or empty file keeps every member at its in-class or constructor default.
    if (m_advanceConfig.allKeys().isEmpty())
        return;
    // The current member is the fallback, so a missing key leaves that member as it is; a value
    // that is present but not numeric converts to 0.
    m_brightness = m_advanceConfig.value(kBrightnessKey, m_brightness).toInt();
    m_gamma = m_advanceConfig.value(kGammaKey, m_gamma).toDouble();
    m_curDist = m_advanceConfig.value(kCurDistKey, m_curDist).toDouble();
}

void IniInfo::readPositionConfig()
{
    if (m_positionConfig.allKeys().isEmpty())
        return;
    m_windowWidth = m_positionConfig.value(kWidthKey, m_windowWidth).toDouble();
    m_windowHeight = m_positionConfig.value(kHeightKey, m_windowHeight).toDouble();
    m_exSectorColor = m_positionConfig.value(kExSectorColorKey, m_exSectorColor).toString();
    m_sectorFontColor = m_positionConfig.value(kFontColorKey, m_sectorFontColor).toString();
    m_sectorLineColor = m_positionConfig.value(kLineColorKey, m_sectorLineColor).toString();
    m_colorTable = m_positionConfig.value(kColorTableKey, m_colorTable).toInt();
}

void IniInfo::setBrightness(int value)
{
    // Equal values return early, so nothing is written to the file and no signal fires.
    if (orvstate::sameValue(m_brightness, value))
        return;
    m_brightness = value;
    // The new value goes into the QSettings object at once; QSettings writes it to disk on its own
    // schedule or when it is destroyed.
    m_advanceConfig.setValue(kBrightnessKey, value);
    emit brightnessChanged();
}

void IniInfo::setGamma(double value)
{
    if (orvstate::sameValue(m_gamma, value))
        return;
    m_gamma = value;
    m_advanceConfig.setValue(kGammaKey, value);
    emit gammaChanged();
}

void IniInfo::setCurDist(double value)
{
    if (orvstate::sameValue(m_curDist, value))
        return;
    m_curDist = value;
    m_advanceConfig.setValue(kCurDistKey, value);
    emit curDistChanged();
}

void IniInfo::setWindowWidth(double value)
{
    if (orvstate::sameValue(m_windowWidth, value))
        return;
    m_windowWidth = value;
    m_positionConfig.setValue(kWidthKey, value);
    emit windowWidthChanged();
}

void IniInfo::setWindowHeight(double value)
{
    if (orvstate::sameValue(m_windowHeight, value))
        return;
    m_windowHeight = value;
    m_positionConfig.setValue(kHeightKey, value);
    emit windowHeightChanged();
}

void IniInfo::setExSectorColor(const QString& value)
{
    if (orvstate::sameValue(m_exSectorColor, value))
        return;
    m_exSectorColor = value;
    m_positionConfig.setValue(kExSectorColorKey, value);
    emit exSectorColorChanged();
}

void IniInfo::setSectorFontColor(const QString& value)
{
    if (orvstate::sameValue(m_sectorFontColor, value))
        return;
    m_sectorFontColor = value;
    m_positionConfig.setValue(kFontColorKey, value);
    emit sectorFontColorChanged();
}

void IniInfo::setSectorLineColor(const QString& value)
{
    if (orvstate::sameValue(m_sectorLineColor, value))
        return;
    m_sectorLineColor = value;
    m_positionConfig.setValue(kLineColorKey, value);
    emit sectorLineColorChanged();
}

void IniInfo::setColorTable(int value)
{
    if (orvstate::sameValue(m_colorTable, value))
        return;
    m_colorTable = value;
    m_positionConfig.setValue(kColorTableKey, value);
    emit colorTableChanged();
}

void IniInfo::f_reSetting()
{
    // Brightness, gamma, curDist and colorTable are left untouched.
    setWindowWidth(kDefaultWidth);
    setWindowHeight(kDefaultHeight);
    setExSectorColor(kDefaultExSectorColor);
    setSectorFontColor(kDefaultFontColor);
    setSectorLineColor(kDefaultLineColor);
}
