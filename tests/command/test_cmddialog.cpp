/*
 * Exercises CmdDialog against a FakeHead peer on loopback, and later against a SimProcess
 * simulator, checking the exact bytes each call sends and the signals it emits. The Facade fixture
 * swaps the blocking dialogs for recording overrides and funnels every signal into one ordered
 * events list. Three helpers do most of the work: connectHead opens and clears a link, idle waits
 * until pendingAnswers is zero, and framesBeforeProbe sends a parameter query and returns what
 * arrived before it. Most tests set a header through getCurInfo, make one call, then compare
 * frames and events. Upload and SimulatedHead reuse the fixture for file transfer and for slow or
 * silent heads.
 */
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <poll.h>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "CmdDialog.h"
#include "FakeHead.h"
#include "LogCapture.h"
#include "Wait.h"
#include "SimProcess.h"
#include "StationConstants.h"

using namespace VoDovuzidEVE;

namespace {

// The head is told to stream to the station's data port.
constexpr int kPort = StationConstants::kFirstDataPort;
// The decimal text of kPort: it is the port argument to ipAndPortSetting, and it reappears in the
// "[port]" event and in the feedback text.
const QString kDataPort = QString::number(kPort);

// Replaces the dialogs so that nothing blocks.
class TestCmdDialog : public CmdDialog
{
public:
    // These record each showWarning and showInformation call as a (title, text) pair, in call
    // order, so tests compare whole lists instead of watching dialogs.
    std::vector<std::pair<QString, QString>> warnings;
    std::vector<std::pair<QString, QString>> informations;
    // Each filter passed to chooseFile, in order; chosen is what every chooseFile call returns,
    // and an empty value stands for no file picked.
    std::vector<QString> filters;
    QString chosen;

protected:
    void showWarning(const QString& title, const QString& text) override { warnings.emplace_back(title, text); }
    void showInformation(const QString& title, const QString& text) override
    {
        informations.emplace_back(title, text);
    }
    // Returns at once without a dialog, so updateApp and updateRcv run unattended.
    QString chooseFile(const QString& filter) override
    {
        filters.push_back(filter);
        return chosen;
    }
};

// Turns UTF-8 literals into QString so non-ASCII expected texts compare equal to the dialog's
// messages.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// Builds "CMD", one code byte, then the float's four bytes in host memory order;
// realFrame(MaxRange, 100) is therefore 8 bytes.
std::string realFrame(MfCMDInfo code, float v)
{
    std::string f = "CMD";
    f.push_back(static_cast<char>(code));
    char b[4];
    std::memcpy(b, &v, 4);
    return f + std::string(b, 4);
}

// Builds "CMD" followed by the bytes bytesOf makes from the code and then from the payload list;
// frame(ParamQuery) with no payload is the 4-byte query that answerProbe recognises.
std::string frame(MfCMDInfo code, std::initializer_list<int> payload = {})
{
    return "CMD" + bytesOf({code}) + bytesOf(payload);
}

class Facade : public ::testing::Test
{
protected:
    // The head member is already listening when this runs, so its port can be set here; no
    // connection is made, and tests that need one call connectHead.
    void SetUp() override
    {
        dlg = std::make_unique<TestCmdDialog>();
        dlg->setCommandPort(head.port());
        record();
    }
    // Destroys the dialog while the head still lives, so the stop frames sent on destruction reach
    // a live peer.
    void TearDown() override { dlg.reset(); }

    // Tags such as "[failed]" and "[port]" let one vector keep the order across different signals;
    // compass results, disconnect count and the socket are kept apart because tests check them on
    // their own.
    void record()
    {
        CmdDialog* d = dlg.get();
        QObject::connect(d, &CmdDialog::sig_cmdMsg, [this](QString m) { events.push_back(m); });
        QObject::connect(d, &CmdDialog::sigFailed, [this] { events.push_back("[failed]"); });
        QObject::connect(d, &CmdDialog::sig_recvSonarPort, [this](QString p) { events.push_back("[port]" + p); });
        QObject::connect(d, &CmdDialog::sigErrCirSet,
                         [this](float c) { events.push_back("[errcir]" + QString::number(c)); });
        QObject::connect(d, &CmdDialog::sigCloseForbiddenMask, [this] { events.push_back("[mask]"); });
        QObject::connect(d, &CmdDialog::sigCompassRes, [this](int r) { compass.push_back(r); });
        QObject::connect(d, &CmdDialog::sig_disconnect, [this] { ++disconnects; });
        QObject::connect(d, &CmdDialog::sigSocket, [this](TYPE_SOCKET s) { socket = s; });
    }

    // Waits until every operation called so far has had its answer.
    bool idle(int ms = 3000)
    {
        // Returns false when ms pass with answers still pending; callers assert on that result.
        return waitUntil([&] { return dlg->pendingAnswers() == 0; }, ms);
    }

    void connectHead()
    {
        // Waiting for before + 1 rather than 1 lets tests reconnect inside a loop after the head
        // has already seen connections.
        const int before = head.connections();
        // tryConnect returns true once the attempt is under way, so idle must run before
        // connectOrNot can report the outcome.
        ASSERT_TRUE(dlg->tryConnect("127.0.0.1", "127.0.0.1"));
        ASSERT_TRUE(idle());
        ASSERT_TRUE(dlg->connectOrNot());
        ASSERT_TRUE(head.waitConnections(before + 1, 2000));
        // Clearing here means later checks see only traffic and events from the test's own calls.
        head.clear();
        events.clear();
    }

    void setHeader(const std::function<void(packageInfo&)>& edit)
    {
        // Starts from a default packageInfo, so each case sets only the fields it cares about.
        packageInfo h;
        edit(h);
        // getCurInfo takes this as the header the dialog compares new values against; cases whose
        // value already matches expect nothing sent.
        dlg->getCurInfo(h);
    }

    // Looks a timer up by objectName among the dialog's children; callers dereference the result
    // directly.
    QTimer* timer(const char* name) { return dlg->findChild<QTimer*>(QString::fromLatin1(name)); }

    // The frames the head received before a parameter query of the test's
    // own: the link carries out requests in order, so whatever the calls
    // before it sent has arrived once the query is answered.
    std::vector<std::string> framesBeforeProbe()
    {
        // The probe goes through the same ordered link as the calls before it, so the query's
        // answer proves their frames have arrived.
        dlg->getParamInfo();
        EXPECT_TRUE(idle());
        std::vector<std::string> frames = head.frames();
        EXPECT_FALSE(frames.empty());
        if (frames.empty())
            return frames;
        // The last frame must be the probe itself; it is dropped and the head cleared so the next
        // call starts from empty.
        EXPECT_EQ(hexOf(frames.back()), hexOf(frame(ParamQuery)));
        frames.pop_back();
        head.clear();
        return frames;
    }

    // Waits until the station's end of the command connection has the
    // head's reset, so that the next send meets a closed connection.
    bool waitResetSeen()
    {
        return waitUntil([&] {
            // A zero timeout makes poll only test the current state; socket is the descriptor
            // sigSocket reported, and POLLRDHUP marks the peer's shutdown.
            pollfd p{static_cast<int>(socket), POLLRDHUP, 0};
            return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP | POLLRDHUP)) != 0;
        });
    }

    // Answers the parameter query, so that a probe costs no reply timeout.
    static std::string answerProbe(const std::string& chunk)
    {
        // Only a lone 4-byte "CMD"+ParamQuery chunk gets a 64-byte zero block; every other chunk
        // goes to FakeHead::ackCommands.
        if (chunk.size() == 4 && chunk.compare(0, 3, "CMD") == 0 && static_cast<uint8_t>(chunk[3]) == ParamQuery)
            return std::string(64, '\0');
        return FakeHead::ackCommands(chunk);
    }

    // Declared before dlg, so the head is built first and destroyed last.
    FakeHead head{answerProbe};
    std::unique_ptr<TestCmdDialog> dlg;
    // All bits set, a value that ConnectAndDisconnect checks a real socket differs from.
    TYPE_SOCKET socket = ~TYPE_SOCKET(0);
    std::vector<QString> events;
    std::vector<int> compass;
    int disconnects = 0;
};

// One row of the settings table: header edits the baseline, call makes a single dialog call, frame
// is the exact expected bytes, and events the expected signals in order.
struct SettingCase {
    const char* name;
    std::function<void(packageInfo&)> header;
    std::function<void(CmdDialog&)> call;
    std::string frame;  // empty: nothing may be sent
    std::vector<QString> events;
};

} // namespace

TEST_F(Facade, SettingsConvertCheckSendAndReport)
{
    const auto none = [](packageInfo&) {};
    const SettingCase cases[] = {
        {"window already in header", [](packageInfo& h) { h.windowFunc = 4; }, [](CmdDialog& d) { d.winSetting(4); },
         "", {}},
        {"window", none, [](CmdDialog& d) { d.winSetting(4); }, frame(WindowFunction, {4}), {u("设置窗函数：Hamming")}},
        {"undefined sync mode", none, [](CmdDialog& d) { d.syncSetting(7); }, frame(SyncMode, {7}),
         {u("设置同步模式：未定义的同步模式")}},
        {"signal mode", none, [](CmdDialog& d) { d.sigModeSetting(2); }, frame(SignalMode, {2}),
         {u("设置信号模式：CHIRP 1.6ms")}},
        {"tvg already in header", [](packageInfo& h) { h.TVGSet = 3; }, [](CmdDialog& d) { d.ntvgSetting("3"); },
         "", {}},
        {"tvg", none, [](CmdDialog& d) { d.ntvgSetting("6"); }, frame(TvgPreset, {6}), {u("设置tvg：固定C=15")}},
        {"undefined data source", none, [](CmdDialog& d) { d.dataSetting(9); }, frame(DataSource, {9}),
         {u("上传数据源：未定义的图像类型")}},
        {"range resolution mm to m", [](packageInfo& h) { h.distReso = 0.1f; },
         [](CmdDialog& d) { d.distResSetting("50"); }, realFrame(RangeResolution, 0.05f), {u("设置距离分辨率：50")}},
        {"range resolution within 0.001", [](packageInfo& h) { h.distReso = 0.0505f; },
         [](CmdDialog& d) { d.distResSetting("50"); }, "", {}},
        {"angle resolution within 0.01", [](packageInfo& h) { h.horAngleReso = 120.005f; },
         [](CmdDialog& d) { d.angleResSetting("120"); }, "", {}},
        {"frequency kHz to Hz", none, [](CmdDialog& d) { d.realFcSetting("720"); }, realFrame(CentreFrequency, 720000.0f),
         {u("设置频率：720")}},
        {"doa frequency kHz to Hz", none, [](CmdDialog& d) { d.doaFcSetting("37.5"); }, realFrame(DoaFrequency, 37500.0f),
         {u("设置被动检测频率：37.5")}},
        {"udp upload flag 0 sends 1", none, [](CmdDialog& d) { d.setUdpSendFlag(0); }, frame(UdpUpload, {1}),
         {u("设置udp数据上传：true")}},
        {"udp upload flag 1 sends 0", none, [](CmdDialog& d) { d.setUdpSendFlag(1); }, frame(UdpUpload, {0}),
         {u("设置udp数据上传：false")}},
        {"dynamic improvement", none, [](CmdDialog& d) { d.dynImproveSetting(3); }, frame(DynamicImprove, {3}),
         {u("设置动态改善：true")}},
        {"static ip negative", none, [](CmdDialog& d) { d.dhcpFlay(-1); }, frame(StaticIpEnable, {0xFF}),
         {u("设置静态IP使能：false")}},
        {"start", none, [](CmdDialog& d) { d.startSetting(1); }, frame(Start, {1}), {u("启动")}},
        {"start other value", none, [](CmdDialog& d) { d.startSetting(2); }, frame(Start, {2}), {}},
        {"stop passive detection", none, [](CmdDialog& d) { d.passiveDetection(0); }, frame(PassiveDetection, {0}),
         {u("停止被动检测")}},
        {"transmit power", none, [](CmdDialog& d) { d.txSetting("255"); }, frame(TxPower, {255}),
         {u("设置发射功率：255")}},
        {"brightness already in header", [](packageInfo& h) { h.brightness = 80; },
         [](CmdDialog& d) { d.luminSetting("80"); }, "", {}},
        {"firN", none, [](CmdDialog& d) { d.firNSetting("300"); }, frame(FirN, {0x2C, 0x01}), {u("设置firN：300")}},
        {"advanced tvg", none, [](CmdDialog& d) { d.adtvgSetting("1", "2", "-2"); },
         frame(AdvancedTvg, {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0xC0}), {u("设置高级TVG：1  2  -2")}},
        {"advanced tvg already in header",
         [](packageInfo& h) {
             // 1.001 against "1" still sends nothing, so the comparison tolerates at least that
             // difference.
             h.TVGA = 1.001f;
             h.TVGB = 2;
             h.TVGC = 3;
         },
         [](CmdDialog& d) { d.adtvgSetting("1", "2", "3"); }, "", {}},
        {"receive address and port", none, [](CmdDialog& d) { d.ipAndPortSetting("192.168.1.10", kDataPort); },
         frame(RecvIpPort, {0x0A, 0x01, 0xA8, 0xC0, kPort & 0xFF, kPort >> 8}),
         {u("设置接收ip和端口成功"), "[port]" + kDataPort, u("接收ip：192.168.1.10 接收端口：") + kDataPort}},
        {"default address", none, [](CmdDialog& d) { d.setDevDefaultIp("192.168.1.100"); },
         frame(DefaultIp, {0x64, 0x01, 0xA8, 0xC0}), {u("设置默认ip：192.168.1.100")}},
        {"short receive address", none, [](CmdDialog& d) { d.ipAndPortSetting("192.168.1", kDataPort); }, "",
         {u("设置接收ip和端口失败")}},
        {"receive address out of range", none, [](CmdDialog& d) { d.ipAndPortSetting("192.168.1.256", kDataPort); },
         "", {u("设置接收ip和端口失败")}},
        {"receive address not numbers", none, [](CmdDialog& d) { d.ipAndPortSetting("a.b..c", kDataPort); }, "",
         {u("设置接收ip和端口失败")}},
        {"default address out of range", none, [](CmdDialog& d) { d.setDevDefaultIp("300.1.1.1"); }, "",
         {u("设置默认ip失败")}},
        {"detection threshold is not sent", none, [](CmdDialog& d) { d.detectionThreshold("3"); }, "", {}},
        {"save configuration", none, [](CmdDialog& d) { d.saveConfigInfo(); }, frame(SaveConfig), {u("保存配置成功")}},
    };
    // One connection serves every case; each case resets header, head and events, so rows do not
    // depend on one another.
    connectHead();
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        setHeader(c.header);
        head.clear();
        events.clear();
        c.call(*dlg);
        ASSERT_TRUE(idle());
        const auto frames = framesBeforeProbe();
        // An empty expected frame means the call must send nothing at all; the head's raw bytes
        // are printed if it did.
        if (c.frame.empty()) {
            EXPECT_TRUE(frames.empty()) << hexOf(head.bytes());
        } else {
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(hexOf(frames[0]), hexOf(c.frame));
        }
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(Facade, TimeServiceSendsHostMilliseconds)
{
    connectHead();
    // Taken before the call, so the sent timestamp must be at or after it, with 5000 ms allowed
    // for a slow run.
    const auto before = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
    dlg->timeService();
    ASSERT_TRUE(idle());
    const auto frames = framesBeforeProbe();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 12u);
    EXPECT_EQ(frames[0][3], UtcTime);
    uint64_t sent = 0;
    // Reads bytes 11 down to 4, so byte 4 is the least significant and the 8-byte value is decoded
    // little-endian.
    for (int i = 11; i >= 4; --i)
        sent = (sent << 8) | static_cast<unsigned char>(frames[0][i]);
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, before + 5000);
    EXPECT_EQ(events, std::vector<QString>{u("UTC授时")});
}

TEST_F(Facade, RefusedOrUnansweredCommands)
{
    constexpr std::size_t kCalls = 5;
    // The same five calls are run against two heads; expected events are listed per call and per
    // head.
    const std::pair<const char*, std::function<void(CmdDialog&)>> calls[kCalls] = {
        {"standard", [](CmdDialog& d) { d.winSetting(1); }},
        {"failed after feedback", [](CmdDialog& d) { d.verAngle("12"); }},
        {"save config", [](CmdDialog& d) { d.saveConfigInfo(); }},
        {"restore factory", [](CmdDialog& d) { d.restoreFacSet(); }},
        {"receive address", [](CmdDialog& d) { d.ipAndPortSetting("10.0.0.2", kDataPort); }},
    };
    struct Head {
        const char* name;
        std::string answer;
        std::vector<QString> expected[kCalls];
    };
    // With a refusing head, winSetting emits "[failed]" before its feedback text, verAngle after
    // it, and the receive-address call emits only its failure text.
    const Head heads[] = {
        {"refuses",
         "NO\n",
         {{"[failed]", u("设置窗函数：Chebyshev 30dB")},
          {u("设置垂直开角：12"), "[failed]"},
          {u("保存配置失败"), "[failed]"},
          {u("恢复出厂失败"), "[failed]"},
          {u("设置接收ip和端口失败")}}},
        // No answer within 500 ms is no failure for a setting, but no success
        // may be claimed for it either.
        {"does not answer",
         "",
         {{u("设置窗函数：Chebyshev 30dB")},
          {u("设置垂直开角：12")},
          {u("保存配置失败")},
          {u("恢复出厂失败")},
          {u("设置接收ip和端口失败")}}},
    };
    for (const Head& h : heads) {
        SCOPED_TRACE(h.name);
        // The responder is replaced before connectHead, so every chunk, including those sent while
        // connecting, gets this head's answer.
        head.setResponder([answer = h.answer](const std::string&) { return answer; });
        connectHead();
        for (std::size_t i = 0; i < std::size(calls); ++i) {
            SCOPED_TRACE(calls[i].first);
            events.clear();
            calls[i].second(*dlg);
            ASSERT_TRUE(idle());
            EXPECT_EQ(events, h.expected[i]);
        }
    }
}

TEST_F(Facade, LostConnectionClosesAndShowsTheFailureText)
{
    const std::pair<const char*, std::function<void(CmdDialog&)>> calls[] = {
        {"standard", [](CmdDialog& d) { d.winSetting(1); }},
        {"save config", [](CmdDialog& d) { d.saveConfigInfo(); }},
        {"no failure text", [](CmdDialog& d) { d.txSetting("0"); }},
    };
    const std::vector<QString> expected[] = {
        {u("设置窗函数失败"), u("设置窗函数：Chebyshev 30dB")},
        {u("保存配置失败")},
        {u("设置发射功率：0")},
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(calls[i].first);
        connectHead();
        // Resets the head's side of the connection; waitResetSeen then makes sure the next send
        // meets a closed socket.
        head.reset();
        ASSERT_TRUE(waitResetSeen());
        calls[i].second(*dlg);
        ASSERT_TRUE(idle());
        EXPECT_EQ(events, expected[i]);
        // The socket is closed at once; the connected flag waits for disconnected().
        EXPECT_EQ(dlg->findChild<QTimer*>("heartbeatTimer")->isActive(), true);
        // The dialog still reports connected because the flag only clears in disconnected().
        EXPECT_TRUE(dlg->connectOrNot());
    }
    // After the loop the link is still broken; a further save must report failure and the head
    // must see no new connection, so no reconnect is attempted.
    const int before = head.connections();
    events.clear();
    dlg->saveConfigInfo();
    ASSERT_TRUE(idle());
    EXPECT_EQ(events, std::vector<QString>{u("保存配置失败")});
    EXPECT_EQ(head.connections(), before);
}

TEST_F(Facade, NotConnectedSettingsShowOnlyTheirFeedback)
{
    // With no connection, winSetting emits only its feedback text while restoreFacSet reports
    // failure, and the head is never contacted.
    dlg->winSetting(1);
    dlg->restoreFacSet();
    ASSERT_TRUE(idle());
    EXPECT_EQ(events, (std::vector<QString>{u("设置窗函数：Chebyshev 30dB"), u("恢复出厂失败")}));
    EXPECT_EQ(head.connections(), 0);
}

TEST_F(Facade, RangeAndWorkCycleRules)
{
    connectHead();
    // Cycle 0.2 s covers 150 m; the header shows 50 m.
    setHeader([](packageInfo& h) {
        h.workCycle = 0.2f;
        h.maxDist = 50;
    });
    dlg->maxSetting("100");
    ASSERT_TRUE(idle());
    auto frames = framesBeforeProbe();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(hexOf(frames[0]), hexOf(realFrame(MaxRange, 100)));
    EXPECT_EQ(events, std::vector<QString>{u("设置作用距离：100")});
    EXPECT_FALSE(timer("rangeTimer")->isActive());

    head.clear();
    events.clear();
    dlg->maxSetting("200");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(events.empty());
    // The range follows the automatic cycle once the head has had 500 ms to take it.
    EXPECT_EQ(timer("rangeTimer")->interval(), 500);
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<QString>{u("设置作用距离：200")});
    EXPECT_FALSE(timer("rangeTimer")->isActive());
    frames = framesBeforeProbe();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(hexOf(frames[0]), hexOf(realFrame(WorkCycle, 0)));
    EXPECT_EQ(hexOf(frames[1]), hexOf(realFrame(MaxRange, 200)));

    head.clear();
    events.clear();
    // 50.005 against a header of 50 is within tolerance, so nothing is sent.
    dlg->maxSetting("50.005");
    EXPECT_TRUE(framesBeforeProbe().empty());

    struct Cycle {
        const char* text;
        std::string frame;
        std::vector<QString> events;
    };
    // With a 0.5 s cycle and 150 m range, "0.1" is refused with sigErrCirSet carrying 0.5 and an
    // error text, "0.3" and "0" are sent, and "0.50001" matches the header and sends nothing.
    const Cycle cycles[] = {
        {"0.1", "", {"[errcir]0.5", u("工作周期设置有误，请重新设置")}},
        {"0.3", realFrame(WorkCycle, 0.3f), {u("设置工作周期：0.3")}},
        {"0", realFrame(WorkCycle, 0), {u("设置工作周期：0")}},
        {"0.50001", "", {}},
    };
    setHeader([](packageInfo& h) {
        h.workCycle = 0.5f;
        h.maxDist = 150;
    });
    for (const Cycle& c : cycles) {
        SCOPED_TRACE(c.text);
        head.clear();
        events.clear();
        dlg->periodSetting(c.text);
        ASSERT_TRUE(idle());
        frames = framesBeforeProbe();
        if (c.frame.empty()) {
            EXPECT_TRUE(frames.empty());
        } else {
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(hexOf(frames[0]), hexOf(c.frame));
        }
        EXPECT_EQ(events, c.events);
    }
    setHeader([](packageInfo& h) { h.workCycle = 0.5f; });
    events.clear();
    // Checked straight after the call without idle: no event may be emitted synchronously here.
    dlg->periodSetting("1");
    EXPECT_TRUE(events.empty());
}

TEST_F(Facade, ConnectAndDisconnect)
{
    QSignalSpy sockets(dlg.get(), &CmdDialog::sigSocket);
    // A closed port makes tryConnect still return true, since the attempt is asynchronous; failure
    // arrives as "[failed]" then a text, and sigSocket never fires.
    dlg->setCommandPort(closedPort());
    EXPECT_TRUE(dlg->tryConnect("127.0.0.1", "127.0.0.1")) << "under way";
    ASSERT_TRUE(idle());
    EXPECT_EQ(events, (std::vector<QString>{"[failed]", u("连接失败：127.0.0.1")}));
    EXPECT_FALSE(dlg->connectOrNot());
    EXPECT_EQ(sockets.count(), 0);

    events.clear();
    // An empty host address fails inside the call, with the same two events.
    EXPECT_FALSE(dlg->tryConnect("127.0.0.1", "")) << "no host address: fails at once";
    EXPECT_EQ(events, (std::vector<QString>{"[failed]", u("连接失败：127.0.0.1")}));

    events.clear();
    dlg->setCommandPort(head.port());
    EXPECT_TRUE(dlg->tryConnect("127.0.0.1", "127.0.0.2"));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(head.waitConnections(1, 2000));
    // The host address becomes the local end of the connection, which the head sees as its peer
    // address.
    EXPECT_EQ(head.lastPeerAddress(), "127.0.0.2");
    EXPECT_EQ(events, std::vector<QString>{u("连接成功：127.0.0.1")});
    EXPECT_TRUE(dlg->connectOrNot());
    EXPECT_EQ(dlg->sonarIp(), "127.0.0.1");
    EXPECT_EQ(dlg->hostIp(), "127.0.0.2");
    ASSERT_EQ(sockets.count(), 1);
    EXPECT_NE(sockets[0][0].value<TYPE_SOCKET>(), ~TYPE_SOCKET(0));
    EXPECT_TRUE(timer("heartbeatTimer")->isActive());
    EXPECT_EQ(timer("heartbeatTimer")->interval(), 3000);

    events.clear();
    // disconnected() sends TxPower 0 then Start 0 before closing, and stops the 3000 ms heartbeat.
    dlg->disconnected();
    ASSERT_TRUE(idle());
    EXPECT_EQ(head.frames(), (std::vector<std::string>{frame(TxPower, {0}), frame(Start, {0})}));
    EXPECT_TRUE(head.waitPeerClosed(2000));
    EXPECT_EQ(events, std::vector<QString>{u("断开连接")});
    EXPECT_FALSE(dlg->connectOrNot());
    EXPECT_FALSE(timer("heartbeatTimer")->isActive());

    events.clear();
    // connectDirect reconnects with no feedback event.
    dlg->connectDirect("127.0.0.1");
    ASSERT_TRUE(idle());
    ASSERT_TRUE(head.waitConnections(2, 2000));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(dlg->connectOrNot());
}

TEST_F(Facade, DestructionStopsTheHeadAndItsTransmitter)
{
    connectHead();
    dlg.reset();
    // Destruction sends Start 0, TxPower 0, TxPower 0, Start 0 in that order, then closes the
    // connection.
    EXPECT_EQ(head.frames(),
              (std::vector<std::string>{frame(Start, {0}), frame(TxPower, {0}), frame(TxPower, {0}), frame(Start, {0})}));
    EXPECT_TRUE(head.waitPeerClosed(2000));
}

TEST_F(Facade, HeartbeatReportsALostConnectionUntilDisconnected)
{
    connectHead();
    // Shortened so heartbeats come quickly; each one begins with the "CMD" prefix.
    timer("heartbeatTimer")->setInterval(100);
    ASSERT_TRUE(waitUntil([&] { return head.chunks().size() >= 2; }, 2000));
    EXPECT_EQ(hexOf(head.frames()[0]), "43 4D 44 4D");
    EXPECT_EQ(disconnects, 0);

    head.reset();
    // After the reset each heartbeat reports the loss again, so the count keeps rising until
    // disconnected() stops the timer.
    ASSERT_TRUE(waitUntil([&] { return disconnects >= 3; }, 3000));
    dlg->disconnected();
    const int after = disconnects;
    EXPECT_FALSE(timer("heartbeatTimer")->isActive());
    // A heartbeat still under way answers before a request made after it.
    dlg->getParamInfo();
    ASSERT_TRUE(idle());
    EXPECT_EQ(disconnects, after);
}

TEST_F(Facade, TvgChangePausesTheHeartbeat)
{
    connectHead();
    // The TVG change stops the heartbeat and starts the resume timer; 100 ms keeps the wait short.
    timer("heartbeatResumeTimer")->setInterval(100);
    dlg->ntvgSetting("2");
    EXPECT_FALSE(timer("heartbeatTimer")->isActive());
    EXPECT_TRUE(timer("heartbeatResumeTimer")->isActive());
    EXPECT_TRUE(waitUntil([&] { return timer("heartbeatTimer")->isActive(); }, 1000));
}

TEST_F(Facade, LateResultsOfCalibrationAndZeroing)
{
    struct Late {
        const char* name;
        bool compassRun;
        std::string reply;
        std::vector<int> result;
    };
    // A late reply is the code, a zero, then five bytes: ERR gives 0, OK for calibration 1, OK for
    // zeroing 2, and a mismatched code reports nothing.
    const Late cases[] = {
        {"calibration failed", true, bytesOf({CompassCalibration, 0, 'E', 'R', 'R'}), {0}},
        {"calibration succeeded", true, bytesOf({CompassCalibration, 0, 'O', 'K', '\n'}), {1}},
        {"pressure zeroed", false, bytesOf({PressureZero, 0, 'O', 'K', '\n'}), {2}},
        {"unknown five bytes", true, bytesOf({PressureZero, 0, 'E', 'R', 'R'}), {}},
    };
    connectHead();
    for (const Late& c : cases) {
        SCOPED_TRACE(c.name);
        compass.clear();
        head.clear();
        if (c.compassRun)
            dlg->compassSetting();
        else
            dlg->pressZeroSetting();
        // Calibration waits up to 120000 ms, zeroing 10000 ms.
        EXPECT_EQ(timer("waitTimer")->interval(), c.compassRun ? 120000 : 10000);
        ASSERT_TRUE(idle());
        EXPECT_EQ(head.frames(), std::vector<std::string>{frame(c.compassRun ? CompassCalibration : PressureZero)});
        // Pushed without a request, as a late reply from the head.
        head.push(c.reply);
        // The result, if any, is reported before the wait timer stops.
        ASSERT_TRUE(waitUntil([&] { return !timer("waitTimer")->isActive(); }, 3000));
        EXPECT_EQ(compass, c.result);
    }

    // No answer: the wait timer ends it.
    compass.clear();
    dlg->compassSetting();
    // The timeout path reports 3 through sigCompassRes and leaves waitTimer stopped.
    timer("waitTimer")->setInterval(100);
    ASSERT_TRUE(waitUntil([&] { return !compass.empty(); }, 3000));
    EXPECT_EQ(compass, std::vector<int>{3});
    EXPECT_FALSE(timer("waitTimer")->isActive());
}

TEST_F(Facade, HeartbeatSkipsWhileALateAnswerIsAwaited)
{
    connectHead();
    dlg->compassSetting();
    ASSERT_TRUE(idle());
    head.clear();
    int beats = 0;
    // Counts timer ticks apart from the dialog's own handler; eight 50 ms beats give the heartbeat
    // chances to send while calibration is awaited.
    QObject::connect(timer("heartbeatTimer"), &QTimer::timeout, dlg.get(), [&] { ++beats; });
    timer("heartbeatTimer")->setInterval(50);
    ASSERT_TRUE(waitUntil([&] { return beats >= 8; }));
    // Any heartbeat those beats sent reaches the head before this query.
    EXPECT_TRUE(framesBeforeProbe().empty());
    // Ending the wait lets the heartbeat resume, so its frame is the first the head receives.
    dlg->timeOut();
    ASSERT_TRUE(waitUntil([&] { return !head.bytes().empty(); }, 2000));
    EXPECT_EQ(hexOf(head.frames()[0]), "43 4D 44 4D");
}

TEST_F(Facade, VersionQuery)
{
    // Without a connection the query shows a warning and emits the disconnect text and "[mask]".
    dlg->getVersionInfo();
    ASSERT_TRUE(idle());
    EXPECT_EQ(dlg->warnings, (std::vector<std::pair<QString, QString>>{{u("版本信息"), u("连接已断开")}}));
    EXPECT_EQ(events, (std::vector<QString>{u("断开连接"), "[mask]"}));

    connectHead();
    dlg->warnings.clear();
    dlg->getVersionInfo();
    ASSERT_TRUE(head.waitChunks(1, 2000));
    EXPECT_EQ(hexOf(head.bytes()), "43 4D 44 4E");
    // The reply is the code, a zero, then a NUL-terminated version string, which is shown as
    // information.
    head.push(bytesOf({VersionQuery, 0}) + std::string("2.1.0\0", 6));
    // The version is a result, not a failure.
    ASSERT_TRUE(waitUntil([&] { return !dlg->informations.empty(); }, 3000));
    EXPECT_EQ(dlg->informations, (std::vector<std::pair<QString, QString>>{{u("版本信息"), u("2.1.0")}}));
    EXPECT_TRUE(dlg->warnings.empty());
    EXPECT_EQ(events, std::vector<QString>{"[mask]"});
    EXPECT_FALSE(timer("versionTimer")->isActive());

    dlg->warnings.clear();
    events.clear();
    dlg->getVersionInfo();
    EXPECT_EQ(timer("versionTimer")->interval(), 3000);
    // Shortened from 3000 ms so the timeout warning arrives fast; "[mask]" is still emitted.
    timer("versionTimer")->setInterval(100);
    ASSERT_TRUE(waitUntil([&] { return !dlg->warnings.empty(); }, 3000));
    EXPECT_EQ(dlg->warnings,
              (std::vector<std::pair<QString, QString>>{{u("版本信息"), u("查询版本号超时，请重试")}}));
    EXPECT_EQ(events, std::vector<QString>{"[mask]"});
}

TEST_F(Facade, SettingsRecordIsRepublished)
{
    QSignalSpy spy(dlg.get(), &CmdDialog::sigConfigInfo);
    deviceSettingStatus s;
    s.syncMode = 2;
    s.maxDis = 120;
    s.ip[0] = 192;
    s.ip[1] = 168;
    s.ip[2] = 1;
    s.ip[3] = 5;
    s.port = kPort;
    s.workMode = 3;
    // rcvHeadInfo republishes the record as sigConfigInfo; arguments are checked by index, and
    // index 9 carries the sync mode.
    dlg->rcvHeadInfo(s);
    ASSERT_EQ(spy.count(), 1);
    const QList<QVariant> a = spy[0];
    EXPECT_EQ(a[0].toInt(), 2);
    EXPECT_FLOAT_EQ(a[4].toFloat(), 120);
    EXPECT_FLOAT_EQ(a[9].toFloat(), 2);  // syncDelay takes the sync mode
    EXPECT_EQ(a[18].toString(), "192.168.1.5");
    EXPECT_EQ(a[19].toInt(), kPort);
    EXPECT_EQ(a[22].toInt(), 3);
    EXPECT_TRUE(a[23].toBool());
}

TEST_F(Facade, ParameterQueryLogsTwoBytes)
{
    std::string block(64, '\0');
    // Bytes 31 and 32 of the parameter block end up in one log line as "7   9", matched exactly
    // once.
    block[31] = 7;
    block[32] = 9;
    head.setResponder([block](const std::string& c) { return c[3] == ParamQuery ? block : FakeHead::ackCommands(c); });
    connectHead();
    LogCapture log;
    dlg->getParamInfo();
    ASSERT_TRUE(idle());
    EXPECT_EQ(hexOf(head.bytes()), "43 4D 44 40");
    EXPECT_EQ(log.count("7   9"), 1);
}

class Upload : public Facade
{
protected:
    // Fills byte i with i % 251; the pattern repeats every 251 bytes, so a lost or shifted byte
    // shows up as wrong values.
    QString file(qint64 size)
    {
        const QString path = dir.filePath(QString::number(size) + ".orv");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray data(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            data[i] = static_cast<char>(i % 251);
        f.write(data);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(Upload, LargestFileIsOneFullFrameAfterTheStopCommand)
{
    connectHead();
    QSignalSpy flag(dlg.get(), &CmdDialog::isUpdateAppChanged);
    const qint64 size = CmdDialog::kMaxUploadFile;
    // The largest file plus the 8-byte upload header is 10485760 bytes, 0xA00000, which appears as
    // 00 00 A0 00 at the end of that header.
    ASSERT_EQ(size, 10485752);
    EXPECT_TRUE(dlg->uploadApp(file(size)));
    ASSERT_TRUE(head.waitBytes(5 + 10485760, 10000));
    const std::string all = head.bytes();
    ASSERT_EQ(all.size(), 5u + 10485760u);
    // The first 5 bytes are the stop command, sent before the upload frame, so file data starts at
    // offset 13.
    EXPECT_EQ(hexOf(all.substr(0, 5)), "43 4D 44 06 00");
    EXPECT_EQ(hexOf(all.substr(5, 8)), "43 4D 44 A5 00 00 A0 00");
    bool same = true;
    for (std::size_t i = 0; i < static_cast<std::size_t>(size) && same; ++i)
        same = static_cast<unsigned char>(all[13 + i]) == i % 251;
    EXPECT_TRUE(same);
    EXPECT_TRUE(dlg->isUpdateApp());
    ASSERT_TRUE(idle());
    EXPECT_EQ(flag.count(), 1);
    EXPECT_EQ(events, std::vector<QString>{u("停止启动")});
    EXPECT_TRUE(dlg->warnings.empty());
}

TEST_F(Upload, RefusedFiles)
{
    connectHead();
    // An oversized or empty file gives "file is error!" and a missing one "open file error!"; none
    // sends anything.
    const std::pair<QString, QString> cases[] = {
        {file(CmdDialog::kMaxUploadFile + 1), "file is error!"},
        {file(0), "file is error!"},
        {dir.filePath("missing.orv"), "open file error!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        dlg->warnings.clear();
        EXPECT_FALSE(dlg->uploadApp(c.first));
        EXPECT_EQ(dlg->warnings, (std::vector<std::pair<QString, QString>>{{"warning!", c.second}}));
    }
    EXPECT_TRUE(framesBeforeProbe().empty());
    EXPECT_FALSE(dlg->isUpdateApp());
}

TEST_F(Upload, ReceiverProgramAndFileChoice)
{
    connectHead();
    dlg->chosen = file(3);
    // A 3-byte file becomes 11 bytes: the 8-byte header, whose length field holds 0x0B, then 00 01
    // 02 from the pattern.
    dlg->updateRcv();
    ASSERT_TRUE(head.waitBytes(11, 2000));
    EXPECT_EQ(hexOf(head.bytes()), "43 4D 44 50 0B 00 00 00 00 01 02");
    EXPECT_FALSE(dlg->isUpdateApp());

    dlg->chosen.clear();
    head.clear();
    // With chosen empty, updateApp returns false after asking twice, first for .bin then for .orv.
    EXPECT_FALSE(dlg->updateApp());
    EXPECT_EQ(dlg->filters, (std::vector<QString>{"sonarInfo file(*.bin)", "sonarInfo file(*.orv)"}));
    EXPECT_TRUE(framesBeforeProbe().empty());
}

TEST_F(Upload, NothingSentIsNotReportedAsAnUpload)
{
    // Without a connection the upload fails with "send file error!" and the upload flag stays
    // false.
    EXPECT_FALSE(dlg->uploadApp(file(16)));
    EXPECT_EQ(dlg->warnings, (std::vector<std::pair<QString, QString>>{{"warning!", "send file error!"}}));
    EXPECT_FALSE(dlg->isUpdateApp());
}

TEST(FacadeQml, CreatableFromTheInterfaceWithItsSlotsAndProperty)
{
    qmlRegisterType<CmdDialog>("CmdDialog.module", 1, 0, "CmdDialog");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // Registering the type lets QML create it, call the invokables connectOrNot and winSetting,
    // write isUpdateApp and handle sig_cmdMsg.
    component.setData("import QtQml 2.15\n"
                      "import CmdDialog.module 1.0\n"
                      "CmdDialog {\n"
                      "  objectName: 'c_cppCmdDialog'\n"
                      "  property string last\n"
                      "  property bool linked: connectOrNot()\n"
                      "  onSig_cmdMsg: (a_cmdMsg) => last = a_cmdMsg\n"
                      "  Component.onCompleted: { isUpdateApp = true; winSetting(4) }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> obj(component.create());
    ASSERT_TRUE(obj) << component.errorString().toStdString();
    auto* dlg = qobject_cast<CmdDialog*>(obj.get());
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isUpdateApp());
    EXPECT_FALSE(obj->property("linked").toBool());
    EXPECT_TRUE(waitUntil([&] { return !obj->property("last").toString().isEmpty(); }, 2000));
    EXPECT_EQ(obj->property("last").toString(), u("设置窗函数：Hamming"));
}

namespace {

// Socket activations delivered outside the interface thread: the link's
// wake-ups for the command socket.
std::atomic<int> linkSocketWakeups{0};

// Gets the receiver in data[0] and the event in data[1]; counts socket activations for objects off
// the main thread, and returns false so each event is still delivered normally.
bool countLinkSocketWakeups(void** data)
{
    const auto* receiver = static_cast<QObject*>(data[0]);
    const auto* event = static_cast<QEvent*>(data[1]);
    if (event->type() == QEvent::SockAct && receiver->thread() != QCoreApplication::instance()->thread())
        ++linkSocketWakeups;
    return false;
}

} // namespace

TEST_F(Facade, ClosedConnectionDoesNotKeepTheLinkBusy)
{
    connectHead();
    linkSocketWakeups = 0;
    // Registered just before the reset, so only wake-ups from the closed socket are counted.
    QInternal::registerCallback(QInternal::EventNotifyCallback, countLinkSocketWakeups);
    head.reset();
    // The link wakes once for the closed socket, then leaves it alone: one
    // that kept reading it would wake without end while this thread waits.
    const bool woke = waitUntil([&] { return linkSocketWakeups > 0; });
    dlg->saveConfigInfo();
    const bool answered = idle();
    // Unregistered before any ASSERT, because a failed ASSERT returns early and would leave the
    // global callback installed.
    QInternal::unregisterCallback(QInternal::EventNotifyCallback, countLinkSocketWakeups);
    ASSERT_TRUE(woke);
    ASSERT_TRUE(answered);
    EXPECT_EQ(events, std::vector<QString>{u("保存配置失败")});
    EXPECT_EQ(linkSocketWakeups, 1);
}

namespace {

// Fills with 'x' instead of the pattern; only sizes matter to the tests that use it.
QString uploadFile(const QTemporaryDir& dir, qint64 size)
{
    const QString path = dir.filePath(QString::number(size) + ".orv");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(size, 'x'));
    return path;
}

// The façade against the simulated head on loopback.
class SimulatedHead : public Facade
{
protected:
    void start(const QStringList& args)
    {
        // The old dialog goes first so no earlier link survives; the new one needs record again
        // because the signal hookups belonged to the old object.
        dlg.reset();
        sim = std::make_unique<SimProcess>(args);
        ASSERT_TRUE(sim->started());
        dlg = std::make_unique<TestCmdDialog>();
        record();
        dlg->setCommandPort(sim->commandPort());
        ASSERT_TRUE(dlg->tryConnect("127.0.0.1", "127.0.0.1"));
        ASSERT_TRUE(idle());
        ASSERT_TRUE(dlg->connectOrNot());
        events.clear();
    }
    void TearDown() override
    {
        // The dialog is destroyed before the simulator, so its stop frames reach a running peer.
        dlg.reset();
        sim.reset();
    }
    std::unique_ptr<SimProcess> sim;
};

} // namespace

TEST_F(SimulatedHead, SlowOrSilentHeadGivesTheSameResultsWhileTheWindowTurns)
{
    struct Case {
        const char* name;
        QStringList args;
        std::vector<QString> events;
    };
    // A late but answered head gives the success texts; a silent one leaves winSetting with its
    // feedback alone and the other three with their failure texts.
    const Case cases[] = {
        // Late, but well inside the head link's 500 ms receive time-out even
        // when a busy machine holds the simulator back for a while.
        {"acknowledgements 100 ms late",
         {"--ack-delay", "100"},
         {u("设置窗函数：Chebyshev 30dB"), u("保存配置成功"), u("设置接收ip和端口成功"), "[port]" + kDataPort,
          u("接收ip：127.0.0.1 接收端口：") + kDataPort, u("恢复出厂成功")}},
        {"no answer at all",
         {"--silent-after", "0"},
         {u("设置窗函数：Chebyshev 30dB"), u("保存配置失败"), u("设置接收ip和端口失败"), u("恢复出厂失败")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.args);
        dlg->winSetting(1);
        dlg->saveConfigInfo();
        dlg->ipAndPortSetting("127.0.0.1", kDataPort);
        dlg->restoreFacSet();
        // The calls return before their answers: the window keeps turning
        // while each command waits for its acknowledgement.
        EXPECT_GT(dlg->pendingAnswers(), 0);
        ASSERT_TRUE(idle(kWaitMs));
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(SimulatedHead, UploadToAHeadThatStopsReadingFailsAfterThePieceLimit)
{
    start({"--stall-upload", "1000000"});
    // Caps how many pieces are tried; once the simulator stops reading, the upload fails with
    // "send file error!".
    dlg->setUploadPieceLimit(300);
    QTemporaryDir dir;
    const qint64 size = CmdDialog::kMaxUploadFile;
    QSignalSpy progress(dlg.get(), &CmdDialog::sigUploadProgress);
    EXPECT_TRUE(dlg->uploadApp(uploadFile(dir, size)));
    EXPECT_TRUE(dlg->isUpdateApp());
    ASSERT_TRUE(waitUntil([&] { return !dlg->warnings.empty(); }, 20000));
    EXPECT_EQ(dlg->warnings, (std::vector<std::pair<QString, QString>>{{"warning!", "send file error!"}}));
    EXPECT_FALSE(dlg->isUpdateApp());
    ASSERT_GE(progress.count(), 1);
    const qint64 sent = progress.last().at(0).toLongLong();
    // The total counts the 8-byte upload header, so it is size + 8, and the last progress report
    // stops short of it.
    EXPECT_EQ(progress.last().at(1).toLongLong(), size + 8);
    EXPECT_GE(sent, 1000000);
    EXPECT_LT(sent, size + 8);
    EXPECT_TRUE(sim->waitForLine(QRegularExpression("^note c=1 t=\\d+ upload stalled")).hasMatch());
}

TEST_F(SimulatedHead, RangeChangeDuringCalibrationIsAcknowledgedAndTheResultStillCounts)
{
    // Calibration answers after 1200 ms; the range change sent meanwhile is acknowledged, and the
    // late result 1 still counts.
    start({"--compass-delay", "1200"});
    setHeader([](packageInfo& h) {
        h.workCycle = 0.5f;
        h.maxDist = 50;
    });
    dlg->compassSetting();
    dlg->maxSetting("100");
    ASSERT_TRUE(idle());
    EXPECT_EQ(events, std::vector<QString>{u("设置作用距离：100")});
    ASSERT_TRUE(waitUntil([&] { return !compass.empty(); }, 5000));
    EXPECT_EQ(compass, std::vector<int>{1});
    EXPECT_FALSE(timer("waitTimer")->isActive());
}

// The interface reports a start or stop only once the head acknowledged it:
// the answer comes as sigStartAnswered, false for a refusal or no answer.
TEST_F(Facade, StartAndStopReportTheHeadsAnswer)
{
    // Each (value, acknowledged) pair emitted by sigStartAnswered, in order.
    std::vector<std::pair<int, bool>> answers;
    QObject::connect(dlg.get(), &CmdDialog::sigStartAnswered,
                     [&](int value, bool acknowledged) { answers.emplace_back(value, acknowledged); });
    struct Case { const char* name; std::string answer; bool acknowledged; };
    const Case cases[] = {
        {"acknowledges", FakeHead::ok(), true},
        {"refuses", "NO\n", false},
        {"does not answer", "", false},
    };
    for (const Case& c : cases) {
        // Set before connectHead, so the chosen answer applies to the whole connection; both
        // start(1) and start(0) must report it alike.
        head.setResponder([answer = c.answer](const std::string&) { return answer; });
        connectHead();
        answers.clear();
        dlg->startSetting(1);
        dlg->startSetting(0);
        ASSERT_TRUE(idle()) << c.name;
        EXPECT_EQ(answers, (std::vector<std::pair<int, bool>>{{1, c.acknowledged}, {0, c.acknowledged}})) << c.name;
    }
}
