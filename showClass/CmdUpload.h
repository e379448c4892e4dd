#pragma once

#include <functional>

#include <QCoreApplication>
#include <QString>

class CmdChannel;
class CmdDialog;

// A program file for the head (its application or its receiver): checks the
// file, stops the head before its application is replaced and hands the file
// to the command link. The façade keeps the file dialog and the operations'
// names; texts keep the façade's translation context.
class CmdUpload
{
    Q_DECLARE_TR_FUNCTIONS(CmdDialog)
public:
    // Largest upload frame; its 8-byte header leaves this much for the file.
    static constexpr qint64 kMaxUploadFrame = 10485760;
    static constexpr qint64 kMaxUploadFile = kMaxUploadFrame - 8;

    using Warn = std::function<void(const QString& title, const QString& text)>;

    // warn: the façade's warning dialog, which tests replace.
    CmdUpload(CmdDialog& face, CmdChannel& channel, Warn warn);

    // code: the head's command for the kind of program (AppUpdate or
    // ReceiverUpdate). True when the file passed its checks and is on its way.
    bool uploadFile(const QString& path, quint8 code);

private:
    CmdDialog& m_face;
    CmdChannel& m_channel;
    Warn m_warn;
};
