#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>

#include "app/run_app.h"
#include "core/services/method_channel/host_channels.h"
#include "cups_api.h"
#include "desktop_update_channel.h"
#include "host_window.h"
#include "printer_capabilities_channel.h"

// The host program: owns the application object and the one main window, offers the host's
// services to the application library over method channels, and hands the window to the
// library, which fills it.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MARVO 2.0 Desktop"));
    QApplication::setOrganizationName(QStringLiteral("Marvo"));
    QApplication::setQuitOnLastWindowClosed(true);

    QMainWindow window;
    marvo::HostChannels channels;
    marvo::registerPrinterCapabilitiesChannel(channels, &marvo::systemCups);
    marvo::registerDesktopUpdateChannel(channels, marvo::defaultDesktopUpdateChannelSettings());
    marvo::runApp(channels, window);
    window.show();
    marvo::placeOnScreen(window, QGuiApplication::primaryScreen());
    marvo::installAutoClose(window);
    return QApplication::exec();
}
