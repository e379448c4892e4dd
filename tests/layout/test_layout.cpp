// What the operator sees at the window sizes the station runs at, in both
// languages: the panels, sliders and readouts never lie on the fan's labels,
// and the English interface shows no Chinese. The fan is drawn by the real
// image pipeline into the display item, as the station draws it; its labels
// are found as the white text in that picture.
#include "MainScreenHarness.h"
#include "PipelineSupport.h"
#include "Wait.h"

#include <QJSValue>
#include <QRegularExpression>

#include <functional>

using VoDovuzidEVE::packageInfo;

namespace {

struct Case {
    int width;
    int height;
    const char* language;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" + info.param.language;
}

// A fan frame of the given opening: all zero, so that the fan is black and
// only the scale's white labels are white.
QImage blankFan(double angle)
{
    const int h = 486;
    const int w = angle >= 180 ? 2 * h : int(2 * h * std::sin(angle / 2 * M_PI / 180));
    QImage img(w, h, QImage::Format_Indexed8);
    img.fill(0);
    return img;
}

// The rectangles (picture pixels / pixel ratio) around the white text of
// the picture: white pixels closer than a few pixels belong to one label.
QList<QRectF> labelRects(const QImage& picture)
{
    const int cell = 4;
    const int cw = picture.width() / cell + 1;
    const int ch = picture.height() / cell + 1;
    std::vector<int> mark(std::size_t(cw * ch), 0);
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qRed(line[x]) > 220 && qGreen(line[x]) > 220 && qBlue(line[x]) > 220)
                mark[std::size_t(y / cell * cw + x / cell)] = -1;
    }
    QList<QRectF> rects;
    const double r = picture.devicePixelRatio();
    for (int start = 0; start < cw * ch; ++start) {
        if (mark[std::size_t(start)] != -1)
            continue;
        QRect box;
        std::vector<int> todo{start};
        mark[std::size_t(start)] = 1;
        while (!todo.empty()) {
            const int c = todo.back();
            todo.pop_back();
            const int cx = c % cw;
            const int cy = c / cw;
            box |= QRect(cx * cell, cy * cell, cell, cell);
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int nx = cx + dx;
                    const int ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= cw || ny >= ch)
                        continue;
                    int& m = mark[std::size_t(ny * cw + nx)];
                    if (m == -1) {
                        m = 1;
                        todo.push_back(ny * cw + nx);
                    }
                }
        }
        rects.append(QRectF(box.x() / r, box.y() / r, box.width() / r, box.height() / r));
    }
    return rects;
}

bool holdsChinese(const QString& text)
{
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(cjk);
}

class LayoutTest : public MainScreenHarness, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        MainScreenHarness::SetUp();
        if (HasFatalFailure())
            return;
        m_image = m_root->findChild<ShowImage*>("c_cppShowImage");
        ASSERT_TRUE(m_image);
        m_processing = std::make_unique<Processing>(&m_ring);
        m_link = std::make_unique<FrameWorkerLink>(m_center, m_processing.get(), nullptr);
        QObject::connect(m_processing.get(), &Processing::sigUpdatePixmap, m_image, [this](const QImage& img) {
            m_picture = img;
            m_image->setImage(img);
        });
        QObject::connect(m_processing.get(), &Processing::sig_packageInfo, m_center,
                         &InformationCenter::updateFromPackageInfo);

        m_language->setLanguage(QString::fromLatin1(GetParam().language));
        m_window->resize(GetParam().width, GetParam().height);
        // The window's content follows its new size through the event queue.
        ASSERT_TRUE(waitUntil([&] {
            return item("mainContent")->width() == GetParam().width
                   && item("mainContent")->height() + item("mainFooter")->height() == GetParam().height;
        }));
        m_center->f_setConnectStatusConnected();
        m_center->setProperty("supportWorkModel", QStringList{"1", "2"});
        m_center->setProperty("workModeNum", 2);
        m_center->setProperty("frequency", 450000.0f);
        showFan(120, 50, false);
    }

    void TearDown() override
    {
        m_link.reset();
        m_processing.reset();
        MainScreenHarness::TearDown();
    }

    std::string caseText() const { return caseName(::testing::TestParamInfo<Case>(GetParam(), 0)); }

    // One frame through the pipeline, as a head with this fan sends it.
    void showFan(double angle, double range, bool sonarAtTop)
    {
        m_center->setProperty("isMirrorVec", sonarAtTop);
        packageInfo h;
        h.packType = VoDovuzidEVE::PacketType::SectorPng;
        h.horAngleReso = float(angle);
        h.maxDist = float(range);
        h.numPerRow = 256;
        h.frameSerialNum = 123456;
        h.utcTime = 1765843200000ull;
        h.press = 1234;
        std::memcpy(h.deviceName, "OrvDemo", 7);
        m_header = h;
        m_frame = blankFan(angle);
        m_processing->fUpdate(m_frame, m_header);
        ASSERT_FALSE(m_picture.isNull());
    }

    // Waits until the sliding panels and the tip list have reached their
    // sizes, then draws the frame again at the display item's size (the
    // pipeline's canvas is a whole number of pixels).
    void settle()
    {
        QQuickItem* content = item("mainContent");
        QQuickItem* panel = item("settingsPanel");
        QQuickItem* tips = tipList();
        QObject* footer = find("mainFooter");
        ASSERT_TRUE(waitUntil(
            [&] {
                return std::abs(content->width() - m_root->property("mainContentWidth").toDouble()) < 0.5
                       && std::abs(panel->width() - (m_window->width() - content->width())) < 0.5
                       && tips->height() == (footer->property("tipsExpanded").toBool() ? 5 : 1)
                                                * footer->property("rowHeight").toDouble();
            }));
        // A grab lays out the columns and rows the panels' places depend on.
        m_window->grabWindow();
        m_processing->fUpdate(m_frame, m_header);
        const QSizeF drawn = QSizeF(m_picture.size()) / m_picture.devicePixelRatio();
        EXPECT_LE(std::abs(drawn.width() - m_image->width()), 2.0) << QDebug::toString(drawn).toStdString();
        EXPECT_LE(std::abs(drawn.height() - m_image->height()), 2.0) << QDebug::toString(drawn).toStdString();
    }

    QList<QRectF> labelsInScene() const
    {
        QList<QRectF> out;
        for (const QRectF& r : labelRects(m_picture))
            out.append(m_image->mapRectToScene(r));
        return out;
    }

    // The footer's list of tips, which grows upwards over the picture.
    QQuickItem* tipList() const
    {
        for (QQuickItem* child : item("mainFooter")->childItems())
            if (child->inherits("QQuickListView"))
                return child;
        ADD_FAILURE() << "no tip list";
        return nullptr;
    }

    // The item's rectangle on screen, or empty when it is not seen.
    static QRectF seenRect(QQuickItem* item)
    {
        if (!item || !item->isVisible() || item->opacity() == 0.0 || item->width() <= 0 || item->height() <= 0)
            return {};
        QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
            if (p->clip())
                r &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
        return r;
    }

    // Every item the operator sees that is meant to stay off the labels.
    QList<QPair<QString, QRectF>> panelRects() const
    {
        QList<QPair<QString, QRectF>> out;
        auto add = [&](const QString& name, QQuickItem* it) {
            const QRectF r = seenRect(it);
            if (!r.isEmpty())
                out.append({name, r});
        };
        for (const char* name : {"toolBar", "statusPanel", "sensorPanel", "avoidanceTable", "attitudeGauges",
                                 "beam25DIndicator", "playbackBar", "settingsPanel"})
            add(QString::fromLatin1(name), m_root->findChild<QQuickItem*>(name));
        for (const char* name : {"workModeSlider", "gammaSlider", "brightnessSlider", "rangeSlider"}) {
            QQuickItem* row = m_root->findChild<QQuickItem*>(name);
            add(QString::fromLatin1(name), row);
            add(QString::fromLatin1(name) + ".readout",
                m_root->findChild<QQuickItem*>(QString::fromLatin1(name) + ".readout"));
        }
        add(QStringLiteral("tipList"), tipList());
        return out;
    }

    void expectPanelsOffTheLabels(const QString& state)
    {
        const QList<QRectF> labels = labelsInScene();
        ASSERT_FALSE(labels.isEmpty()) << state.toStdString();
        for (const auto& [name, rect] : panelRects())
            for (const QRectF& label : labels)
                EXPECT_FALSE(rect.intersects(label))
                    << caseText() << " " << state.toStdString() << ": " << name.toStdString() << " "
                    << QDebug::toString(rect).toStdString() << " covers the label at "
                    << QDebug::toString(label).toStdString() << " (picture area "
                    << QDebug::toString(m_image->mapRectToScene(m_image->boundingRect())).toStdString() << ")";
    }

    // Visible texts holding Chinese, except data (the device's name) and the
    // Chinese language's own name in the language choice.
    QStringList chineseTexts() const
    {
        const QStringList allowed{m_center->property("deviceName").toString(), QStringLiteral("简体中文")};
        QStringList found;
        const QRectF window(0, 0, m_window->width(), m_window->height());
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
            if (!it->isVisible() || it->opacity() == 0.0)
                return;
            const QString text = it->property("text").toString();
            if (holdsChinese(text) && !allowed.contains(text) && seenRect(it).intersects(window))
                found << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(it->metaObject()->className()), text);
            for (QQuickItem* child : it->childItems())
                walk(child);
        };
        walk(m_window->contentItem());
        return found;
    }

    void shoot(const QString& state)
    {
        saveScreenshot(QStringLiteral("layout_%1_%2.png").arg(QString::fromStdString(caseText()), state));
    }

    void setSettingsOpen(bool open)
    {
        QMetaObject::invokeMethod(m_root.get(), "setSettingsOpen", Q_ARG(QVariant, open));
        settle();
    }

    PacketRing m_ring;
    std::unique_ptr<Processing> m_processing;
    std::unique_ptr<FrameWorkerLink> m_link;
    ShowImage* m_image = nullptr;
    QImage m_picture;
    QImage m_frame;
    packageInfo m_header;
};

TEST_P(LayoutTest, PanelsKeepOffTheFanLabels)
{
    struct Fan {
        double angle;
        double range;
        bool sonarAtTop;
        const char* name;
    };
    for (const Fan& fan : {Fan{120, 50, false, "fan120"}, Fan{60, 90, false, "fan60"}, Fan{120, 50, true, "fan120top"}}) {
        showFan(fan.angle, fan.range, fan.sonarAtTop);
        settle();
        expectPanelsOffTheLabels(QString::fromLatin1(fan.name));
        shoot(QString::fromLatin1(fan.name));
    }
    showFan(120, 50, false);

    m_center->setProperty("isReadingFile", true);
    settle();
    expectPanelsOffTheLabels(QStringLiteral("playback"));
    shoot(QStringLiteral("playback"));
    m_center->setProperty("isReadingFile", false);

    setSettingsOpen(true);
    expectPanelsOffTheLabels(QStringLiteral("settings"));
    shoot(QStringLiteral("settings"));
    setSettingsOpen(false);

    find("mainFooter")->setProperty("tipsExpanded", true);
    settle();
    expectPanelsOffTheLabels(QStringLiteral("tips"));
    shoot(QStringLiteral("tips"));
    find("mainFooter")->setProperty("tipsExpanded", false);

    // The attitude gauges and the 2.5D beam indicator at the right.
    m_root->setProperty("postureVisible", true);
    m_center->setProperty("orv25DModeFlag", 1);
    settle();
    expectPanelsOffTheLabels(QStringLiteral("gauges"));
    shoot(QStringLiteral("gauges"));
    m_root->setProperty("postureVisible", false);
    m_center->setProperty("orv25DModeFlag", 0);

    m_center->setProperty("isAvoidCollision", true);
    emit m_center->sigUpdateAvoidCollisionMsgs("1.5,10,200;-2.25,7.125,90;3,20,50");
    settle();
    expectPanelsOffTheLabels(QStringLiteral("avoidance"));
    shoot(QStringLiteral("avoidance"));
}

// Drags a scroll bar's handle from its top to the bottom of the bar, as the
// operator would.
void dragScrollBarDown(QQuickWindow* window, QQuickItem* bar)
{
    const QPointF top = bar->mapToScene(QPointF(bar->width() / 2, 3));
    const QPointF bottom = bar->mapToScene(QPointF(bar->width() / 2, bar->height() - 1));
    QTest::mousePress(window, Qt::LeftButton, {}, top.toPoint());
    for (int i = 1; i <= 20; ++i)
        QTest::mouseMove(window, (top + (bottom - top) * i / 20).toPoint());
    QTest::mouseRelease(window, Qt::LeftButton, {}, bottom.toPoint());
}

// With the settings panel open the whole toolbar stays usable, and every
// tab's last row can be scrolled into the panel.
TEST_P(LayoutTest, SettingsPanelLeavesTheToolbarAndReachesItsLastRows)
{
    setSettingsOpen(true);
    QQuickItem* panel = item("settingsPanel");
    for (const char* name : {"syncStartButton", "paletteButton"}) {
        QQuickItem* button = item(name);
        ASSERT_TRUE(button);
        EXPECT_FALSE(seenRect(button).intersects(seenRect(panel))) << caseText() << " " << name;
        EXPECT_EQ(seenRect(button).size(), button->size()) << caseText() << " " << name << " is cut";
    }
    int tab = 0;
    for (const char* name : {"workParamsTab", "sonarConfigTab", "displayTab"}) {
        find("settingsTabBar")->setProperty("currentIndex", tab++);
        auto* page = item(name);
        ASSERT_TRUE(page);
        QQuickItem* rows = page->property("contentItem").value<QQuickItem*>()->childItems().value(0);
        ASSERT_TRUE(rows) << name;
        QQuickItem* last = nullptr;
        for (QQuickItem* row : rows->childItems())
            if (row->isVisible() && (!last || row->y() > last->y()))
                last = row;
        ASSERT_TRUE(last) << name;
        QQuickItem* bar = item((std::string(name) + ".scrollBar").c_str());
        ASSERT_TRUE(bar);
        if (bar->isVisible())
            dragScrollBarDown(m_window, bar);
        // Its lower edge, where the last controls are, is inside the panel.
        const qreal bottom = last->mapToScene(QPointF(0, last->height())).y();
        EXPECT_NEAR(seenRect(last).bottom(), bottom, 0.5) << caseText() << " " << name << ": the last row is cut off";
        EXPECT_LE(bottom, seenRect(panel).bottom() + 0.5) << caseText() << " " << name;
    }
    shoot(QStringLiteral("settings_scrolled"));
}

// The English interface at each size.
class EnglishTest : public LayoutTest
{
};

TEST_P(EnglishTest, ShowsNoChinese)
{
    settle();
    EXPECT_TRUE(chineseTexts().isEmpty()) << chineseTexts().join('\n').toStdString();

    m_center->setProperty("isDoaData", true);
    settle();
    EXPECT_TRUE(chineseTexts().isEmpty()) << chineseTexts().join('\n').toStdString();
    // The DOA grid fills its area: the readouts lie outside it.
    const QRectF area = m_image->mapRectToScene(m_image->boundingRect());
    for (const char* name : {"statusPanel", "sensorPanel"})
        EXPECT_FALSE(seenRect(item(name)).intersects(area)) << caseText() << " " << name;
    shoot(QStringLiteral("doa"));
    m_center->setProperty("isDoaData", false);

    setSettingsOpen(true);
    for (int tab = 0; tab < 3; ++tab) {
        find("settingsTabBar")->setProperty("currentIndex", tab);
        EXPECT_TRUE(chineseTexts().isEmpty()) << "tab " << tab << "\n" << chineseTexts().join('\n').toStdString();
        shoot(QStringLiteral("settings_tab%1").arg(tab));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutTest,
                         ::testing::Values(Case{1024, 600, "zh_CN"}, Case{1024, 600, "en_US"},
                                           Case{1280, 800, "zh_CN"}, Case{1280, 800, "en_US"},
                                           Case{1920, 1080, "zh_CN"}, Case{1920, 1080, "en_US"}),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Sizes, EnglishTest,
                         ::testing::Values(Case{1024, 600, "en_US"}, Case{1280, 800, "en_US"},
                                           Case{1920, 1080, "en_US"}),
                         caseName);

// Switching the language while the station runs.
class LanguageSwitchTest : public MainScreenHarness
{
protected:
    // The texts of the buttons Qt makes for a dialog's standard buttons.
    QStringList confirmButtons()
    {
        QMetaObject::invokeMethod(find("confirmDialog"), "open");
        QStringList texts;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
            if (it->inherits("QQuickAbstractButton"))
                texts << it->property("text").toString().remove(QLatin1Char('&'));
            for (QQuickItem* child : it->childItems())
                walk(child);
        };
        walk(find("confirmDialog")->property("footer").value<QQuickItem*>());
        QMetaObject::invokeMethod(find("confirmDialog"), "close");
        texts.sort();
        return texts;
    }

    QStringList tips() const
    {
        QObject* footer = find("mainFooter");
        QStringList out;
        for (int i = 0; i < footer->property("tipCount").toInt(); ++i) {
            QVariant tip;
            QMetaObject::invokeMethod(footer, "tipAt", Q_RETURN_ARG(QVariant, tip), Q_ARG(QVariant, i));
            out << tip.toString();
        }
        return out;
    }
};

// Qt's own texts come from Qt's catalogue of the language: no English "Yes"
// in the Chinese interface.
TEST_F(LanguageSwitchTest, QtsOwnButtonsFollowTheLanguage)
{
    m_language->setLanguage("zh_CN");
    const QStringList chinese{QString::fromUtf8("否"), QString::fromUtf8("是")};
    EXPECT_EQ(confirmButtons(), chinese);
    m_language->setLanguage("en_US");
    EXPECT_EQ(confirmButtons(), (QStringList{"No", "Yes"}));
    m_language->setLanguage("zh_CN");
    EXPECT_EQ(confirmButtons(), chinese);
}

// Tips are made in the language of their moment; after a switch none of the
// other language stays in the list.
TEST_F(LanguageSwitchTest, TipsOfTheOtherLanguageLeaveTheList)
{
    m_language->setLanguage("zh_CN");
    m_center->f_setConnectStatusConnected();
    emit m_center->sigTipsCMD(QString::fromUtf8("设置频率：450000"));
    ASSERT_GE(tips().size(), 2);
    m_language->setLanguage("en_US");
    EXPECT_EQ(tips(), QStringList{"Interface language switched"});
    m_language->setLanguage("zh_CN");
    EXPECT_EQ(tips(), QStringList{QString::fromUtf8("已切换界面语言")});
}

// English labels of the settings rows wrap at spaces and keep a readable
// size; one too long for its row is elided and shown whole as a tooltip.
TEST_F(LanguageSwitchTest, LongLabelsWrapAtWordsAndElideWithATooltip)
{
    m_language->setLanguage("en_US");
    m_window->resize(1024, 600);
    m_center->f_setConnectStatusConnected();
    QMetaObject::invokeMethod(m_root.get(), "setSettingsOpen", Q_ARG(QVariant, true));
    find("settingsTabBar")->setProperty("currentIndex", 0);
    ASSERT_TRUE(waitUntil([&] {
        return std::abs(item("settingsPanel")->width() - m_window->width() * 0.36) < 0.5;
    }));
    QList<QQuickItem*> labels;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
        if (QString::fromLatin1(it->metaObject()->className()).startsWith("RowLabel"))
            labels << it;
        for (QQuickItem* child : it->childItems())
            walk(child);
    };
    walk(item("settingsPanel"));
    ASSERT_GT(labels.size(), 20);
    for (QQuickItem* label : labels) {
        const QString text = label->property("text").toString();
        if (!label->isVisible() || text.isEmpty())
            continue;
        EXPECT_FALSE(label->property("truncated").toBool()) << text.toStdString();
        const int pixelSize = label->property("fontInfo").value<QJSValue>().property("pixelSize").toInt();
        EXPECT_GE(pixelSize, 14) << text.toStdString();
        EXPECT_LE(label->property("lineCount").toInt(), 2) << text.toStdString();
        // A word is never cut: each fits the label's width in the size shown.
        QFont shown = label->property("font").value<QFont>();
        shown.setPixelSize(pixelSize);
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_LE(QFontMetricsF(shown).horizontalAdvance(word), label->width() + 1)
                << text.toStdString() << ": \"" << word.toStdString() << "\" is wider than the label";
    }

    QQuickItem* label = *std::find_if(labels.begin(), labels.end(), [](QQuickItem* l) { return l->isVisible(); });
    const QString longText = QStringLiteral("A label far too long for its row of the settings panel, "
                                            "even on two lines in a smaller font:");
    label->setProperty("text", longText);
    EXPECT_TRUE(label->property("truncated").toBool());
    QQmlProperty tipText(label, "ToolTip.text", qmlContext(label));
    QQmlProperty tipShown(label, "ToolTip.visible", qmlContext(label));
    EXPECT_EQ(tipText.read().toString(), longText);
    QTest::mouseMove(m_window, label->mapToScene(QPointF(label->width() / 2, label->height() / 2)).toPoint());
    EXPECT_TRUE(waitUntil([&] { return tipShown.read().toBool(); }));
}

} // namespace
