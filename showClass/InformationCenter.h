#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <utility>

#include "InformationCenterProperties.h"
#include "StationConstants.h"
#include "packageInfo.h"

// The station's shared state model. The interface binds to its properties and
// emits its request signals; workers connect to the signals and write results
// back. It lives in the interface thread and has no lock: every write or
// notification that comes from another thread is queued to that thread.
class InformationCenter : public QObject
{
    Q_OBJECT

public:
    enum ConnectStatus { None = 0, TryConnect = 1, Connected = 2 };
    Q_ENUM(ConnectStatus)

    // Entries of the work-mode table in the kept device description record
    // (VoDovuzidEVE::kDeviceRecordSize bytes).
    static constexpr int kWorkModeEntries = 8;

    explicit InformationCenter(QObject* parent = nullptr);

    // Header of the latest packet: header fields into their properties.
    void updateFromPackageInfo(const VoDovuzidEVE::packageInfo& info);
    // Device description record of a newly connected sonar.
    void updateFromDeviceInfo(const QByteArray& record);
    // The name in a device description record: bytes 1..15 up to the first zero, UTF-8.
    static QString deviceNameOf(const QByteArray& record);

    // Emissions for worker threads: queued to the interface thread.
    void postTipsCMD(const QString& inMsg);
    void postUpdateAvoidCollisionMsgs(const QString& inMsgs);
    void postCurFrame(const QString& inCurFrame);
    void postTotalFrame(const QString& inTotalFrame);
    void postDBToMP4ChangedRatio(double inRatio);

    Q_INVOKABLE void f_setConnectStatusNone();
    Q_INVOKABLE void f_setConnectStatusTryConnect();
    Q_INVOKABLE void f_setConnectStatusConnected();
    Q_INVOKABLE bool f_connectStatusIsNone(InformationCenter::ConnectStatus inConnectStatus) const;
    Q_INVOKABLE bool f_connectStatusIsTryConnect(InformationCenter::ConnectStatus inConnectStatus) const;
    Q_INVOKABLE bool f_connnectStatusIsConnected(InformationCenter::ConnectStatus inConnectStatus) const;

    Q_INVOKABLE QStringList f_getHostIpAddrs() const;
    // The name offered for a recording: device and date ("Orv_20260429_").
    Q_INVOKABLE QString suggestedSaveFileName() const;
    // The station's working folder, where recordings go unless chosen otherwise.
    Q_INVOKABLE QUrl workingFolder() const;
    Q_INVOKABLE void f_setSaveFileNameToClipboard();
    Q_INVOKABLE void f_updateMaxRange(int inWorkModel);
    Q_INVOKABLE void fUpdateFrequency(int inWorkModel);
    Q_INVOKABLE QString fGetBeiJingTimeFromUTC(quint64 inUTCTime) const;
    Q_INVOKABLE QString fToFixedRemoveInvalidZeroAndDot(double inNumber, int inPrecision) const;
    // What a packType value holds, for the interface, which cannot read the
    // device library's VoDovuzidEVE::PacketType.
    Q_INVOKABLE static bool isDemodulationType(int packType) { return packType == VoDovuzidEVE::PacketType::Demodulation; }
    Q_INVOKABLE static bool isDoaType(int packType) { return packType == VoDovuzidEVE::PacketType::Doa; }

    Q_PROPERTY(InformationCenter::ConnectStatus m_connectStatus READ connectStatus WRITE setConnectStatus
                   NOTIFY connectStatusChanged)
    ConnectStatus connectStatus() const { return m_connectStatus; }
    void setConnectStatus(InformationCenter::ConnectStatus value);

    Q_PROPERTY(double showImageMargin READ showImageMargin CONSTANT)
    double showImageMargin() const { return StationConstants::kDisplayMargin; }
    // Whether MP4 conversions can use H.264 here (the settings' codec row):
    // true until probeH264() has the answer, as on a station whose FFmpeg
    // has libx264.
    Q_PROPERTY(bool h264Available READ h264Available NOTIFY h264AvailableChanged)
    bool h264Available() const { return m_h264Available; }

public Q_SLOTS:
    // Asks, once and off the interface thread, whether H.264 encodes; the
    // answer comes with h264AvailableChanged. Not at start-up: the question
    // loads the video writer, whose libraries an idle station does without.
    void probeH264();
    void slotsIsDoaData(bool dataType);
    void slotsDoaFre(float min, float max);
    void slotsDoaAngle(float min, float max);

Q_SIGNALS:
    void connectStatusChanged();
    // Also when the probe confirms the value assumed until then.
    void h264AvailableChanged();

    void sigScreenShotOnlySonar();
    void sigScreenShotGrid();
    void sigDBToEvd(QStringList inFileList);
    void sigEvdTransformProcess(double inProcess);
    void sigDBToImage(int inFormat, bool inOn);
    void sigReadFile(QString inFileName);
    void sigStopReadFile();
    void sigTotalFrame(QString inTotalFrame);
    void sigCurFrame(QString inCurFrame);
    void sigReadFileRate(double inRate);
    void sigPause(bool inPauseOrNot);
    void sigGotoFrame(int inFrame);
    void sigSaveFile(QString inFileName);
    void sigStopSaveFile();
    void sigCreateSearchThread(bool inCreateSearchThread);
    void sigSearching(bool inSearcing);
    void sigConnecting(bool inConnecting, QString inIp);
    void sigTryConnectFailed(QString inMsg);
    void sigStartScreenProjection();
    void sigStopScreenProjection();
    void sigUpdateAvoidCollisionMsgs(QString inMsgs);
    void sigSelectDemodulatingChannel(int inChannel, int inPart);
    void sigBrightnessOffset(int inOffset);
    void sigGammaOffset(QString inGammaOffset);
    void sigMixImgPixCount(int inMixCount);
    void sigTipsDialog(QString inTitle, QString inMsg);
    void sigNoScreen();
    void sigTipsCMD(QString inMsg);
    void sigDoaFre(float doaFreData);
    void sigDoaAngle(float doaAngleData);
    void sigDBToMP4(QStringList inFileName);
    void sigDBToMP4ChangedRatio(double inRatio);

// moc cannot parse the property macro inside a signals section.
public:
    // Properties. Header bytes and 16-bit fields are int, 32-bit counters
    // uint, so that the interface gets plain numbers; values stay exact.

    // From the packet header.
    ORV_STATE_PROPERTY(int, packType, setPackType, packTypeChanged, 0);
    ORV_STATE_PROPERTY(int, dataWidth, setDataWidth, dataWidthChanged, 0);
    ORV_STATE_PROPERTY(uint, packTime1, setPackTime1, packTime1Changed, 0);
    ORV_STATE_PROPERTY(int, packTime2, setPackTime2, packTime2Changed, 0);
    ORV_STATE_PROPERTY(int, numPerRow, setNumPerRow, numPerRowChanged, 0);
    ORV_STATE_PROPERTY(int, numPerCol, setNumPerCol, numPerColChanged, 0);
    ORV_STATE_PROPERTY(int, rowNumPerPack, setRowNumPerPack, rowNumPerPackChanged, 0);
    ORV_STATE_PROPERTY(int, rowSerialNum, setRowSerialNum, rowSerialNumChanged, 0);
    ORV_STATE_PROPERTY(int, packSerialNum, setPackSerialNum, packSerialNumChanged, 0);
    ORV_STATE_PROPERTY(int, packNumPerFrame, setPackNumPerFrame, packNumPerFrameChanged, 0);
    ORV_STATE_PROPERTY(uint, frameSerialNum, setFrameSerialNum, frameSerialNumChanged, 0);
    ORV_STATE_PROPERTY(QString, deviceName, setDeviceName, deviceNameChanged, {});
    ORV_STATE_PROPERTY(int, workMode, setWorkMode, workModeChanged, 0);
    ORV_STATE_PROPERTY(float, acousticVelocity, setAcousticVelocity, acousticVelocityChanged, 0);
    ORV_STATE_PROPERTY(uint, dataHeight, setDataHeight, dataHeightChanged, 0);
    ORV_STATE_PROPERTY(float, maxDist, setMaxDist, maxDistChanged, 90);
    ORV_STATE_PROPERTY(float, distReso, setDistReso, distResoChanged, 0);
    ORV_STATE_PROPERTY_CUSTOM(float, horAngleReso, setHorAngleReso, horAngleResoChanged, 60);
    ORV_STATE_PROPERTY(float, verAngleReso, setVerAngleReso, verAngleResoChanged, 0);
    ORV_STATE_PROPERTY(float, longitude, setLongitude, longitudeChanged, 0);
    ORV_STATE_PROPERTY(float, latitude, setLatitude, latitudeChanged, 0);
    ORV_STATE_PROPERTY(float, altitude, setAltitude, altitudeChanged, 0);
    ORV_STATE_PROPERTY(float, status, setStatus, statusChanged, 0);
    ORV_STATE_PROPERTY(float, yaw, setYaw, yawChanged, 0);
    ORV_STATE_PROPERTY(float, pitch, setPitch, pitchChanged, 0);
    ORV_STATE_PROPERTY(float, roll, setRoll, rollChanged, 0);
    ORV_STATE_PROPERTY(float, speed, setSpeed, speedChanged, 0);
    ORV_STATE_PROPERTY(float, direction, setDirection, directionChanged, 0);
    ORV_STATE_PROPERTY(int, syncModel, setSyncModel, syncModelChanged, 0);
    ORV_STATE_PROPERTY(float, workCycle, setWorkCycle, workCycleChanged, 0);
    ORV_STATE_PROPERTY(int, power, setPower, powerChanged, 0);
    ORV_STATE_PROPERTY(int, sigModel, setSigModel, sigModelChanged, 0);
    ORV_STATE_PROPERTY(int, TVGSet, setTVGSet, TVGSetChanged, 0);
    ORV_STATE_PROPERTY(uint, syncDelay, setSyncDelay, syncDelayChanged, 0);
    ORV_STATE_PROPERTY(int, windowFunc, setWindowFunc, windowFuncChanged, 0);
    ORV_STATE_PROPERTY(float, TVGA, setTVGA, TVGAChanged, 0);
    ORV_STATE_PROPERTY(float, TVGB, setTVGB, TVGBChanged, 0);
    ORV_STATE_PROPERTY(float, TVGC, setTVGC, TVGCChanged, 0);
    ORV_STATE_PROPERTY_CUSTOM(int, brightness, setBrightness, brightnessChanged, 0);
    ORV_STATE_PROPERTY(int, dynImprove, setDynImprove, dynImproveChanged, 0);
    ORV_STATE_PROPERTY(float, press, setPress, pressChanged, 0);
    ORV_STATE_PROPERTY(float, temp1, setTemp1, temp1Changed, 0);
    ORV_STATE_PROPERTY(float, temp2, setTemp2, temp2Changed, 0);
    ORV_STATE_PROPERTY(quint64, utcTime, setUtcTime, utcTimeChanged, 0);
    ORV_STATE_PROPERTY(float, gamma, setGamma, gammaChanged, 0);
    ORV_STATE_PROPERTY(float, doaFreq, setDoaFreq, doaFreqChanged, 0);
    ORV_STATE_PROPERTY(float, doaFregValue, setDoaFregValue, doaFregValueChanged, 0);
    ORV_STATE_PROPERTY(float, doa, setDoa, doaChanged, 0);
    ORV_STATE_PROPERTY(float, doaValue, setDoaValue, doaValueChanged, 0);
    ORV_STATE_PROPERTY(float, trx25DDirectionAngle, setTrx25DDirectionAngle, trx25DDirectionAngleChanged, 0);
    ORV_STATE_PROPERTY(int, aesaMode, setAesaMode, aesaModeChanged, 0);

    // From the device description record.
    ORV_STATE_PROPERTY(int, workModeNum, setWorkModeNum, workModeNumChanged, 1);
    ORV_STATE_PROPERTY_CUSTOM(float, maxRange, setMaxRange, maxRangeChanged, 150);
    ORV_STATE_PROPERTY_CUSTOM(int, brightnessBase, setBrightnessBase, brightnessBaseChanged, 16);
    ORV_STATE_PROPERTY(QStringList, supportWorkModel, setSupportWorkModel, supportWorkModelChanged, {});
    ORV_STATE_PROPERTY(bool, haveDoaMode, setHaveDoaMode, haveDoaModeChanged, false);
    ORV_STATE_PROPERTY_CUSTOM(float, frequency, setFrequency, frequencyChanged, 0);
    ORV_STATE_PROPERTY(int, isHaveDem, setIsHaveDem, isHaveDemChanged, 100);
    ORV_STATE_PROPERTY(int, orv25DModeFlag, setOrv25DModeFlag, orv25DModeFlagChanged, 0);
    ORV_STATE_PROPERTY(int, aesaModeFlag, setAesaModeFlag, aesaModeFlagChanged, 0);

    // Connection, recording and playback.
    ORV_STATE_PROPERTY(QStringList, searchedNameAndIp, setSearchedNameAndIp, searchedNameAndIpChanged, {});
    ORV_STATE_PROPERTY(QString, hostIp, setHostIp, hostIpChanged, QStringLiteral("127.0.0.1"));
    ORV_STATE_PROPERTY(QString, hostUdpPort, setHostUdpPort, hostUdpPortChanged, QString::number(StationConstants::kFirstDataPort));
    ORV_STATE_PROPERTY(QString, dstIp, setDstIp, dstIpChanged, QStringLiteral("192.168.1.100"));
    ORV_STATE_PROPERTY(bool, isReadingFile, setIsReadingFile, isReadingFileChanged, false);
    ORV_STATE_PROPERTY(bool, isSavingFile, setIsSavingFile, isSavingFileChanged, false);
    // Bytes the running (or last) recording has written, reported a few times a second.
    ORV_STATE_PROPERTY(double, savedBytes, setSavedBytes, savedBytesChanged, 0);

    // Display options and display geometry.
    ORV_STATE_PROPERTY(bool, isScreenProjection, setIsScreenProjection, isScreenProjectionChanged, false);
    ORV_STATE_PROPERTY(bool, isMirrorHor, setIsMirrorHor, mirrorHorChanged, false);
    ORV_STATE_PROPERTY(bool, isMirrorVec, setIsMirrorVec, isMirrorVecChanged, false);
    ORV_STATE_PROPERTY(bool, isAvoidCollision, setIsAvoidCollision, isAvoidCollisionChanged, false);
    ORV_STATE_PROPERTY(bool, isDemodulatingChart, setIsDemodulatingChart, isDemodulatingCharChanged, false);
    ORV_STATE_PROPERTY(double, sonarInScreenOriginX, setSonarInScreenOriginX, sonarInScreenOriginXChanged, 0);
    ORV_STATE_PROPERTY(double, sonarInScreenOriginY, setSonarInScreenOriginY, sonarInScreenOriginYChanged, 0);
    ORV_STATE_PROPERTY(double, screenActualRatio, setScreenActualRatio, screenActualRatioChanged, 0);
    ORV_STATE_PROPERTY(int, colorTable, setColorTable, colorTableChanged, 1);
    ORV_STATE_PROPERTY(bool, isDoaData, setIsDoaData, isDoaDataChanged, false);
    ORV_STATE_PROPERTY(float, doaMinAngle, setDoaMinAngle, doaMinAngleChanged, 0);
    ORV_STATE_PROPERTY(float, doaMaxAngle, setDoaMaxAngle, doaMaxAngleChanged, 0);
    ORV_STATE_PROPERTY(float, doaMinFre, setDoaMinFre, doaMinFreChanged, 0);
    ORV_STATE_PROPERTY(float, doaMaxFre, setDoaMaxFre, doaMaxFreChanged, 0);
    ORV_STATE_PROPERTY(bool, demodulation, setDemodulation, demodulationChanged, false);
    ORV_STATE_PROPERTY(bool, pauseWindow, setPauseWindow, pauseWindowChanged, false);
    ORV_STATE_PROPERTY(double, showImageWidth, setShowImageWidth, showImageWidthChanged, 0);
    ORV_STATE_PROPERTY(double, showImageHeight, setShowImageHeight, showImageHeightChanged, 0);
    ORV_STATE_PROPERTY(bool, sumDemodulation, setSumDemodulation, sumDemodulationChanged, true);
    ORV_STATE_PROPERTY(int, sumPointValue, setSumPointValue, sumPointValueChanged, 0);
    ORV_STATE_PROPERTY(bool, isShowSonarScale, setIsShowSonarScale, isShowSonarScaleChanged, true);
    ORV_STATE_PROPERTY(double, screenProjectionWidth, setScreenProjectionWidth, screenProjectionWidthChanged, 0);
    ORV_STATE_PROPERTY(double, screenProjectionHeight, setScreenProjectionHeight, screenProjectionHeightChanged, 0);
    ORV_STATE_PROPERTY(double, screenProjectionPixelRatio, setScreenProjectionPixelRatio,
                       screenProjectionPixelRatioChanged, 1.0);
    ORV_STATE_PROPERTY(double, showImagePixelRatio, setShowImagePixelRatio, showImagePixelRatioChanged, 1.0);
    ORV_STATE_PROPERTY(bool, isArm, setIsArm, isArmChanged, false);
    // Codec of MP4 conversions: VideoFileWriter::Codec (0 MPEG-4 part 2, 1 H.264).
    ORV_STATE_PROPERTY(int, mp4Codec, setMp4Codec, mp4CodecChanged, 0);

    // Browser view: the operator's switch and choices (kept in the settings)
    // and, while it runs, its address, the address's QR code (a data URL of
    // a PNG) or why it could not start.
    ORV_STATE_PROPERTY(bool, webViewOn, setWebViewOn, webViewOnChanged, false);
    ORV_STATE_PROPERTY(QString, webViewListen, setWebViewListen, webViewListenChanged, QStringLiteral("8090"));
    ORV_STATE_PROPERTY(int, webViewQuality, setWebViewQuality, webViewQualityChanged, 75);
    ORV_STATE_PROPERTY(QString, webViewToken, setWebViewToken, webViewTokenChanged, {});
    ORV_STATE_PROPERTY(QString, webViewUrl, setWebViewUrl, webViewUrlChanged, {});
    ORV_STATE_PROPERTY(QString, webViewQr, setWebViewQr, webViewQrChanged, {});
    ORV_STATE_PROPERTY(QString, webViewError, setWebViewError, webViewErrorChanged, {});

private:
    // True when the caller is not on the model's thread; the call is then
    // queued to it and the caller must return.
    template <typename Call>
    bool deferToOwnThread(Call&& call)
    {
        if (QThread::currentThread() == thread())
            return false;
        QMetaObject::invokeMethod(this, std::forward<Call>(call), Qt::QueuedConnection);
        return true;
    }

    template <typename T>
    bool assignState(T& field, const T& value, void (InformationCenter::*notify)())
    {
        if (orvstate::sameValue(field, value))
            return false;
        field = value;
        Q_EMIT(this->*notify)();
        return true;
    }

    void setStatusAndNotify(ConnectStatus value);
    // A real of work-mode entry `mode` (0..7) of the kept description record.
    float workModeEntryReal(int mode, int entryOffset) const;

    ConnectStatus m_connectStatus = None;
    bool m_h264Available = true;
    bool m_h264Probed = false;
    QByteArray m_deviceRecord;
};
