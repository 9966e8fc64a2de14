// The demo back office: the test fakes of the back office and the fiscal service, serving one
// seeded demo company on 127.0.0.1 until the process is stopped (SIGINT or SIGTERM).
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "demo_company.h"
#include "demo_options.h"
#include "support/fake_back_office.h"
#include "support/fake_fiscal_service.h"

using namespace marvo;

namespace {

// Global because a signal handler is passed no context: onSignal writes to end 1 and the notifier
// in main watches end 0.
int signalPipe[2];

// May interrupt the program at any point, so it calls only write, which is async-signal-safe, and
// leaves quitting to the event loop.
void onSignal(int) {
    const char one = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &one, 1);
}

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name, which would otherwise be taken for an option and shift the
    // pairs by one.
    const auto parsed = demo::parseDemoOptions(app.arguments().mid(1));
    if (!parsed.options) {
        std::fprintf(stderr, "marvo_demo_backoffice: %s\n"
                             "usage: marvo_demo_backoffice [--host 127.0.0.1] [--port N] [--ws-port N] [--fiscal-port N]"
                             " [--address-file FILE] [--products N]\n",
                     qPrintable(parsed.error));
        return 2;
    }
    const demo::DemoOptions& options = *parsed.options;

    test::FakeBackOffice server(options.httpPort, options.wsPort);
    test::FakeFiscalService fiscal(options.fiscalPort);
    // Tested before the addresses are put together, because they carry the port that fiscal.port()
    // reports, not the requested one, which may be 0.
    if (!server.isListening() || fiscal.port() == 0) {
        std::fprintf(stderr, "marvo_demo_backoffice: a port is in use\n");
        return 1;
    }
    demo::DemoCompany company(server, options.cashierPassword, options.adminPassword, options.productCount);

    // What the program's environment file needs: the development installation points here.
    const QString addresses = QStringLiteral(
                                  "MARVO_API_URL_DEVELOPMENT=%1\nMARVO_WS_URL_DEVELOPMENT=%2\n"
                                  "MARVO_EPOS_DEV_URL=http://127.0.0.1:%3/v1/send-epos\n"
                                  "MARVO_EPOS_TOKEN=QWPLM85TR4073911KZVB6\n")
                                  .arg(server.apiBase(), server.wsUrl())
                                  .arg(fiscal.port()) +
                              demo::DemoCompany::featureFlagKeys(server.apiBase());
    // Written before anything is printed, so a failure here exits with 1 and leaves stdout empty.
    // Truncating drops the lines of an earlier run, whose ports may differ.
    if (!options.addressFile.isEmpty()) {
        QFile file(options.addressFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(addresses.toUtf8()) < 0) {
            std::fprintf(stderr, "marvo_demo_backoffice: cannot write %s\n", qPrintable(options.addressFile));
            return 1;
        }
    }
    out() << "MARVO demo back office on 127.0.0.1: company \"dev:" << demo::DemoCompany::companyName << "\", "
          << company.productCount() << " products\n"
          << "  cashier " << company.cashier().phone << ", administrator " << company.admin().phone << "\n"
          << addresses << Qt::flush;

    // Every request, one line each, so a person sees what the program asks.
    std::size_t logged = 0;
    // Declared after server and logged, which its callback uses by reference, so the timer is
    // destroyed before them.
    QTimer requests;
    QObject::connect(&requests, &QTimer::timeout, &app, [&] {
        // logged is the index of the first request not yet printed: with 3 printed and 5 seen,
        // this tick prints entries 3 and 4 and leaves it at 5.
        const auto& seen = server.allRequests();
        for (; logged < seen.size(); ++logged)
            out() << "  " << seen[logged].method << ' ' << seen[logged].path << '\n';
        out().flush();
    });
    requests.start(200);

    // SIGINT and SIGTERM end the event loop, so the servers close their sockets.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return 1;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    // Installed only once the socket pair exists, as the handler writes to it. Until here the
    // signals keep their earlier action, by default ending the process at once.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // After quit, exec returns and the locals go in reverse order, company before the server it
    // was built on.
    return app.exec();
}
