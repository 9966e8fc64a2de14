#include <QApplication>
#include <QMainWindow>

#include "app/run_app.h"

namespace marvo {
class HostChannels {};
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MARVO 2.0 Desktop"));
    QApplication::setOrganizationName(QStringLiteral("Marvo"));
    QMainWindow window;
    marvo::HostChannels channels;
    marvo::runApp(channels, window);
    return QApplication::exec();
}
