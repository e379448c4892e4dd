/*
 * Tests InformationCenter, a QObject model of sonar state that the interface reads and writes
 * through named properties. The tests cover its property table and defaults, when each setter
 * emits and logs, the connection status and DOA slots, how it decodes packet headers (packageInfo)
 * and binary device records, its formatting and host helpers, how calls from other threads are
 * marshalled, and binding from QML. The helpers find properties and their notify signals by name
 * so that tests can spy on them. DeviceRecord builds a zero-filled device record at fixed byte
 * offsets for updateFromDeviceInfo.
 */
#include "InformationCenter.h"
#include "LogCapture.h"
#include "OrvLog.h"
#include "StationConstants.h"
#include "Wait.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHostAddress>
#include <QMetaProperty>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using VoDovuzidEVE::PacketType;

namespace {

// An unknown name gives index -1, and property(-1) returns an invalid QMetaProperty, which callers
// detect with isValid().
QMetaProperty metaProperty(const QObject& object, const char* name)
{
    const QMetaObject* meta = object.metaObject();
    return meta->property(meta->indexOfProperty(name));
}

// QSignalSpy is a QObject and cannot be copied, so it is handed out through unique_ptr.
std::unique_ptr<QSignalSpy> notifySpy(const QObject& object, const char* name)
{
    return std::make_unique<QSignalSpy>(&object, metaProperty(object, name).notifySignal());
}

// One spy on every change signal of the model.
std::vector<std::unique_ptr<QSignalSpy>> spyOnAllNotifications(const InformationCenter& center)
{
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject* meta = center.metaObject();
    // Starting at propertyOffset skips properties inherited from base classes, such as QObject's
    // objectName, so only the model's own properties are spied on.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        if (meta->property(i).hasNotifySignal())
            spies.push_back(std::make_unique<QSignalSpy>(&center, meta->property(i).notifySignal()));
    }
    return spies;
}

// Sums every spy's count. A result of zero means no property of the model announced a change.
int totalEmissions(const std::vector<std::unique_ptr<QSignalSpy>>& spies)
{
    int total = 0;
    for (const auto& spy : spies)
        total += static_cast<int>(spy->count());
    return total;
}


// A device description record as a sonar sends it.
struct DeviceRecord
{
    // Copied into bytes 1..15. Any unused bytes stay zero, which terminates shorter names.
    QByteArray name = "OrvTest";
    // Written little-endian at offset 24.
    quint32 supportWord = 0;
    // Stored at byte 28, and the byte after it holds baseBrightness.
    quint8 modeCount = 0;
    quint8 baseBrightness = 0;
    std::vector<quint8> modeFlags; // offsets 30..37
    // Bytes 38 and 39 follow the eight mode-flag bytes.
    quint8 flag25D = 0;
    quint8 flagAesa = 0;
    // Entry i begins at byte 128 + 96i, with the frequency at its start and the range limit 56
    // bytes further on. Entry 1, for example, has its frequency at 224 and its range at 280.
    std::vector<std::pair<float, float>> entries; // (frequency Hz, range limit m)

    QByteArray bytes() const
    {
        // Fields left unset read as zero, which ShortRecordReadsAsZeroPadded relies on once the
        // record is truncated.
        QByteArray record(int(VoDovuzidEVE::kDeviceRecordSize), '\0');
        uchar* p = reinterpret_cast<uchar*>(record.data());
        p[0] = 0xA0;
        std::memcpy(p + 1, name.constData(), static_cast<size_t>(qMin<qsizetype>(name.size(), 15)));
        qToLittleEndian<quint32>(supportWord, p + 24);
        p[28] = modeCount;
        p[29] = baseBrightness;
        for (size_t i = 0; i < modeFlags.size(); ++i)
            p[30 + i] = modeFlags[i];
        p[38] = flag25D;
        p[39] = flagAesa;
        for (size_t i = 0; i < entries.size(); ++i) {
            putReal(p + 128 + 96 * i, entries[i].first);
            putReal(p + 128 + 96 * i + 56, entries[i].second);
        }
        return record;
    }

    // Stores the float's bit pattern little-endian, in the same way the packet floats are laid
    // out.
    static void putReal(uchar* at, float value)
    {
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian<quint32>(bits, at);
    }
};

// The eight per-mode entries. The tests expect entry 0 (450000 Hz, 120 m) after a record arrives,
// entry 1 (range 60) after the lookup of index 1, and entry 2 (1200000 Hz, 40 m) after the lookup
// of index 2.
const std::vector<std::pair<float, float>> kEntries = {
    {450000.f, 120.f}, {900000.f, 60.f}, {1200000.f, 40.f}, {30000.f, 0.f},
    {500000.f, 100.f}, {600000.f, 80.f}, {700000.f, 70.f}, {800000.f, 50.f},
};

} // namespace

// The property table as the interface binds to it: every name, writable, and
// its change signal (three are named irregularly).
TEST(InformationCenterProperties, EveryPropertyHasItsNameAndChangeSignal)
{
    // For each of these names the notify signal is the name followed by "Changed".
    const char* regular[] = {
        "packType", "dataWidth", "packTime1", "packTime2", "numPerRow", "numPerCol", "rowNumPerPack",
        "rowSerialNum", "packSerialNum", "packNumPerFrame", "frameSerialNum", "deviceName", "workMode",
        "acousticVelocity", "dataHeight", "maxDist", "distReso", "horAngleReso", "verAngleReso", "longitude",
        "latitude", "altitude", "status", "yaw", "pitch", "roll", "speed", "direction", "syncModel",
        "workCycle", "power", "sigModel", "TVGSet", "syncDelay", "windowFunc", "TVGA", "TVGB", "TVGC",
        "brightness", "dynImprove", "press", "temp1", "temp2", "utcTime", "gamma", "workModeNum", "maxRange",
        "brightnessBase", "searchedNameAndIp", "hostIp", "hostUdpPort", "dstIp", "isScreenProjection",
        "isMirrorVec", "isAvoidCollision", "sonarInScreenOriginX", "sonarInScreenOriginY",
        "screenActualRatio", "colorTable", "supportWorkModel", "isDoaData",
        "doaMinAngle", "doaMaxAngle", "doaMinFre", "doaMaxFre", "doaFreq", "doaFregValue", "doa", "doaValue",
        "haveDoaMode", "frequency", "isReadingFile", "isSavingFile", "isHaveDem", "demodulation",
        "pauseWindow", "showImageWidth", "showImageHeight", "sumDemodulation", "sumPointValue",
        "isShowSonarScale", "screenProjectionWidth", "screenProjectionHeight", "screenProjectionPixelRatio",
        "showImagePixelRatio", "isArm", "trx25DDirectionAngle", "orv25DModeFlag", "aesaModeFlag", "aesaMode",
    };
    const std::pair<const char*, const char*> irregular[] = {
        {"isMirrorHor", "mirrorHorChanged"},
        {"isDemodulatingChart", "isDemodulatingCharChanged"},
        {"m_connectStatus", "connectStatusChanged"},
    };
    InformationCenter center;
    // An ASSERT inside the lambda returns only from the lambda, so a missing property fails that
    // single check and the loop goes on to the next name.
    auto check = [&](const char* name, const QByteArray& signal) {
        SCOPED_TRACE(name);
        const QMetaProperty property = metaProperty(center, name);
        ASSERT_TRUE(property.isValid());
        EXPECT_TRUE(property.isWritable());
        EXPECT_EQ(property.notifySignal().name(), signal);
    };
    for (const char* name : regular)
        check(name, QByteArray(name) + "Changed");
    for (const auto& [name, signal] : irregular)
        check(name, signal);

    // The margin is constant and read-only, so it has no change signal and is checked apart from
    // the writable properties.
    const QMetaProperty margin = metaProperty(center, "showImageMargin");
    ASSERT_TRUE(margin.isValid());
    EXPECT_TRUE(margin.isConstant());
    EXPECT_FALSE(margin.isWritable());
}

TEST(InformationCenterProperties, InitialValues)
{
    InformationCenter center;
    // The values a fresh model reports before any setter call, packet or record.
    const std::pair<const char*, QVariant> cases[] = {
        {"maxDist", 90.f},
        {"horAngleReso", 60.f},
        {"maxRange", 150.f},
        {"colorTable", 1},
        {"workModeNum", 1},
        {"brightnessBase", 16},
        {"isHaveDem", 100},
        {"hostIp", QStringLiteral("127.0.0.1")},
        {"hostUdpPort", QString::number(StationConstants::kFirstDataPort)},
        {"dstIp", QStringLiteral("192.168.1.100")},
        {"showImageMargin", StationConstants::kDisplayMargin},
        {"screenProjectionPixelRatio", 1.0},
        {"showImagePixelRatio", 1.0},
        {"sumDemodulation", true},
        {"isShowSonarScale", true},
        {"isArm", false},
        {"frequency", 0.f},
        {"deviceName", QString()},
        {"supportWorkModel", QStringList()},
        {"m_connectStatus", QVariant::fromValue(InformationCenter::None)},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(center.property(name), expected);
    }
}

// Setter comparison: reals within a relative tolerance are equal (float 1e5,
// double 1e12), zero differs from every non-zero value, the rest is exact.
TEST(InformationCenterProperties, SetterNotifiesOnlyOnRealChange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* property;
        QVariant before;
        QVariant after;
        bool notifies;
    };
    // Worked through the tolerances: 90 to 90.0005 is a relative change of about 5.6e-6, which is
    // below 1e-5 and so silent, while 90.01 gives about 1.1e-4 and notifies. For doubles, adding
    // 1e-11 to 100 is a relative change of 1e-13, which is silent, while adding 1e-9 gives 1e-11
    // and notifies.
    const Case cases[] = {
        {"maxDist", 90.f, 90.0005f, false},
        {"maxDist", 90.f, 90.01f, true},
        {"yaw", 0.f, 0.f, false},
        {"yaw", 0.f, 1e-20f, true},
        {"yaw", 5.f, 0.f, true},
        {"sonarInScreenOriginX", 100.0, 100.0 + 1e-11, false},
        {"sonarInScreenOriginX", 100.0, 100.0 + 1e-9, true},
        {"screenActualRatio", 0.0, 1e-300, true},
        {"colorTable", 1, 1, false},
        {"colorTable", 1, 2, true},
        {"frameSerialNum", 7u, 8u, true},
        {"utcTime", quint64(1700000000000), quint64(1700000000001), true},
        {"hostIp", QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.1"), false},
        {"hostIp", QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"), true},
        {"supportWorkModel", QStringList{"0", "1"}, QStringList{"0", "1"}, false},
        {"supportWorkModel", QStringList{"0", "1"}, QStringList{"0"}, true},
        {"isMirrorHor", false, true, true},
        {"isMirrorHor", true, true, false},
        // frequency compares exactly, and NaN always counts as a change.
        {"frequency", 450000.f, 450001.f, true},
        {"frequency", 450000.f, 450000.f, false},
        {"frequency", float(nan), float(nan), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + c.before.toString().toStdString() + " -> "
                     + c.after.toString().toStdString());
        // Each case gets a fresh model, so the `before` value is always written to a known
        // default.
        InformationCenter center;
        ASSERT_TRUE(center.setProperty(c.property, c.before));
        // The spy is attached after the first write, so only the second write is counted.
        auto spy = notifySpy(center, c.property);
        ASSERT_TRUE(center.setProperty(c.property, c.after));
        EXPECT_EQ(spy->count(), c.notifies ? 1 : 0);
        // A NaN never compares equal to itself, so the stored value is checked only for cases
        // whose new value is not NaN.
        if (c.notifies && c.after.toString() != QLatin1String("nan")) {
            EXPECT_EQ(center.property(c.property), c.after);
        }
    }
}

TEST(InformationCenterProperties, SettersWithLogLines)
{
    InformationCenter center;
    LogCapture log;

    center.setMaxRange(200);
    // The repeated value produces no second log line, and the count stays at one.
    center.setMaxRange(200);
    EXPECT_EQ(log.exactly(QStringLiteral("设置最大距离限制：200")), 1);

    center.setBrightness(7);
    center.setBrightness(7);
    EXPECT_EQ(log.exactly(QStringLiteral("设置亮度：7")), 1);

    center.setBrightnessBase(20);
    center.setBrightnessBase(20);
    EXPECT_EQ(log.exactly(QStringLiteral("设置 亮度：20")), 1);

    // The frequency is logged on every call, changed or not (repeats summed).
    auto spy = notifySpy(center, "frequency");
    center.setFrequency(450000);
    center.setFrequency(450000);
    // Flushing writes out the pending summary of repeats, so the "repeated" line appears in the
    // capture.
    OrvRepeatedLog::flushAll();
    EXPECT_EQ(log.exactly(QStringLiteral("设置频率：450000")), 1);
    EXPECT_EQ(log.exactly(QStringLiteral("设置频率：450000（重复 1 次）")), 1);
    // One emission, because the second call wrote the same frequency.
    EXPECT_EQ(spy->count(), 1);
}

TEST(InformationCenterStatus, StatusOperationsAlwaysNotify)
{
    InformationCenter center;
    QSignalSpy spy(&center, &InformationCenter::connectStatusChanged);

    // A fresh model already reports None, yet this call still emits.
    center.f_setConnectStatusNone();
    EXPECT_EQ(spy.count(), 1);
    center.f_setConnectStatusTryConnect();
    center.f_setConnectStatusTryConnect();
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(center.connectStatus(), InformationCenter::TryConnect);
    center.f_setConnectStatusConnected();
    EXPECT_EQ(spy.count(), 4);

    // The tests answer from the model's status, whatever the caller passes.
    EXPECT_TRUE(center.f_connnectStatusIsConnected(InformationCenter::None));
    EXPECT_FALSE(center.f_connectStatusIsNone(InformationCenter::None));
    EXPECT_FALSE(center.f_connectStatusIsTryConnect(InformationCenter::TryConnect));

    // A plain property write follows the standard setter.
    center.setProperty("m_connectStatus", QVariant::fromValue(InformationCenter::Connected));
    EXPECT_EQ(spy.count(), 4);
    center.setProperty("m_connectStatus", QVariant::fromValue(InformationCenter::None));
    EXPECT_EQ(spy.count(), 5);
    EXPECT_TRUE(center.f_connectStatusIsNone(InformationCenter::Connected));
}

TEST(InformationCenterStatus, DoaSlotsAlwaysNotifyMinimumFirst)
{
    InformationCenter center;
    QStringList order;
    QObject::connect(&center, &InformationCenter::doaMinFreChanged, [&] { order << "minFre"; });
    QObject::connect(&center, &InformationCenter::doaMaxFreChanged, [&] { order << "maxFre"; });
    QObject::connect(&center, &InformationCenter::doaMinAngleChanged, [&] { order << "minAngle"; });
    QObject::connect(&center, &InformationCenter::doaMaxAngleChanged, [&] { order << "maxAngle"; });
    QSignalSpy doaData(&center, &InformationCenter::isDoaDataChanged);

    // These are the same values a fresh model would be expected to hold, yet each slot still
    // emits. The connected lambdas record min-before-max ordering within each pair.
    center.slotsDoaFre(0, 0);
    center.slotsDoaAngle(-60, 60);
    center.slotsIsDoaData(false);
    EXPECT_EQ(order, (QStringList{"minFre", "maxFre", "minAngle", "maxAngle"}));
    EXPECT_EQ(doaData.count(), 1);
    EXPECT_FLOAT_EQ(center.doaMinAngle(), -60);
    EXPECT_FLOAT_EQ(center.doaMaxAngle(), 60);
}

TEST(InformationCenterHeader, OpeningAngleRule)
{
    struct Case
    {
        quint8 packType;
        quint16 numPerRow;
        float angle;
        float expected;
    };
    // For beam data, 0.5 with 256 beams becomes 256 × 0.5 = 128, while 3 and 130 are kept as sent.
    // A demodulation packet keeps 0.5 unscaled.
    const Case cases[] = {
        {PacketType::BeamData, 256, 0.5f, 128.f},
        {PacketType::BeamData, 256, 3.0f, 3.f},
        {PacketType::BeamData, 512, 130.f, 130.f},
        {PacketType::Demodulation, 256, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.packType) << " " << c.numPerRow << " " << c.angle);
        InformationCenter center;
        VoDovuzidEVE::packageInfo info;
        info.packType = c.packType;
        info.numPerRow = c.numPerRow;
        info.horAngleReso = c.angle;
        center.updateFromPackageInfo(info);
        EXPECT_FLOAT_EQ(center.horAngleReso(), c.expected);
    }
}

TEST(InformationCenterHeader, CopiesEveryPublishedFieldAndNotifiesOnlyChanges)
{
    VoDovuzidEVE::packageInfo info;
    info.packType = PacketType::SectorPng;
    info.dataWidth = 8;
    // 4000000000 is above the signed 32-bit range, so the property has to keep the value unsigned,
    // as syncDelay does with 3000000000.
    info.packTime1 = 4000000000u;
    info.packTime2 = 65000;
    info.numPerRow = 256;
    info.numPerCol = 7;
    info.rowNumPerPack = 21;
    info.rowSerialNum = 42;
    info.packSerialNum = 5;
    info.packNumPerFrame = 48;
    info.frameSerialNum = 123456;
    std::memcpy(info.deviceName, "\xE5\xA3\xB0\xE7\xBA\xB3" "A\0junk", 11); // "声纳A", then bytes after the zero
    info.workMode = 2;
    info.acousticVelocity = 1500.5f;
    info.dataHeight = 1000;
    info.maxDist = 35.f;
    info.distReso = 0.025f;
    info.horAngleReso = 130.f;
    info.verAngleReso = 20.f;
    info.longitude = 120.1f;
    info.latitude = 30.2f;
    info.altitude = -3.f;
    info.status = 1.f;
    info.yaw = 181.f;
    info.pitch = -2.f;
    info.roll = 1.5f;
    info.speed = 2.5f;
    info.direction = 90.f;
    info.syncModel = 1;
    info.workCycle = 0.1f;
    info.power = 255;
    info.sigModel = 2;
    info.TVGSet = 1;
    info.syncDelay = 3000000000u;
    info.windowFunc = 3;
    info.TVGA = 1.f;
    info.TVGB = 2.f;
    info.TVGC = 3.f;
    info.brightness = 90;
    info.dynImprove = 1;
    info.aesaMode = 2;
    info.press = 1234.f;
    info.temp1 = 21.5f;
    info.temp2 = 22.5f;
    // Larger than 32 bits, which checks that utcTime is carried as a 64-bit value.
    info.utcTime = 1700000000123ull;
    info.gamma = 0.8f;
    info.doaFreq = 37500.f;
    info.doaFregValue = 4.f;
    info.doa = -12.f;
    info.doaValue = 6.f;
    info.trx25DDirectionAngle = 15.f;

    InformationCenter center;
    center.updateFromPackageInfo(info);

    // Each published header field must come back through its property unchanged, and the name is
    // decoded as UTF-8 up to the first zero byte.
    const std::pair<const char*, QVariant> expected[] = {
        {"packType", int(PacketType::SectorPng)}, {"dataWidth", 8}, {"packTime1", 4000000000u}, {"packTime2", 65000},
        {"numPerRow", 256}, {"numPerCol", 7}, {"rowNumPerPack", 21}, {"rowSerialNum", 42},
        {"packSerialNum", 5}, {"packNumPerFrame", 48}, {"frameSerialNum", 123456u},
        {"deviceName", QStringLiteral("声纳A")}, {"workMode", 2}, {"acousticVelocity", 1500.5f},
        {"dataHeight", 1000u}, {"maxDist", 35.f}, {"distReso", 0.025f}, {"horAngleReso", 130.f},
        {"verAngleReso", 20.f}, {"longitude", 120.1f}, {"latitude", 30.2f}, {"altitude", -3.f},
        {"status", 1.f}, {"yaw", 181.f}, {"pitch", -2.f}, {"roll", 1.5f}, {"speed", 2.5f},
        {"direction", 90.f}, {"syncModel", 1}, {"workCycle", 0.1f}, {"power", 255}, {"sigModel", 2},
        {"TVGSet", 1}, {"syncDelay", 3000000000u}, {"windowFunc", 3}, {"TVGA", 1.f}, {"TVGB", 2.f},
        {"TVGC", 3.f}, {"brightness", 90}, {"dynImprove", 1}, {"aesaMode", 2}, {"press", 1234.f},
        {"temp1", 21.5f}, {"temp2", 22.5f}, {"utcTime", quint64(1700000000123ull)}, {"gamma", 0.8f},
        {"doaFreq", 37500.f}, {"doaFregValue", 4.f}, {"doa", -12.f}, {"doaValue", 6.f},
        {"trx25DDirectionAngle", 15.f},
    };
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(center.property(name), value);
    }

    // The same header again changes nothing, so nothing is re-evaluated.
    const auto spies = spyOnAllNotifications(center);
    center.updateFromPackageInfo(info);
    EXPECT_EQ(totalEmissions(spies), 0);

    // A name that fills all 15 bytes has no terminating zero.
    std::memcpy(info.deviceName, "ABCDEFGHIJKLMNO", 15);
    center.updateFromPackageInfo(info);
    EXPECT_EQ(center.deviceName(), QStringLiteral("ABCDEFGHIJKLMNO"));
    // Only the name changed, so exactly one change signal fires.
    EXPECT_EQ(totalEmissions(spies), 1);
}

TEST(InformationCenterDevice, WorkModeListsFromFlags)
{
    struct Case
    {
        const char* label;
        quint8 modeCount;
        std::vector<quint8> flags;
        QStringList expectedList;
        int expectedNum;
    };
    // A non-zero flag marks a mode as offered, and when no flag within the count is set every mode
    // up to the count is offered. With count 2 and flags {0,1,1}, only mode 1 is listed.
    // workModeNum equals the list length in each case.
    const Case cases[] = {
        {"no flag set: all modes", 3, {}, {"0", "1", "2"}, 3},
        {"flags 0 and 2", 3, {1, 0, 1}, {"0", "2"}, 2},
        {"flag beyond the count is ignored", 2, {0, 1, 1}, {"1"}, 1},
        {"no modes", 0, {}, {}, 0},
        // Only eight modes have flags and entries; the 2.5D flag at 38 is no mode flag.
        {"count above eight", 12, {}, {"0", "1", "2", "3", "4", "5", "6", "7"}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DeviceRecord record;
        record.modeCount = c.modeCount;
        record.modeFlags = c.flags;
        // Set in every case so byte 38 is always non-zero.
        record.flag25D = 1;
        InformationCenter center;
        center.updateFromDeviceInfo(record.bytes());
        EXPECT_EQ(center.supportWorkModel(), c.expectedList);
        EXPECT_EQ(center.workModeNum(), c.expectedNum);
    }
}

TEST(InformationCenterDevice, DemodulationCapabilityFromSupportWord)
{
    // The expected capability for each word. 0x00040403 gives 2, while 0x00040402, which differs
    // only in the lowest bit, gives 0.
    const std::pair<quint32, int> cases[] = {
        {0x00000000u, 1},
        {0x00000400u, 0},
        {0x00040403u, 2},
        {0x00040402u, 0},
    };
    for (const auto& [word, expected] : cases) {
        SCOPED_TRACE(word);
        InformationCenter center;
        QSignalSpy spy(&center, &InformationCenter::isHaveDemChanged);
        DeviceRecord record;
        record.supportWord = word;
        center.updateFromDeviceInfo(record.bytes());
        center.updateFromDeviceInfo(record.bytes());
        EXPECT_EQ(center.isHaveDem(), expected);
        // Both records carry the same word, and each one still emits isHaveDemChanged.
        EXPECT_EQ(spy.count(), 2); // every record notifies
    }
}

TEST(InformationCenterDevice, TakesNameRangeFrequencyAndFlags)
{
    DeviceRecord record;
    record.name = "OrvFLS900";
    record.modeCount = 4;
    record.modeFlags = {1, 1, 0, 1};
    record.baseBrightness = 24;
    record.flag25D = 1;
    record.flagAesa = 3;
    record.entries = kEntries;

    InformationCenter center;
    // Set beforehand to show that the record resets the work mode to 0. The log capture starts
    // afterwards, so it holds only the record's lines.
    center.setWorkMode(2);
    LogCapture log;
    center.updateFromDeviceInfo(record.bytes());

    EXPECT_EQ(center.deviceName(), QStringLiteral("OrvFLS900"));
    // Range and frequency come from entry 0 of the record, which is 120 m and 450000 Hz.
    EXPECT_FLOAT_EQ(center.maxRange(), 120.f);
    EXPECT_FLOAT_EQ(center.frequency(), 450000.f);
    EXPECT_EQ(center.workMode(), 0);
    EXPECT_EQ(center.brightnessBase(), 24);
    EXPECT_EQ(center.orv25DModeFlag(), 1);
    EXPECT_EQ(center.aesaModeFlag(), 3);
    EXPECT_TRUE(center.haveDoaMode()); // flag of mode 3 at byte 33
    EXPECT_EQ(center.supportWorkModel(), (QStringList{"0", "1", "3"}));

    const QStringList lines = log.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("支持的工作模式：3")));
    EXPECT_TRUE(lines.contains(QStringLiteral("支持的工作模式1：3")));
    // The line for mode 1 shows its range limit of 60 from entry 1.
    EXPECT_TRUE(lines.contains(QStringLiteral("模式：1 距离：60")));
    EXPECT_TRUE(lines.contains(QStringLiteral("频率：450000")));
    EXPECT_TRUE(lines.contains(QStringLiteral("基础亮度：24")));

    // The passive mode, once offered, stays on for later records.
    record.modeFlags = {1, 1, 0, 0};
    center.updateFromDeviceInfo(record.bytes());
    EXPECT_TRUE(center.haveDoaMode());
}

TEST(InformationCenterDevice, ShortRecordReadsAsZeroPadded)
{
    DeviceRecord full;
    full.modeCount = 2;
    full.baseBrightness = 30;
    full.entries = kEntries;
    // The first 40 bytes keep the name, support word, count, brightness and flags. The entries
    // from byte 128 onward are lost, so range and frequency read as zero.
    const QByteArray shortRecord = full.bytes().left(40); // work-mode table missing

    InformationCenter center;
    center.updateFromDeviceInfo(shortRecord);
    EXPECT_EQ(center.workModeNum(), 2);
    EXPECT_EQ(center.brightnessBase(), 30);
    EXPECT_FLOAT_EQ(center.maxRange(), 0.f);
    EXPECT_FLOAT_EQ(center.frequency(), 0.f);
}

TEST(InformationCenterDevice, WorkModeEntryLookups)
{
    DeviceRecord record;
    record.modeCount = 8;
    record.entries = kEntries;
    InformationCenter center;
    center.updateFromDeviceInfo(record.bytes());

    // Index 2 selects entry 2, giving 40 m and 1200000 Hz.
    center.f_updateMaxRange(2);
    center.fUpdateFrequency(2);
    EXPECT_FLOAT_EQ(center.maxRange(), 40.f);
    EXPECT_FLOAT_EQ(center.frequency(), 1200000.f);

    // Indices outside the eight-entry table change nothing.
    for (int index : {-1, 8, 1000}) {
        SCOPED_TRACE(index);
        center.f_updateMaxRange(index);
        center.fUpdateFrequency(index);
        EXPECT_FLOAT_EQ(center.maxRange(), 40.f);
        EXPECT_FLOAT_EQ(center.frequency(), 1200000.f);
    }

    // No frequency switch while a recording plays.
    center.setIsReadingFile(true);
    LogCapture log;
    center.fUpdateFrequency(1);
    EXPECT_FLOAT_EQ(center.frequency(), 1200000.f);
    EXPECT_EQ(log.exactly(QStringLiteral("错误，切换回放文件不能切换频率")), 1);
    center.f_updateMaxRange(1);
    EXPECT_FLOAT_EQ(center.maxRange(), 60.f);
}

TEST(InformationCenterFormatting, BeiJingTime)
{
    InformationCenter center;
    // The input is in milliseconds since the epoch. The output uses two-digit years, adds eight
    // hours, and drops the milliseconds rather than rounding them, so 0 shows 08:00:00 and the
    // trailing 999 ms do not advance the second.
    const std::pair<quint64, const char*> cases[] = {
        {0, "70/01/01 08:00:00"},
        {1700000000999ull, "23/11/15 06:13:20"},
        {946655999000ull, "99/12/31 23:59:59"},
    };
    for (const auto& [utc, text] : cases) {
        SCOPED_TRACE(utc);
        EXPECT_EQ(center.fGetBeiJingTimeFromUTC(utc), QString::fromUtf8(text));
    }
}

TEST(InformationCenterFormatting, FixedWithoutTrailingZeros)
{
    InformationCenter center;
    struct Case
    {
        double number;
        int precision;
        const char* text;
    };
    // The number is formatted to `precision` decimals, then trailing zeros and a bare dot are
    // stripped. 0.004 at two decimals becomes "0.00" and then "0".
    const Case cases[] = {
        {12.5, 2, "12.5"}, {3, 2, "3"}, {10, 0, "10"}, {0.25, 3, "0.25"},
        {100, 1, "100"}, {-7.5, 2, "-7.5"}, {0.004, 2, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " " << c.precision);
        EXPECT_EQ(center.fToFixedRemoveInvalidZeroAndDot(c.number, c.precision), QString::fromUtf8(c.text));
    }

    LogCapture log;
    // At precision 0 the text has no decimal point, so nothing is stripped and the corresponding
    // log line is written.
    center.fToFixedRemoveInvalidZeroAndDot(10, 0);
    EXPECT_EQ(log.exactly(QStringLiteral("没有小数点不进行任何处理")), 1);
}

TEST(InformationCenterServices, HostAddressesAreIpv4WithLoopback)
{
    InformationCenter center;
    // Must include the loopback address, and every entry must parse as IPv4.
    const QStringList addresses = center.f_getHostIpAddrs();
    EXPECT_TRUE(addresses.contains(QStringLiteral("127.0.0.1")));
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(QHostAddress(address).protocol(), QAbstractSocket::IPv4Protocol);
    }
}

TEST(InformationCenterServices, SuggestedRecordingNameOnClipboard)
{
    InformationCenter center;
    center.setDeviceName(QStringLiteral("OrvA"));
    LogCapture log;
    center.f_setSaveFileNameToClipboard();
    // The device name, today's date as yyyyMMdd and an underscore, which is the same text that is
    // written to the log.
    const QString expected =
        QStringLiteral("OrvA_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("_");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_EQ(log.exactly(QStringLiteral("复制到剪贴板的值：") + expected), 1);
}

// Writes and emissions from worker threads happen later, on the model's thread.
TEST(InformationCenterThreads, WorkerWritesAreAppliedOnTheModelThread)
{
    InformationCenter center;
    QThread* modelThread = center.thread();
    QList<QThread*> seen;
    // Records the thread on which each handler runs. Seven handlers are connected, one for each
    // call the worker makes.
    auto record = [&] { seen.append(QThread::currentThread()); };
    QObject::connect(&center, &InformationCenter::pauseWindowChanged, record);
    QObject::connect(&center, &InformationCenter::sonarInScreenOriginXChanged, record);
    QObject::connect(&center, &InformationCenter::frameSerialNumChanged, record);
    QObject::connect(&center, &InformationCenter::connectStatusChanged, record);
    QStringList tips;
    QObject::connect(&center, &InformationCenter::sigTipsCMD, [&](const QString& msg) {
        record();
        tips << msg;
    });
    QObject::connect(&center, &InformationCenter::sigCurFrame, record);
    QObject::connect(&center, &InformationCenter::sigDBToMP4ChangedRatio, record);

    // Runs on a plain std::thread, not on the model's thread, so every call has to be queued to
    // take effect.
    std::thread worker([&] {
        center.setPauseWindow(true);
        center.setSonarInScreenOriginX(321.5);
        VoDovuzidEVE::packageInfo info;
        info.frameSerialNum = 77;
        center.updateFromPackageInfo(info);
        center.f_setConnectStatusConnected();
        center.postTipsCMD(QStringLiteral("保存数据完成"));
        center.postCurFrame(QStringLiteral("12"));
        center.postDBToMP4ChangedRatio(0.5);
    });
    // Joining before any check ensures that every call has been queued before the test inspects
    // the model.
    worker.join();

    // Nothing has happened yet: the worker only queued the calls.
    EXPECT_FALSE(center.pauseWindow());
    EXPECT_TRUE(seen.isEmpty());

    // The queued calls run only once events are processed on the model's thread while waiting.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 7; }));
    EXPECT_TRUE(center.pauseWindow());
    EXPECT_DOUBLE_EQ(center.sonarInScreenOriginX(), 321.5);
    EXPECT_EQ(center.frameSerialNum(), 77u);
    EXPECT_EQ(center.connectStatus(), InformationCenter::Connected);
    EXPECT_EQ(tips, QStringList{QStringLiteral("保存数据完成")});
    for (QThread* thread : seen)
        EXPECT_EQ(thread, modelThread);
}

// The interface binds to the model from QML: property change handlers (also
// for the irregularly named signals), enum arguments and 64-bit times.
TEST(InformationCenterQml, BindsFromTheDeclarativeInterface)
{
    // Registering the type makes the import URI and the InformationCenter element available to the
    // QML below.
    qmlRegisterType<InformationCenter>("InformationCenter.module", 1, 0, "InformationCenter");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // timeText and connected are bindings on method calls, so they are re-evaluated when utcTime
    // or m_connectStatus notify. The handlers count emissions of the irregularly named signals.
    component.setData(R"(
        import QtQml
        import InformationCenter.module 1.0
        InformationCenter {
            objectName: "c_cppInformationCenter"
            property int mirrorChanges: 0
            property int chartChanges: 0
            property int statusChanges: 0
            property string timeText: fGetBeiJingTimeFromUTC(utcTime)
            property bool connected: f_connnectStatusIsConnected(m_connectStatus)
            onIsMirrorHorChanged: mirrorChanges++
            onIsDemodulatingCharChanged: chartChanges++
            onConnectStatusChanged: statusChanges++
            function act() {
                isMirrorHor = true
                isDemodulatingChart = true
                colorTable = 4
                f_setConnectStatusConnected()
            }
        })",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto* center = qobject_cast<InformationCenter*>(object.get());
    ASSERT_NE(center, nullptr);
    // utcTime starts at 0, so the binding shows the epoch shifted by eight hours.
    EXPECT_EQ(object->property("timeText").toString(), QStringLiteral("70/01/01 08:00:00"));
    EXPECT_FALSE(object->property("connected").toBool());

    // The invocation is direct, so every write in act() and its handlers has run by the time this
    // returns.
    QMetaObject::invokeMethod(object.get(), "act");
    // A write from C++ also re-evaluates the QML binding on utcTime.
    center->setUtcTime(1700000000999ull);

    EXPECT_TRUE(center->isMirrorHor());
    EXPECT_EQ(center->colorTable(), 4);
    EXPECT_EQ(object->property("mirrorChanges").toInt(), 1);
    EXPECT_EQ(object->property("chartChanges").toInt(), 1);
    EXPECT_EQ(object->property("statusChanges").toInt(), 1);
    EXPECT_TRUE(object->property("connected").toBool());
    EXPECT_EQ(object->property("timeText").toString(), QStringLiteral("23/11/15 06:13:20"));
}
