#include "VideoWriterModule.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <mutex>

#include "OrvLog.h"
#include "VideoWriterModulePlaces.h"
#include "videoio/VideoEncoder.h"

namespace {

struct ModuleState {
    std::mutex lock;
    bool tried = false;
    VideoEncoderFactory factory = nullptr;
    QString error;
    QString onlyFolder;
};

ModuleState& moduleState()
{
    static ModuleState state;
    return state;
}

QStringList candidatesIn(const QString& onlyFolder)
{
    const QString file = QString::fromUtf8(videowritermodule::kFileName);
    if (!onlyFolder.isEmpty())
        return {QDir(onlyFolder).filePath(file)};
    QStringList paths;
    // The executable itself, not the application's path: tools and
    // benchmarks may have no application object.
    const QString binDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!binDir.isEmpty())
        paths << QDir::cleanPath(binDir + QLatin1Char('/') + QString::fromUtf8(videowritermodule::kInstalledFromBinDir) +
                                 QLatin1Char('/') + file);
    // The build tree's module only for the build tree's own executables: an
    // installed station must not load code from the folder it was once built
    // in, which on this machine may be missing or anyone's to create.
    const QString tree = QFileInfo(QString::fromUtf8(videowritermodule::kBuildTree)).canonicalFilePath();
    if (!binDir.isEmpty() && !tree.isEmpty() && (binDir + QLatin1Char('/')).startsWith(tree + QLatin1Char('/'))) {
        const QString built = QDir(QString::fromUtf8(videowritermodule::kBuildDir)).filePath(file);
        if (!paths.contains(built))
            paths << built;
    }
    return paths;
}

// Under the state's lock.
void loadOnce(ModuleState& s)
{
    if (s.tried)
        return;
    s.tried = true;
    const QStringList paths = candidatesIn(s.onlyFolder);
    QStringList failures;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            continue;
        QElapsedTimer clock;
        clock.start();
        // Never unloaded: FFmpeg's and OpenCV's state lives until the end.
        QLibrary library(path);
        if (!library.load()) {
            failures << library.errorString();
            continue;
        }
        auto factory = reinterpret_cast<VideoEncoderFactory>(library.resolve(kVideoEncoderFactoryName));
        if (!factory) {
            failures << QStringLiteral("%1 lacks %2 (another version of the station?)")
                            .arg(path, QString::fromLatin1(kVideoEncoderFactoryName));
            continue;
        }
        s.factory = factory;
        qCDebug(lcExport).noquote() << "视频编码模块已载入：" << path << "用时" << clock.elapsed() << "ms";
        return;
    }
    s.error = failures.isEmpty()
                  ? QStringLiteral("the video writer module %1 is not installed (looked for %2)")
                        .arg(QString::fromUtf8(videowritermodule::kFileName), paths.join(QStringLiteral(", ")))
                  : QStringLiteral("the video writer module cannot be loaded: %1").arg(failures.join(QStringLiteral("; ")));
    qCWarning(lcExport).noquote() << "视频编码模块无法载入，不能写视频：" << s.error;
}

// The module's factory, loading the module unless that was tried already;
// null, with the reason in *error, when it cannot be had.
VideoEncoderFactory factory(QString* error)
{
    ModuleState& s = moduleState();
    std::lock_guard<std::mutex> guard(s.lock);
    loadOnce(s);
    if (!s.factory && error)
        *error = s.error;
    return s.factory;
}

} // namespace

bool VideoWriterModule::load(QString* error)
{
    return factory(error) != nullptr;
}

std::unique_ptr<VideoEncoder> VideoWriterModule::createEncoder(QString* error)
{
    const VideoEncoderFactory make = factory(error);
    return std::unique_ptr<VideoEncoder>(make ? make() : nullptr);
}

void VideoWriterModule::searchOnlyIn(const QString& folder)
{
    ModuleState& s = moduleState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.onlyFolder = folder;
    s.tried = false;
    s.factory = nullptr;
    s.error.clear();
}
