/*
 * Plays a serial device on the master side of a pty pair and supplies a port library that lists
 * the paths a test offers. A thread collects incoming bytes, asks the script for an answer, adds a
 * streamed frame when one is due and writes the result. The mutex covers the script, the stream
 * settings and the collected bytes, which test and thread share. The master descriptor is closed
 * only after the thread has been joined, and an unplugged scale does not come back.
 */
#include "pty_scale.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace marvo::test {

PtyScale::PtyScale(Script script) : _script(std::move(script)) {
    termios raw{};
    // Raw mode turns off echo, signals and flow control, so control bytes such as 0x03 and 0x11
    // pass through unchanged.
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&_master, &_slave, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
    _path = QString::fromLatin1(name);
    // The thread starts last, once the descriptors it polls are open.
    _thread = std::thread([this] { run(); });
}

PtyScale::~PtyScale() {
    _stop = true;
    if (_thread.joinable()) _thread.join();
    if (_master >= 0) ::close(_master);
    // Holding the slave side open keeps the master usable while no reader has the port open.
    if (_slave >= 0) ::close(_slave);
}

QByteArray PtyScale::received() const {
    std::lock_guard lock(_mutex);
    return _received;
}

void PtyScale::clearReceived() {
    std::lock_guard lock(_mutex);
    _received.clear();
}

void PtyScale::streamEvery(int intervalMs, std::function<QByteArray()> frame) {
    std::lock_guard lock(_mutex);
    _stream = std::move(frame);
    _streamMs = intervalMs;
}

void PtyScale::setScript(Script script) {
    std::lock_guard lock(_mutex);
    _script = std::move(script);
}

void PtyScale::unplug() {
    _stop = true;
    if (_thread.joinable()) _thread.join();
    ::close(_master);
    _master = -1;
}

void PtyScale::send(const QByteArray& bytes) {
    // Two writes with a pause between them, the cut moving by one byte each time, so that readers
    // meet frames split at every offset.
    const int cut = bytes.size() > 1 ? _split % bytes.size() : 0;
    // With an 11-byte status frame the cuts run from 1 to 10; then 11 % 11 gives 0 and the frame
    // goes out whole.
    ++_split;
    if (cut > 0) {
        (void)::write(_master, bytes.constData(), cut);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    (void)::write(_master, bytes.constData() + cut, bytes.size() - cut);
}

void PtyScale::run() {
    auto lastStream = std::chrono::steady_clock::now();
    while (!_stop) {
        pollfd pfd{_master, POLLIN, 0};
        // The 5 ms limit lets the loop notice a stop or a due stream frame even when nothing
        // arrives.
        const int ready = ::poll(&pfd, 1, 5);
        QByteArray answer;
        {
            // Script and stream run under this lock, so they must not call the locking methods of
            // the same scale. Sending happens after it is released.
            std::lock_guard lock(_mutex);
            if (ready > 0 && (pfd.revents & POLLIN)) {
                char buffer[256];
                const ssize_t n = ::read(_master, buffer, sizeof buffer);
                if (n > 0) {
                    _received.append(buffer, static_cast<int>(n));
                    _pending.append(buffer, static_cast<int>(n));
                    if (_script) {
                        answer = _script(_pending);
                        // Unanswered bytes stay, so a request split over several reads is matched
                        // once it is complete.
                        if (!answer.isEmpty()) _pending.clear();
                    }
                }
            }
            if (_stream && std::chrono::steady_clock::now() - lastStream >= std::chrono::milliseconds(_streamMs)) {
                lastStream = std::chrono::steady_clock::now();
                answer.append(_stream());
            }
        }
        if (!answer.isEmpty()) send(answer);
    }
}

namespace {
class Library final : public serial_link::SerialPortLibrary {
public:
    explicit Library(const TestPorts& ports) : _ports(ports) {}
    QStringList availablePorts() override { return _ports.get(); }
    std::unique_ptr<serial_link::SerialLink> createLink() override { return serial_link::makeQtSerialLink(); }

private:
    const TestPorts& _ports;
};
}  // namespace

std::function<std::unique_ptr<serial_link::SerialPortLibrary>()> TestPorts::library() {
    // The factory and its libraries refer to this object, so it must outlive the readers built
    // from them.
    return [this] { return std::make_unique<Library>(*this); };
}

}  // namespace marvo::test
