#include <QApplication>
#include <QDebug>

#include "Station.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Station::prepareApplication();

    Station station(app);
    QString error;
    if (!station.load(&error)) {
        qCritical().noquote() << "cannot start:" << error;
        return 1;
    }
    return app.exec();
}
