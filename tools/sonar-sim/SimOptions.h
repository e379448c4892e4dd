#pragma once

#include <QHostAddress>
#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

struct WorkModeSpec {
    float frequencyHz = 0;
    float maxRange = 0;
    bool available = true;
};

// Everything the command line can set. Defaults describe a plain
// 256-beam head on the standard ports.
struct SimOptions {
    // Identity and discovery record
    QHostAddress bindAddress = QHostAddress::AnyIPv4;
    quint16 discoveryPort = 9001;
    quint16 commandPort = 5007;
    QString deviceName = QStringLiteral("OrvSim-01");
    QString firmware = QStringLiteral("OrvSim firmware 2.3.1");
    std::vector<WorkModeSpec> modes;
    uint32_t supportWord = 0;
    uint8_t baseBrightness = 17;
    bool mode25D = false;
    bool aesaModeFlag = false;
    bool zeroTag = false;

    // Command channel behaviour
    QSet<int> refuseCodes;
    QSet<int> ignoreCodes;
    int silentAfter = -1;
    int ackDelayMs = 0;
    int compassDelayMs = 2000;
    bool compassFails = false;
    int pressureDelayMs = 500;
    int stallUploadAfter = -1;

    // Picture
    int beams = 256;
    int rows = 500;
    int sampleBits = 8;
    float range = 50.0f;
    float workCycle = 0.1f;
    float opening = 120.0f;
    int dataSource = 0;
    int channels = 32;
    int demodRows = 512;
    int doaBins = 256;
    int fanHeight = 400;

    // Faults
    double loss = 0;
    double reorder = 0;
    double duplicate = 0;
    double corrupt = 0;
    int dropIndex = -1;
    double pauseEverySeconds = 0;
    int pauseMs = 0;
    double floodSeconds = 0;
    int floodRate = 10000;
    uint32_t seed = 1;

    // Streaming without a command connection, limits, replay
    QHostAddress streamToAddress;
    quint16 streamToPort = 0;
    bool passive = false;
    bool started = false;
    int64_t maxFrames = 0;
    double maxSeconds = 0;
    QString replayFile;
    bool replayLoop = false;
    double replaySpeed = 1.0;
};

// Parses the command line. On --help or an error it prints and returns false
// with exitCode set.
bool parseOptions(const QStringList& args, SimOptions& out, int& exitCode);
