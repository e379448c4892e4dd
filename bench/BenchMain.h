// The common start of the benchmarks that run the station's Qt classes:
// offscreen unless a platform is asked for, the allocator tuned as the
// station tunes it at start-up, one application object for the run.
#pragma once

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "AllocatorTuning.h"

namespace bench {

inline int runWithApplication(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tuneAllocatorForFrames();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
