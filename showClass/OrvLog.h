#pragma once
// Log categories of the station, one per area, so an operator or a test can
// select them with QT_LOGGING_RULES (e.g. "orv.intake.debug=false").
// Every log line of the station goes through one of these.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcIntake)      // orv.intake: UDP data receiver, packet ring
Q_DECLARE_LOGGING_CATEGORY(lcFrames)      // orv.frames: frame assembly and dispatch
Q_DECLARE_LOGGING_CATEGORY(lcImage)       // orv.image: image pipeline, overlays, screenshots of frames
Q_DECLARE_LOGGING_CATEGORY(lcDemod)       // orv.demod: demodulation and direction-of-arrival frames
Q_DECLARE_LOGGING_CATEGORY(lcCommand)     // orv.command: command façade, command link, late replies
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)   // orv.discovery: device search and connection
Q_DECLARE_LOGGING_CATEGORY(lcState)       // orv.state: state model
Q_DECLARE_LOGGING_CATEGORY(lcSettings)    // orv.settings: ini files, language
Q_DECLARE_LOGGING_CATEGORY(lcRecording)   // orv.recording: recorder
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)    // orv.playback: playback reader
Q_DECLARE_LOGGING_CATEGORY(lcExport)      // orv.export: EVD and MP4 exports, window video, screenshots
Q_DECLARE_LOGGING_CATEGORY(lcRemote)      // orv.remote: UDP remote start/stop
Q_DECLARE_LOGGING_CATEGORY(lcProjection)  // orv.projection: second screen
Q_DECLARE_LOGGING_CATEGORY(lcInterface)   // orv.interface: start-up, main window, QML side
