// The isolated-network harness: simulator in the head namespace, a plain
// discovery probe from the station namespace.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <packageInfo.h>

namespace {

bool namespacesUsable()
{
    const QString name = QStringLiteral("orvchk-%1").arg(::getpid());
    if (QProcess::execute("ip", {"netns", "add", name}) != 0)
        return false;
    QProcess::execute("ip", {"netns", "del", name});
    return true;
}

class SimNetns : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "network namespaces need root";
        if (!namespacesUsable())
            GTEST_SKIP() << "ip netns is not available here";
    }
};

TEST_P(SimNetns, ProbeFromTheStationSideIsAnswered)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("sim.log");
    QProcess run;
    // The command names its namespaces first, so that the clean-up check looks
    // for this run's own and not for those of a harness run beside it.
    QStringList args{"--sim", SONAR_SIM_PATH, "--sim-args", "--name OrvNetns", "--keep-log", log, "--",
                     "sh", "-c", "echo netns $NETNS_STATION $NETNS_HEAD; exec \"$0\" \"$@\"", SIM_PROBE_PATH};
    if (*GetParam())
        args << GetParam();
    run.start(NETNS_RUN_PATH, args);
    ASSERT_TRUE(run.waitForFinished(30000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString() << run.readAllStandardError().toStdString();
    const QString record = QString::number(VoDovuzidEVE::kDeviceRecordSize);
    const auto m = QRegularExpression("answer from=(10\\.77\\.\\d+)\\.2 bytes=" + record + " tag=0xa0 name=OrvNetns").match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();

    // The answer went back to the prober's own address.
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString simLog = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(simLog.contains(QRegularExpression("probe from=" + QRegularExpression::escape(m.captured(1)) + "\\.1:\\d+ answered=" + record)))
        << simLog.toStdString();

    // Nothing of this run is left behind.
    const auto names = QRegularExpression("^netns (\\S+) (\\S+)$", QRegularExpression::MultilineOption).match(out);
    ASSERT_TRUE(names.hasMatch()) << out.toStdString();
    QProcess list;
    list.start("ip", {"netns", "list"});
    list.waitForFinished(5000);
    const QString left = QString::fromUtf8(list.readAllStandardOutput());
    EXPECT_FALSE(left.contains(names.captured(1)));
    EXPECT_FALSE(left.contains(names.captured(2)));
}

INSTANTIATE_TEST_SUITE_P(Probe, SimNetns, testing::Values("", "--broadcast"),
                         [](const testing::TestParamInfo<const char*>& i) {
                             return std::string(*i.param ? "Broadcast" : "Directed");
                         });

} // namespace
