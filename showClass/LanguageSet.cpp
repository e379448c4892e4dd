#include "LanguageSet.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QQmlEngine>
#include <QSettings>

#include <algorithm>
#include "OrvLog.h"

namespace {

const QString kOrganisation = QStringLiteral("YourCompany");
const QString kApplication = QStringLiteral("YourApp");
const QString kLanguageKey = QStringLiteral("Language");
const QString kDefaultLanguage = QStringLiteral("zh_CN");

QString catalogueOf(const QString& language)
{
    return QStringLiteral(":/languages/tovu_%1.qm").arg(language);
}

// Qt's own catalogue for the language: "qt_zh_CN", and for English "qt_en"
// (QTranslator drops the region when the file for it does not exist).
bool loadQtCatalogue(QTranslator& translator, const QString& language)
{
    return translator.load(QStringLiteral("qt_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace

LanguageSet::LanguageSet(QCoreApplication* app, QQmlEngine* engine)
    : QObject(nullptr)
    , m_app(app)
    , m_engine(engine)
{
    loadLanguageSetting();
}

void LanguageSet::setLanguage(const QString& language)
{
    bool qtLoaded = false;
    if (m_languages.contains(language)) {
        // A catalogue that cannot be loaded leaves the Chinese source texts.
        if (!m_translator.load(catalogueOf(language)))
            qCWarning(lcSettings) << "加载翻译文件失败：" << catalogueOf(language);
        // Without Qt's translations Qt's texts stay in English.
        qtLoaded = loadQtCatalogue(m_qtTranslator, language);
        if (!qtLoaded)
            qCWarning(lcSettings) << "加载Qt 翻译文件失败：" << language
                                  << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        m_current = language;
    }
    if (m_app) {
        // Installed last, the station's catalogue is searched first.
        m_app->removeTranslator(&m_qtTranslator);
        m_app->removeTranslator(&m_translator);
        if (qtLoaded)
            m_app->installTranslator(&m_qtTranslator);
        m_app->installTranslator(&m_translator);
    }
    if (m_engine)
        m_engine->retranslate();
    saveLanguageSetting();
    emit languageChanged();
}

int LanguageSet::getLanguageIdx(const QString& language) const
{
    return std::max(0, static_cast<int>(m_languages.indexOf(language)));
}

QString LanguageSet::getLanguageName(int idx) const
{
    if (idx < 0 || idx >= m_languages.size())
        return m_languages.first();
    return m_languages.at(idx);
}

QString LanguageSet::getCurrentLanguage() const
{
    return m_current;
}

void LanguageSet::saveLanguageSetting() const
{
    QSettings store(kOrganisation, kApplication);
    store.setValue(kLanguageKey, m_current);
}

void LanguageSet::loadLanguageSetting()
{
    const QSettings store(kOrganisation, kApplication);
    setLanguage(store.value(kLanguageKey, kDefaultLanguage).toString());
}
