/*
 * Turns SIGTERM and SIGINT into an ordinary close of a window. The handler only writes the
 * signal's number into a socket pair; a notifier on the event loop reads it from the other end and
 * does the real work there. The handlers go in last, once the pair and the notifier exist to
 * receive their byte.
 */
#include "app/termination_signals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "core/services/logging/log.h"

namespace marvo {
namespace {

// -1 means no pair has been made yet; the handler writes to [0] and the event loop reads from [1].
int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int number) {
    const char byte = static_cast<char>(number);
    // Only async-signal-safe work here: the event loop picks the byte up.
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

}  // namespace

void handleTerminationSignals(QWidget& window) {
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        Log::w(QStringLiteral("App: termination signals cannot be handled (no socket pair)"));
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &window);
    QPointer<QWidget> target(&window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [notifier, target] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[1], &byte, 1);
        // One signal is enough: later bytes stay unread, so a repeated Ctrl+C starts no second
        // close or timer.
        notifier->setEnabled(false);
        Log::i(QStringLiteral("App: signal ") + QString::number(int(byte)) + QStringLiteral(" received; closing"));
        if (target) target->close();
        // A close that hangs must not keep the process: quit after a bounded wait.
        QTimer::singleShot(5000, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace marvo
