#pragma once

#include <memory>

#include <QString>
#include <QtGlobal>

#include "RemoteCommand.h"

class LanguageSet;
class MainWindow;
class QApplication;
class QObject;
class QQmlComponent;
class QQmlEngine;
class UdpCommandReceiver;

// The start-up sequence of the station, shared by the executable and the
// whole-window tests: registrations, engine, language, context values, the
// main screen and the application object, torn down in the reverse order.
class Station
{
public:
    // What a test of the main screen alone replaces: the types of the
    // command façade and the start/stop sender the screen builds, the port
    // of the listener for other stations' commands (0: one of its own), and
    // whether the application object that starts the workers is made.
    struct Parts {
        void (*registerCommandTypes)() = &Station::registerCommandTypes;
        quint16 remoteCommandPort = RemoteCommand::kPort;
        bool startWorkers = true;
    };

    explicit Station(QApplication& app);
    Station(QApplication& app, Parts parts);
    ~Station();

    // Builds everything; false, with the reason in *error, when the main
    // screen cannot be built or lacks one of the objects the wiring needs.
    bool load(QString* error);

    QQmlEngine* engine() const { return m_engine.get(); }
    QObject* root() const { return m_root.get(); }
    MainWindow* mainWindow() const { return m_mainWindow.get(); }
    LanguageSet* languages() const { return m_languages.get(); }
    UdpCommandReceiver* remoteCommands() const { return m_remoteCommands.get(); }

    // Application-wide settings that precede every object: renderer, style, organisation.
    static void prepareApplication();
    // Qt Quick's software adaptation where OpenGL only renders in software,
    // unless the environment chose; logs the renderer once. With the software
    // adaptation, the window is drawn as soon as it asks for an update.
    static void chooseRenderer();
    static void registerInterfaceTypes();
    // The command façade and the start/stop sender of a real station.
    static void registerCommandTypes();

private:
    // True for the software adaptation.
    static bool pickRenderer();
    static void repaintWithoutIdleDelay();

    QApplication& m_app;
    Parts m_parts;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<LanguageSet> m_languages;
    // Start/stop commands of other stations, for the toolbar.
    std::unique_ptr<UdpCommandReceiver> m_remoteCommands;
    std::unique_ptr<QQmlComponent> m_component;
    std::unique_ptr<QObject> m_root;
    std::unique_ptr<MainWindow> m_mainWindow;
};
