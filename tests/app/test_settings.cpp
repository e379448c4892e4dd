/*
 * Tests the persisted station settings and the language switcher on their own. Each test gets a
 * fresh temporary working directory, where IniInfo reads and writes advanceConfig.ini and
 * positionConfig.ini, and where the user-scope settings store holding the language choice is
 * redirected. IniInfo tests write these files, construct an instance and check the getters, the
 * change signals and what lands on disk. LanguageSet tests build it with the application and a QML
 * engine, and observe the installed translation through QCoreApplication::translate. Translators
 * parented to the application are removed after each test, so the next test starts untranslated.
 */
#include "IniInfo.h"
#include "LanguageSet.h"
#include "StationConstants.h"

#include <QColor>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The sector's surroundings default to the station's background, as "#rrggbb".
const QString kBackgroundName = QColor::fromRgb(StationConstants::kBackground).name();

// Replaces the whole content of the file. ASSERT_TRUE here returns only from this helper, but the
// test is still marked failed.
void writeFile(const QString& name, const QByteArray& text)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is flushed and closed when f leaves scope, so the content is complete before the
    // next IniInfo reads it.
    f.write(text);
}

// Each test runs in a fresh working directory, with the native settings store
// redirected there too, so that nothing of the operator's own settings is read
// or changed.
class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Kept so TearDown can go back to it. m_dir and its contents are removed when the fixture
        // is destroyed, which happens after TearDown.
        m_oldDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        // Both formats are redirected so that a QSettings opened by organisation and application
        // name stores its data under the temporary directory.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("native"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("native"));
    }

    void TearDown() override
    {
        // Without this, a translation installed by one test would still change translate() results
        // in the next test.
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>())
            QCoreApplication::removeTranslator(t);
        QDir::setCurrent(m_oldDir);
    }

    QString storedLanguage() const
    {
        // Reads the same organisation/application store that the language tests expect LanguageSet
        // to write.
        return QSettings("YourCompany", "YourApp").value("Language").toString();
    }

    QTemporaryDir m_dir;
    QString m_oldDir;
};

using IniInfoTest = SettingsFixture;

// With neither file present, every getter returns its built-in default: a 1024x768 window, colour
// table 1, and the station background for the sector surroundings.
TEST_F(IniInfoTest, MissingFilesGiveDefaults)
{
    IniInfo ini;
    EXPECT_EQ(ini.brightness(), 0);
    EXPECT_EQ(ini.gamma(), 0.0);
    EXPECT_EQ(ini.curDist(), 0.0);
    EXPECT_EQ(ini.windowWidth(), 1024.0);
    EXPECT_EQ(ini.windowHeight(), 768.0);
    EXPECT_EQ(ini.exSectorColor(), kBackgroundName);
    EXPECT_EQ(ini.sectorFontColor(), "darkgrey");
    EXPECT_EQ(ini.sectorLineColor(), "#7f7f7f");
    EXPECT_EQ(ini.colorTable(), 1);
}

TEST_F(IniInfoTest, ReadsPresentKeysAndKeepsDefaultsForMissingOnes)
{
    // Only gamma is present and positionConfig.ini is empty, so each missing key falls back to its
    // own default independently of the others.
    writeFile("advanceConfig.ini", "[SonarSetting]\ngamma=1.2\n");
    writeFile("positionConfig.ini", "");
    IniInfo ini;
    EXPECT_DOUBLE_EQ(ini.gamma(), 1.2);
    EXPECT_EQ(ini.brightness(), 0);
    EXPECT_EQ(ini.curDist(), 0.0);
    EXPECT_EQ(ini.windowWidth(), 1024.0);
    EXPECT_EQ(ini.windowHeight(), 768.0);
    EXPECT_EQ(ini.exSectorColor(), kBackgroundName);
}

// "abc" is not a number, so the integer read yields 0. The other keys show every section and key
// name IniInfo reads.
TEST_F(IniInfoTest, ReadsEveryKeyAndWrongTypesReadAsZero)
{
    writeFile("advanceConfig.ini",
              "[SonarSetting]\nbrightness=abc\ngamma=0.8\ncurDist=35.5\n");
    writeFile("positionConfig.ini",
              "[Window]\nwidth=1280\nheight=800\n"
              "[Sector]\nexSectorColor=#102030\nfontColor=white\nlineColor=red\n"
              "[Color]\nColorTable=4\n");
    IniInfo ini;
    EXPECT_EQ(ini.brightness(), 0);
    EXPECT_DOUBLE_EQ(ini.gamma(), 0.8);
    EXPECT_DOUBLE_EQ(ini.curDist(), 35.5);
    EXPECT_EQ(ini.windowWidth(), 1280.0);
    EXPECT_EQ(ini.windowHeight(), 800.0);
    EXPECT_EQ(ini.exSectorColor(), "#102030");
    EXPECT_EQ(ini.sectorFontColor(), "white");
    EXPECT_EQ(ini.sectorLineColor(), "red");
    EXPECT_EQ(ini.colorTable(), 4);
}

// The first set writes the file and notifies once. After the file is deleted, setting the same 20
// again must neither recreate the file nor emit, so the setter returns before writing when the
// value is unchanged.
TEST_F(IniInfoTest, EqualValueNeitherWritesNorNotifies)
{
    IniInfo ini;
    QSignalSpy spy(&ini, &IniInfo::brightnessChanged);
    ini.setBrightness(20);
    QCoreApplication::processEvents(); // QSettings writes on its deferred sync
    ASSERT_TRUE(QFile::exists("advanceConfig.ini"));
    ASSERT_TRUE(QFile::remove("advanceConfig.ini"));

    ini.setBrightness(20);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(QFile::exists("advanceConfig.ini"));
}

// Gamma equality is relative. 1.2 against 1.2+1e-14 counts as equal, 1.2+1e-9 does not, and 0
// against 1e-300 differs, so there is no absolute tolerance near zero.
TEST_F(IniInfoTest, DoublesCompareRelatively)
{
    struct Case { double from, to; bool notifies; };
    const Case cases[] = {
        {0.0, 0.0, false},
        {0.0, 1e-300, true},
        {1.2, 1.2 + 1e-14, false},
        {1.2, 1.2 + 1e-9, true},
        {0.5, -0.5, true},
    };
    for (const Case& c : cases) {
        IniInfo ini;
        // Setting the start value first makes each case independent of what earlier cases left in
        // the same directory. The spy is attached only afterwards.
        ini.setGamma(c.from);
        QSignalSpy spy(&ini, &IniInfo::gammaChanged);
        ini.setGamma(c.to);
        EXPECT_EQ(spy.count(), c.notifies ? 1 : 0) << c.from << " -> " << c.to;
    }
}

// Values written by the first instance, destroyed at the closing brace, are read back by a new
// one. curDist is also checked directly in the file under SonarSetting/curDist.
TEST_F(IniInfoTest, ValuesSurviveANewInstance)
{
    {
        IniInfo ini;
        ini.setBrightness(20);
        ini.setGamma(0.75);
        ini.setCurDist(120.0);
        ini.setColorTable(3);
        ini.setSectorLineColor("green");
    }
    IniInfo again;
    EXPECT_EQ(again.brightness(), 20);
    EXPECT_DOUBLE_EQ(again.gamma(), 0.75);
    EXPECT_DOUBLE_EQ(again.curDist(), 120.0);
    EXPECT_EQ(again.colorTable(), 3);
    EXPECT_EQ(again.sectorLineColor(), "green");
    EXPECT_EQ(QSettings("advanceConfig.ini", QSettings::IniFormat).value("SonarSetting/curDist").toDouble(),
              120.0);
}

// f_reSetting restores the window size and sector colours to their defaults and writes them back,
// but leaves ColorTable at 4. Signals fire only for values that change: width goes 1280→1024 and
// line goes red→#7f7f7f, while height 768 and font darkgrey already equal the defaults.
TEST_F(IniInfoTest, ReSettingRestoresWindowAndColoursOnly)
{
    writeFile("positionConfig.ini",
              "[Window]\nwidth=1280\nheight=768\n"
              "[Sector]\nexSectorColor=#102030\nfontColor=darkgrey\nlineColor=red\n"
              "[Color]\nColorTable=4\n");
    IniInfo ini;
    QSignalSpy width(&ini, &IniInfo::windowWidthChanged);
    QSignalSpy height(&ini, &IniInfo::windowHeightChanged);
    QSignalSpy font(&ini, &IniInfo::sectorFontColorChanged);
    QSignalSpy line(&ini, &IniInfo::sectorLineColorChanged);
    ini.f_reSetting();
    EXPECT_EQ(ini.windowWidth(), 1024.0);
    EXPECT_EQ(ini.exSectorColor(), kBackgroundName);
    EXPECT_EQ(ini.sectorLineColor(), "#7f7f7f");
    EXPECT_EQ(ini.colorTable(), 4);
    EXPECT_EQ(width.count(), 1);
    EXPECT_EQ(height.count(), 0);
    EXPECT_EQ(font.count(), 0);
    EXPECT_EQ(line.count(), 1);
    QSettings file("positionConfig.ini", QSettings::IniFormat);
    // sync() reloads from disk, so the checks see what IniInfo wrote rather than a cached value.
    file.sync();
    EXPECT_EQ(file.value("Window/width").toDouble(), 1024.0);
    EXPECT_EQ(file.value("Sector/exSectorColor").toString(), kBackgroundName);
}

using LanguageSetTest = SettingsFixture;

// With no stored choice, zh_CN is taken and stored, and its translation leaves the Chinese source
// text unchanged.
TEST_F(LanguageSetTest, StartsInChineseWithoutAStoredChoice)
{
    EXPECT_TRUE(QFile::exists(":/languages/tovu_zh_CN.qm"));
    EXPECT_TRUE(QFile::exists(":/languages/tovu_en_US.qm"));
    QQmlEngine engine;
    LanguageSet lang(QCoreApplication::instance(), &engine);
    EXPECT_EQ(lang.getCurrentLanguage(), "zh_CN");
    EXPECT_EQ(storedLanguage(), "zh_CN");
    EXPECT_EQ(QCoreApplication::translate("MainFooter", "未连接"), "未连接");
}

// Index 1 is en_US. The instance built after the first one is destroyed reads the stored code and
// installs English again. Switching back both restores the source text and rewrites the stored
// value.
TEST_F(LanguageSetTest, SwitchTranslatesAtOnceAndSurvivesARestart)
{
    QQmlEngine engine;
    {
        LanguageSet lang(QCoreApplication::instance(), &engine);
        lang.setLanguage(lang.getLanguageName(1));
        EXPECT_EQ(lang.getCurrentLanguage(), "en_US");
        EXPECT_EQ(QCoreApplication::translate("MainFooter", "未连接"), "Disconnect");
    }
    LanguageSet restarted(QCoreApplication::instance(), &engine);
    EXPECT_EQ(restarted.getCurrentLanguage(), "en_US");
    EXPECT_EQ(QCoreApplication::translate("MainFooter", "未连接"), "Disconnect");

    restarted.setLanguage("zh_CN");
    EXPECT_EQ(QCoreApplication::translate("MainFooter", "未连接"), "未连接");
    EXPECT_EQ(storedLanguage(), "zh_CN");
}

// An unknown code is ignored: the current language, the stored value and the active translation
// all stay English.
TEST_F(LanguageSetTest, UnknownCodeKeepsTheCurrentLanguage)
{
    QQmlEngine engine;
    LanguageSet lang(QCoreApplication::instance(), &engine);
    lang.setLanguage("en_US");
    lang.setLanguage("fr_FR");
    EXPECT_EQ(lang.getCurrentLanguage(), "en_US");
    EXPECT_EQ(storedLanguage(), "en_US");
    EXPECT_EQ(QCoreApplication::translate("MainFooter", "未连接"), "Disconnect");
}

// A stored code that is not a known language gives zh_CN at startup.
TEST_F(LanguageSetTest, StoredUnknownCodeFallsBackToChinese)
{
    QSettings("YourCompany", "YourApp").setValue("Language", "de_DE");
    QQmlEngine engine;
    LanguageSet lang(QCoreApplication::instance(), &engine);
    EXPECT_EQ(lang.getCurrentLanguage(), "zh_CN");
}

// Lookups fall back to index 0. Unknown or empty codes give 0, and the out-of-range indices 5 and
// -1 give zh_CN.
TEST_F(LanguageSetTest, IndexAndNameLookups)
{
    QQmlEngine engine;
    LanguageSet lang(QCoreApplication::instance(), &engine);
    struct IdxCase { const char* code; int idx; };
    for (const IdxCase& c : {IdxCase{"zh_CN", 0}, IdxCase{"en_US", 1}, IdxCase{"fr_FR", 0}, IdxCase{"", 0}})
        EXPECT_EQ(lang.getLanguageIdx(c.code), c.idx) << c.code;
    struct NameCase { int idx; const char* code; };
    for (const NameCase& c : {NameCase{0, "zh_CN"}, NameCase{1, "en_US"}, NameCase{5, "zh_CN"}, NameCase{-1, "zh_CN"}})
        EXPECT_EQ(lang.getLanguageName(c.idx), c.code) << c.idx;
}

} // namespace
