#pragma once
// orv-convert run as a user runs it, for the converter's tests.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace exporttest {

struct Outcome {
    int status = -1; // -1: did not finish, or crashed
    QString out;
    QString err;
};

inline Outcome convert(const QStringList& args, const QString& workDir = QString(),
                       const QString& program = QStringLiteral(ORV_CONVERT_PATH))
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    // The tool chooses its platform itself, whatever the environment says.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(120000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace exporttest
