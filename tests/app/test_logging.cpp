// Every log line of the station belongs to a category named orv.<area>, so
// that QT_LOGGING_RULES selects what an operator or a test wants to see. The
// rules are read when the application starts, so each case runs this
// executable again as a child with the rules in its environment.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>

#include <gtest/gtest.h>

#include "OrvLog.h"

namespace {

// The fourteen category accessors the probe walks; QtLoggingRulesSelectAreas builds its expected
// lines from these same names, so a category added here is both written by the child and expected
// by the parent.
const QLoggingCategory& (*const kCategories[])() = {
    lcIntake, lcFrames, lcImage,    lcDemod,  lcCommand, lcDiscovery,  lcState,
    lcSettings, lcRecording, lcPlayback, lcExport, lcRemote, lcProjection, lcInterface,
};

// "category|message" of every probe line the child wrote with these rules, sorted.
std::vector<std::string> childLines(const QString& rules)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // ORV_LOG_CHILD is the only thing that stops ChildWritesOneLinePerCategory from skipping
    // itself in the child.
    env.insert(QStringLiteral("ORV_LOG_CHILD"), QStringLiteral("1"));
    // The pattern reduces every message to "category|message", which is the exact form of the
    // expected sets.
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}|%{message}"));
    // An empty rules string means no rules at all: the variable is removed rather than set empty,
    // so a QT_LOGGING_RULES inherited from the parent cannot filter the unfiltered case.
    if (rules.isEmpty())
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
    else
        env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LogCategories.ChildWritesOneLinePerCategory")});
    // A child that runs past 20 s or exits non-zero yields the single line "child failed", which
    // never equals an expected set, so the case fails with a readable value.
    if (!child.waitForFinished(20000) || child.exitCode() != 0)
        return {"child failed"};
    std::vector<std::string> lines;
    // Messages arrive on standard error; keeping only lines with "|probe" drops gtest's own output
    // and every other message.
    for (const QString& line : QString::fromUtf8(child.readAllStandardError()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("|probe")))
            lines.push_back(line.toStdString());
    // Sorting makes the comparison independent of the order in which categories were written.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Gives an unordered QSet the same sorted vector form that childLines returns.
std::vector<std::string> sorted(const QSet<QString>& lines)
{
    std::vector<std::string> out;
    for (const QString& l : lines)
        out.push_back(l.toStdString());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(LogCategories, ChildWritesOneLinePerCategory)
{
    if (qEnvironmentVariableIsEmpty("ORV_LOG_CHILD"))
        GTEST_SKIP() << "run as a child by the cases below";
    for (auto category : kCategories)
        qCDebug(category) << "probe";
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The QML line logs through OrvLog.category, and the expected sets file it under
    // orv.interface, so QML messages must share the interface category.
    component.setData("import QtQml\n"
                      "import \"qrc:/qmlsource/Logging\"\n"
                      "QtObject { Component.onCompleted: console.log(OrvLog.category, \"probe from QML\") }\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
}

TEST(LogCategories, QtLoggingRulesSelectAreas)
{
    QSet<QString> all;
    for (auto category : kCategories)
        all.insert(QString::fromLatin1(category().categoryName()) + QStringLiteral("|probe"));
    all.insert(QStringLiteral("orv.interface|probe from QML"));

    struct Case {
        const char* rules;
        QSet<QString> lines;
    };
    // Later rules override earlier ones, so in the second and third cases the orv.* wildcard turns
    // every area off and the specific rule turns one back on.
    const Case cases[] = {
        {"", all},
        {"orv.*.debug=false;orv.command.debug=true", {"orv.command|probe"}},
        {"orv.*.debug=false;orv.interface.debug=true", {"orv.interface|probe", "orv.interface|probe from QML"}},
        {"orv.intake.debug=false;orv.frames.debug=false",
         all - QSet<QString>{"orv.intake|probe", "orv.frames|probe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        EXPECT_EQ(childLines(QString::fromLatin1(c.rules)), sorted(c.lines));
    }
}
