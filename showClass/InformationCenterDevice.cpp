// The state model's intake: packet headers and device description records.
#include "InformationCenter.h"

#include <QDebug>
#include <QtEndian>

#include <cstring>
#include "OrvLog.h"
#include "UdpSerchDev.h"

namespace {

// Offsets in the device description record.
constexpr int kSupportWordOffset = 24;
constexpr int kModeCountOffset = 28;
constexpr int kBaseBrightnessOffset = 29;
constexpr int kModeFlagsOffset = 30;
constexpr int kDoaModeFlagOffset = 33;
constexpr int k25DModeFlagOffset = 38;
constexpr int kAesaModeFlagOffset = 39;
// Each work mode has a 96-byte entry starting at byte 128. Mode i starts at 128 + 96*i, so mode 2
// starts at 320.
constexpr int kWorkModeTableOffset = 128;
constexpr int kWorkModeEntrySize = 96;
constexpr int kEntryFrequencyOffset = 0;
// Each entry holds its frequency at byte 0 and its maximum range at byte 56, both as little-endian
// 32-bit floats.
constexpr int kEntryMaxRangeOffset = 56;

// Bit 10 of the support word marks a sonar without demodulation; this exact
// word marks the model that offers both kinds.
constexpr quint32 kNoDemodulationBit = 1u << 10;
constexpr quint32 kBothDemodulationWord = 0x00040403u;

} // namespace

QString InformationCenter::deviceNameOf(const QByteArray& record)
{
    return UdpSerchDev::deviceNameOf(record);
}

void InformationCenter::updateFromPackageInfo(const VoDovuzidEVE::packageInfo& info)
{
    // Called from another thread, the call is re-queued to the owner's thread with a copy of info
    // and returns here. All setters below then run on the owning thread.
    if (deferToOwnThread([this, info] { updateFromPackageInfo(info); }))
        return;
    // packType and numPerRow go first: the opening-angle rule of
    // setHorAngleReso reads them from this same header.
    setPackType(info.packType);
    setDataWidth(info.dataWidth);
    setPackTime1(info.packTime1);
    setPackTime2(info.packTime2);
    setNumPerRow(info.numPerRow);
    setNumPerCol(info.numPerCol);
    setRowNumPerPack(info.rowNumPerPack);
    setRowSerialNum(info.rowSerialNum);
    setPackSerialNum(info.packSerialNum);
    setPackNumPerFrame(info.packNumPerFrame);
    setFrameSerialNum(info.frameSerialNum);
    setDeviceName(QString::fromStdString(info.deviceNameText()));
    setWorkMode(info.workMode);
    setAcousticVelocity(info.acousticVelocity);
    setDataHeight(info.dataHeight);
    setMaxDist(info.maxDist);
    setDistReso(info.distReso);
    setHorAngleReso(info.horAngleReso);
    setVerAngleReso(info.verAngleReso);
    setLongitude(info.longitude);
    setLatitude(info.latitude);
    setAltitude(info.altitude);
    setStatus(info.status);
    setYaw(info.yaw);
    setPitch(info.pitch);
    setRoll(info.roll);
    setSpeed(info.speed);
    setDirection(info.direction);
    setSyncModel(info.syncModel);
    setWorkCycle(info.workCycle);
    setPower(info.power);
    setSigModel(info.sigModel);
    setTVGSet(info.TVGSet);
    setSyncDelay(info.syncDelay);
    setWindowFunc(info.windowFunc);
    setTVGA(info.TVGA);
    setTVGB(info.TVGB);
    setTVGC(info.TVGC);
    setBrightness(info.brightness);
    setDynImprove(info.dynImprove);
    setAesaMode(info.aesaMode);
    setPress(info.press);
    setTemp1(info.temp1);
    setTemp2(info.temp2);
    setUtcTime(info.utcTime);
    setGamma(info.gamma);
    setDoaFreq(info.doaFreq);
    setDoaFregValue(info.doaFregValue);
    setDoa(info.doa);
    setDoaValue(info.doaValue);
    setTrx25DDirectionAngle(info.trx25DDirectionAngle);
}

void InformationCenter::updateFromDeviceInfo(const QByteArray& record)
{
    if (deferToOwnThread([this, record] { updateFromDeviceInfo(record); }))
        return;
    // A short record reads as zero-padded, so every offset below is in range.
    constexpr int kRecordSize = int(VoDovuzidEVE::kDeviceRecordSize);
    // A longer record is cut to kRecordSize and a shorter one is zero-padded, so kept always holds
    // exactly kRecordSize bytes. workModeEntryReal relies on that size when it reads
    // m_deviceRecord.
    QByteArray kept = record.left(kRecordSize);
    kept.append(QByteArray(kRecordSize - kept.size(), '\0'));
    const auto* bytes = reinterpret_cast<const uchar*>(kept.constData());

    const quint32 supportWord = qFromLittleEndian<quint32>(bytes + kSupportWordOffset);
    // The exact-word test comes second so that it overrides whatever the bit test set: 0 with the
    // bit set, 1 with it clear.
    m_isHaveDem = (supportWord & kNoDemodulationBit) ? 0 : 1;
    if (supportWord == kBothDemodulationWord)
        m_isHaveDem = 2;
    // Emitted on every record, even when the value did not change.
    Q_EMIT isHaveDemChanged();

    // Stored before workModeEntryReal is called below, because that reads m_deviceRecord, not
    // kept.
    m_deviceRecord = kept;
    setDeviceName(deviceNameOf(kept));

    // Only eight modes have flags and table entries; a larger count would
    // read the 2.5D and vertical-angle flags as mode flags.
    int modeCount = bytes[kModeCountOffset];
    // Example: a count of 12 is logged and cut to kWorkModeEntries.
    if (modeCount > kWorkModeEntries) {
        qCDebug(lcState).noquote().nospace() << "工作模式数超出范围：" << modeCount;
        modeCount = kWorkModeEntries;
    }
    QStringList available;
    for (int i = 0; i < modeCount; ++i) {
        if (bytes[kModeFlagsOffset + i] != 0) {
            available.append(QString::number(i));
            qCDebug(lcState).noquote().nospace() << "支持的工作模式：" << i;
        }
    }

    // Only ever set to true; a later record without the flag leaves an earlier true in place.
    if (bytes[kDoaModeFlagOffset] == 1) {
        m_haveDoaMode = true;
        Q_EMIT haveDoaModeChanged();
    }

    if (!available.isEmpty()) {
        setSupportWorkModel(available);
        setWorkModeNum(static_cast<int>(available.size()));
        qCDebug(lcState).noquote().nospace() << "支持的工作模式1：" << available.size();
    } else {
        setWorkModeNum(modeCount);
        QStringList all;
        for (int i = 0; i < modeCount; ++i)
            all.append(QString::number(i));
        setSupportWorkModel(all);
        qCDebug(lcState).noquote().nospace() << "支持的工作模式：" << modeCount;
    }

    // All table entries are logged, whatever the mode count.
    for (int i = 0; i < kWorkModeEntries; ++i)
        qCDebug(lcState).noquote().nospace() << "模式：" << i << " 距离：" << workModeEntryReal(i, kEntryMaxRangeOffset);

    // A new record always resets to mode 0, taking its range and frequency.
    setMaxRange(workModeEntryReal(0, kEntryMaxRangeOffset));
    setWorkMode(0);
    setFrequency(workModeEntryReal(0, kEntryFrequencyOffset));
    // A raw byte, so the base brightness is 0 to 255.
    setBrightnessBase(bytes[kBaseBrightnessOffset]);
    setOrv25DModeFlag(bytes[k25DModeFlagOffset]);
    setAesaModeFlag(bytes[kAesaModeFlagOffset]);
    qCDebug(lcState).noquote().nospace() << "频率：" << m_frequency;
    qCDebug(lcState).noquote().nospace() << "基础亮度：" << bytes[kBaseBrightnessOffset];
}

float InformationCenter::workModeEntryReal(int mode, int entryOffset) const
{
    // Checked only in debug builds; both public callers test the range themselves first.
    Q_ASSERT(mode >= 0 && mode < kWorkModeEntries);
    // Example: the maximum range of mode 1 is read from byte 128 + 96 + 56 = 280.
    const quint32 bits = qFromLittleEndian<quint32>(
        m_deviceRecord.constData() + kWorkModeTableOffset + kWorkModeEntrySize * mode + entryOffset);
    float value;
    // memcpy reinterprets the 32 bits as a float without breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void InformationCenter::f_updateMaxRange(int inWorkModel)
{
    if (deferToOwnThread([this, inWorkModel] { f_updateMaxRange(inWorkModel); }))
        return;
    if (inWorkModel < 0 || inWorkModel >= kWorkModeEntries) {
        // Follows the work mode of every frame header.
        ORV_LOG_REPEATED(lcState, QtDebugMsg, QStringLiteral("工作模式超出范围：") + QString::number(inWorkModel));
        return;
    }
    setMaxRange(workModeEntryReal(inWorkModel, kEntryMaxRangeOffset));
}

void InformationCenter::fUpdateFrequency(int inWorkModel)
{
    if (deferToOwnThread([this, inWorkModel] { fUpdateFrequency(inWorkModel); }))
        return;
    // During file playback the frequency stays as it is.
    if (m_isReadingFile) {
        qCDebug(lcState).noquote() << "错误，切换回放文件不能切换频率";
        return;
    }
    if (inWorkModel < 0 || inWorkModel >= kWorkModeEntries) {
        ORV_LOG_REPEATED(lcState, QtDebugMsg, QStringLiteral("工作模式超出范围：") + QString::number(inWorkModel));
        return;
    }
    setFrequency(workModeEntryReal(inWorkModel, kEntryFrequencyOffset));
}
