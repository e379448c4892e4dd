#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

class QCoreApplication;
class QQmlEngine;

// Switches the interface language at run time and remembers the choice in the
// platform's native settings store. Qt's own texts (standard dialog buttons,
// file dialogs) follow from Qt's catalogue for the language, as installed with
// Qt's translations.
class LanguageSet : public QObject
{
    Q_OBJECT

public:
    LanguageSet(QCoreApplication* app, QQmlEngine* engine);

    Q_INVOKABLE void setLanguage(const QString& language);
    Q_INVOKABLE int getLanguageIdx(const QString& language) const;
    Q_INVOKABLE QString getLanguageName(int idx) const;
    Q_INVOKABLE QString getCurrentLanguage() const;
    Q_INVOKABLE void saveLanguageSetting() const;
    Q_INVOKABLE void loadLanguageSetting();

signals:
    // After a switch, once the texts on screen have been translated again.
    void languageChanged();

private:
    QCoreApplication* m_app;
    QQmlEngine* m_engine;
    const QStringList m_languages{QStringLiteral("zh_CN"), QStringLiteral("en_US")};
    QString m_current = QStringLiteral("zh_CN");
    QTranslator m_translator;
    QTranslator m_qtTranslator;
};
