#include <memory>

#include <QApplication>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml>

#include "CmdDialog.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "LanguageSet.h"
#include "MainWindow.h"
#include "ShowImage.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QCoreApplication::setOrganizationName(QStringLiteral("nothing"));

    qmlRegisterType<CmdDialog>("CmdDialog.module", 1, 0, "CmdDialog");
    qmlRegisterType<ShowImage>("ShowImage.module", 1, 0, "ShowImage");
    qmlRegisterType<IniInfo>("IniInfo.module", 1, 0, "IniInfo");
    qmlRegisterType<InformationCenter>("InformationCenter.module", 1, 0, "InformationCenter");

    auto engine = std::make_unique<QQmlEngine>();
    auto languages = std::make_unique<LanguageSet>(&app, engine.get());
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("_mLanguageSet"), languages.get());
    context->setContextProperty(QStringLiteral("showLogo"), false);
    context->setContextProperty(QStringLiteral("devName"), QStringLiteral("Orvantis"));
    context->setContextProperty(QStringLiteral("versionNum"), QStringLiteral("V5.4N"));
    context->setContextProperty(QStringLiteral("buildTime"), QStringLiteral("20260429"));

    auto component = std::make_unique<QQmlComponent>(engine.get(), QUrl(QStringLiteral("qrc:/qmlsource/main.qml")));
    std::unique_ptr<QObject> root(component->create());
    qDebug() << component->errors();

    QString missing;
    if (!root || !MainWindow::findScreenObjects(root.get(), &missing)) {
        qCritical().noquote() << "cannot start: the main screen could not be built"
                              << (missing.isEmpty() ? QString() : QStringLiteral("(%1)").arg(missing));
        return 1;
    }

    auto mainWindow = std::make_unique<MainWindow>(root.get());
    const int result = app.exec();

    mainWindow.reset();
    root.reset();
    component.reset();
    languages.reset();
    engine.reset();
    return result;
}
