#pragma once

#include "HeadSettings.h"
#include "SimOptions.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// The head's configuration as the command channel changes it, and the
// records the head sends about itself (description, parameter block,
// version). Lives in the main thread; every change is announced with
// settingsChanged so the streamer can take a copy.
class HeadState : public QObject {
    Q_OBJECT
public:
    explicit HeadState(const SimOptions& options, QObject* parent = nullptr);

    const HeadSettings& settings() const { return m_settings; }

    // Applies one complete command frame. Returns a short note for the log
    // when the frame was not applied as sent (unknown code, value out of
    // range); empty otherwise.
    QString apply(const QByteArray& frame);

    // Streaming without a command connection.
    void autostart(uint32_t address, uint16_t port);

    QByteArray descriptionRecord() const;
    QByteArray parameterBlock() const;
    QByteArray versionReply() const;


signals:
    void settingsChanged();

private:
    QString applyWorkMode(uint8_t mode);

    const SimOptions& m_options;
    HeadSettings m_settings;
    HeadSettings m_saved;
};
