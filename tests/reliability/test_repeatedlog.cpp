#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>

#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrvLog.h"

namespace {

Q_LOGGING_CATEGORY(lcTestRepeat, "orv.test.repeat")

using Clock = OrvRepeatedLog::Clock;
using std::chrono::milliseconds;

// Every line of the test category while alive.
class Lines
{
public:
    Lines() : m_previous(qInstallMessageHandler(&Lines::handler))
    {
        std::lock_guard<std::mutex> lock(mutex());
        all().clear();
    }
    ~Lines() { qInstallMessageHandler(m_previous); }

    static QStringList take()
    {
        std::lock_guard<std::mutex> lock(mutex());
        QStringList l = all();
        all().clear();
        return l;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& msg)
    {
        if (QLatin1String(context.category) != QLatin1String("orv.test.repeat"))
            return;
        std::lock_guard<std::mutex> lock(mutex());
        all().append(msg);
    }
    static QStringList& all()
    {
        static QStringList l;
        return l;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    QtMessageHandler m_previous;
};

// How many occurrences a written line stands for: 1, or the count of a sum.
int occurrences(const QString& line)
{
    static const QRegularExpression sum(QStringLiteral("（重复 (\\d+) 次）$"));
    const auto m = sum.match(line);
    return m.hasMatch() ? m.captured(1).toInt() : 1;
}

TEST(RepeatedLog, FirstAtOnceThenOneSumPerSecond)
{
    Lines lines;
    OrvRepeatedLog log(lcTestRepeat);
    const Clock::time_point t0 = Clock::now();

    log.log(QStringLiteral("bad packet 1"), t0);
    EXPECT_EQ(Lines::take(), QStringList{QStringLiteral("bad packet 1")});

    for (int i = 2; i <= 500; ++i)
        log.log(QStringLiteral("bad packet %1").arg(i), t0 + milliseconds(i));
    EXPECT_TRUE(Lines::take().isEmpty()) << "repeats within the second are held";

    // The next occurrence after the second writes the sum with the newest text;
    // it starts the next second's sum itself.
    log.log(QStringLiteral("bad packet 501"), t0 + milliseconds(1001));
    EXPECT_EQ(Lines::take(), QStringList{QStringLiteral("bad packet 500（重复 499 次）")});

    // A burst that ends is summed by flushDue once its second is over.
    OrvRepeatedLog::flushDue(t0 + milliseconds(1500));
    EXPECT_TRUE(Lines::take().isEmpty());
    OrvRepeatedLog::flushDue(t0 + milliseconds(2002));
    EXPECT_EQ(Lines::take(), QStringList{QStringLiteral("bad packet 501（重复 1 次）")});

    // After a quiet second the next occurrence is written at once again.
    OrvRepeatedLog::flushDue(t0 + milliseconds(3003));
    log.log(QStringLiteral("bad packet 502"), t0 + milliseconds(3004));
    EXPECT_EQ(Lines::take(), QStringList{QStringLiteral("bad packet 502")});
    OrvRepeatedLog::flushAll();
}

TEST(RepeatedLog, EachStatementHasItsOwnWindow)
{
    Lines lines;
    OrvRepeatedLog a(lcTestRepeat);
    OrvRepeatedLog b(lcTestRepeat, QtWarningMsg);
    const Clock::time_point t0 = Clock::now();
    a.log(QStringLiteral("width"), t0);
    b.log(QStringLiteral("damaged"), t0 + milliseconds(1));
    a.log(QStringLiteral("width"), t0 + milliseconds(2));
    EXPECT_EQ(Lines::take(), (QStringList{QStringLiteral("width"), QStringLiteral("damaged")}));
    OrvRepeatedLog::flushAll();
    EXPECT_EQ(Lines::take(), QStringList{QStringLiteral("width（重复 1 次）")});
}

TEST(RepeatedLog, DisabledCategoryWritesAndCountsNothing)
{
    Lines lines;
    QLoggingCategory::setFilterRules(QStringLiteral("orv.test.repeat.debug=false"));
    OrvRepeatedLog log(lcTestRepeat);
    for (int i = 0; i < 10; ++i)
        log(QStringLiteral("quiet"));
    OrvRepeatedLog::flushAll();
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(Lines::take().isEmpty());
}

// Workers log the same statement at once: every occurrence is accounted for
// in the lines written, and there are only a few of them.
TEST(RepeatedLog, ThreadsShareOneStatement)
{
    Lines lines;
    static OrvRepeatedLog shared(lcTestRepeat);
    constexpr int kThreads = 4;
    constexpr int kEach = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < kEach; ++i) {
                shared(QStringLiteral("flood"));
                OrvRepeatedLog::flushDue();
            }
        });
    }
    for (std::thread& w : workers)
        w.join();
    OrvRepeatedLog::flushAll();
    const QStringList written = Lines::take();
    int total = 0;
    for (const QString& l : written)
        total += occurrences(l);
    EXPECT_EQ(total, kThreads * kEach);
    EXPECT_LT(written.size(), 100);
}

} // namespace
