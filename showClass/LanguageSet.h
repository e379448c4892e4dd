#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

class QCoreApplication;
class QQmlEngine;

// Switches the interface language at run time and remembers the choice in the
// platform's native settings store.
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

private:
    QCoreApplication* m_app;
    QQmlEngine* m_engine;
    const QStringList m_languages{QStringLiteral("zh_CN"), QStringLiteral("en_US")};
    QString m_current = QStringLiteral("zh_CN");
    QTranslator m_translator;
};
