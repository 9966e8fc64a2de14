/*
 * Finds a scale among the serial ports, then samples its weight on a timer while callers wait for
 * a stable value. Starting detects port and protocol, reopens the link, takes a first sample and
 * only then starts the timer. Each poll feeds the tracker, and a weight request looks only at the
 * tracker, not at the port. Its waits run an event loop, so that polling goes on meanwhile.
 * Stopping drops the link, the protocol and the samples, after which a new start searches again.
 */
#include "packages/mertech_weight_sdk/mertech_scale_reader_core.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>

#include "packages/mertech_weight_sdk/mertech_exceptions.h"
#include "packages/serial_link/serial_link.h"

namespace marvo::mertech_weight_sdk {

using serial_link::SerialErrorKind;
using serial_link::SerialLink;
using serial_link::SerialPortException;

namespace {
QString textOf(const std::exception& e) { return QString::fromUtf8(e.what()); }
}  // namespace

// The steady clock keeps deadlines from moving when the system time is set.
WorkerEnvironment WorkerEnvironment::real() {
    return {[] {
                return std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            },
            [](int ms) {
                // A nested event loop instead of a sleep: the poll timer needs it to fire during
                // the wait, or readStableWeight() would see no new samples.
                QEventLoop loop;
                QTimer::singleShot(ms, &loop, &QEventLoop::quit);
                loop.exec();
            }};
}

MertechScaleReaderCore::MertechScaleReaderCore(serial_link::SerialPortLibrary& ports,
                                               std::function<void(const QString&)> log, WorkerEnvironment environment)
    : _ports(ports), _log(std::move(log)), _env(std::move(environment)) {}

MertechScaleReaderCore::~MertechScaleReaderCore() = default;

bool MertechScaleReaderCore::isPolling() const { return _pollTimer && _pollTimer->isActive(); }

MertechConnection MertechScaleReaderCore::start(std::optional<QString> portName, std::optional<QString> preferredPort,
                                                int readTimeoutMs, int retryTimeoutMs, int retryIntervalMs) {
    // A second start does not search again. It returns the known connection, or throws if the link
    // has been closed since; stop() must then come first.
    if (_link) {
        if (!_protocol) throw MertechScaleDisconnectedException(QStringLiteral("scale disconnected"));
        if (!_link->isOpen()) throw SerialPortException(SerialErrorKind::portClosed, QStringLiteral("Port not configured"));
        return {_portName, *_protocol};
    }
    _readTimeoutMs = readTimeoutMs;
    _retryTimeoutMs = retryTimeoutMs;
    _retryIntervalMs = retryIntervalMs;
    _tracker.reset();
    // Forgets the BCC range of an earlier scale, which could make detection reject a different
    // one.
    _bcc.reset();
    const MertechConnection connection = detectConnection(portName, preferredPort);
    // Detection has closed its trial link, so the port is opened anew. _link is set only after
    // open() succeeds; if that throws, the core stays unstarted and start() can be called again.
    auto link = _ports.createLink();
    link->open(connection.portName);
    _link = std::move(link);
    _portName = connection.portName;
    _protocol = connection.protocol;
    try {
        // The first poll throws instead of logging, so a start whose first read fails is undone.
        // An error from that cleanup is only logged, so that it does not hide the original one.
        pollOnce(true);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            stop();
        } catch (const std::exception& e) {
            _log(QStringLiteral("Mertech serial cleanup after failed initial poll: ") + textOf(e) + QLatin1Char('\n'));
        }
        std::rethrow_exception(failure);
    }
    _pollTimer = std::make_unique<QTimer>();
    _pollTimer->setInterval(pollIntervalMs);
    // The lambda holds this, so the timer must not outlive the core; stop() destroys it before
    // anything else.
    QObject::connect(_pollTimer.get(), &QTimer::timeout, [this] { pollOnce(false); });
    _pollTimer->start();
    return connection;
}

// Returns the first port and protocol that give a parsed sample. For ports A and B it tries A with
// pos2m, casMPassive and casM, then B likewise. An explicit port is the sole candidate, whether or
// not it is listed. The last failure goes into the final error; if there was none, there was no
// port to try.
MertechConnection MertechScaleReaderCore::detectConnection(const std::optional<QString>& portName,
                                                           const std::optional<QString>& preferred) {
    QStringList candidates;
    if (portName) {
        candidates << *portName;
    } else {
        candidates = _ports.availablePorts();
        // The port that answered last time goes first, so that a working scale is found without
        // writing to the other devices.
        if (preferred && candidates.removeAll(*preferred) > 0) candidates.prepend(*preferred);
    }
    std::optional<QString> lastFailure;
    for (const QString& port : candidates) {
        for (auto protocol : {MertechProtocol::pos2m, MertechProtocol::casMPassive, MertechProtocol::casM}) {
            auto link = _ports.createLink();
            try {
                link->open(port);
                (void)readSample(*link, protocol);
                link->close();
                return {port, protocol};
            } catch (const SerialPortException& e) {
                lastFailure = textOf(e);
                link->close();
                if (e.kind() == SerialErrorKind::permission || e.kind() == SerialErrorKind::busy) {
                    // Nothing was written; the other protocols would meet the same refusal.
                    if (e.kind() == SerialErrorKind::busy) {
                        _log(QStringLiteral("serial port ") + port + QStringLiteral(" is held by another program; skipped"));
                    } else if (!_permissionLogged.contains(port)) {
                        // The set is not cleared by stop(), so repeated starts report a refused
                        // port once. A busy port is logged on each search.
                        _permissionLogged.insert(port);
                        _log(QStringLiteral("serial port ") + port +
                             QStringLiteral(" cannot be opened (PermissionError); add the user to the dialout group"));
                    }
                    break;
                }
            } catch (const std::exception& e) {
                // A reply that does not parse may only mean the wrong protocol, so the next one is
                // tried on the same port.
                lastFailure = textOf(e);
                link->close();
            }
        }
    }
    if (!lastFailure) throw MertechScaleDisconnectedException(QStringLiteral("no Mertech scale port detected"));
    throw MertechScaleDisconnectedException(QStringLiteral("no compatible Mertech scale detected: ") + *lastFailure);
}

void MertechScaleReaderCore::pollOnce(bool throwOnError) {
    // _busy turns away a tick that arrives while a sample is still being read, which would
    // otherwise mix two exchanges on one link.
    if (_busy || !_link || !_link->isOpen() || !_protocol) return;
    _busy = true;
    // Resets the flag on every way out, the rethrow below included; a flag left set would silently
    // skip all later polls.
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{_busy};
    try {
        const MertechWeightSample sample = readSample(*_link, *_protocol);
        _tracker.record(sample, _env.nowMicros());
    } catch (const std::exception& e) {
        _tracker.invalidateStability();
        // Only a resource error closes the link. After a timeout or a malformed frame the timer
        // keeps running and the next tick tries again.
        if (const auto* serial = dynamic_cast<const SerialPortException*>(&e);
            serial && serial->kind() == SerialErrorKind::resource) {
            closeLinkAfterLoss();
        }
        if (throwOnError) throw;
        _log(QStringLiteral("Mertech serial poll error: ") + textOf(e));
    }
}

void MertechScaleReaderCore::closeLinkAfterLoss() {
    // The adapter went (EIO/HUP): release the device at once so that it can come back, under
    // this name or another; reads fail "scale disconnected" once the last sample is 1 s old.
    if (_pollTimer) _pollTimer->stop();
    // Closed but not released: start() then reports a closed port until stop() clears the link.
    if (_link) _link->close();
}

double MertechScaleReaderCore::readStableWeight() {
    // Widened before multiplying, so a long timeout cannot overflow int.
    const std::int64_t deadline = _env.nowMicros() + std::int64_t(_retryTimeoutMs) * 1000;
    // Taken once, so each check in the loop gets the count from the moment of the call and not a
    // moving one.
    const int startingCount = _tracker.stableCount();
    for (;;) {
        const std::int64_t now = _env.nowMicros();
        switch (_tracker.check(now, startingCount)) {
        case MertechStableWeightTracker::Verdict::disconnected:
            throw MertechScaleDisconnectedException(QStringLiteral("scale disconnected"));
        case MertechStableWeightTracker::Verdict::stable: return _tracker.lastStableWeight();
        case MertechStableWeightTracker::Verdict::waiting: break;
        }
        // Tested after the verdict, so even a timeout of 0 gets one check. With 1000 ms and an
        // interval of 100 ms, checks run at about 0, 100 and so on up to 1000 ms before this
        // throws; the last wait may overrun the deadline.
        if (now >= deadline) throw MertechWeightUnstableException(QStringLiteral("weight is not stable"));
        _env.wait(_retryIntervalMs);
    }
}

// The timer goes first so that no tick meets half-cleared state. The link is closed last, from a
// local: if close() throws, the core is already reset. A repeated call finds no link and does no
// harm.
void MertechScaleReaderCore::stop() {
    _pollTimer.reset();
    auto link = std::move(_link);
    _protocol.reset();
    _portName.clear();
    _tracker.reset();
    _bcc.reset();
    if (link) link->close();
}

MertechWeightSample MertechScaleReaderCore::readSample(SerialLink& link, MertechProtocol protocol) {
    switch (protocol) {
    case MertechProtocol::pos2m: return readPos2M(link);
    case MertechProtocol::casMPassive: return readCasMPassive(link);
    case MertechProtocol::casM: return readCasM(link);
    }
    throw MertechScaleParseException(QStringLiteral("unknown protocol"));
}

// Reads until the extractor finds a frame or time runs out. The extractor gets the whole buffer
// each time, so a frame split over several reads is joined, and initial supplies bytes already
// read. One deadline covers all the reads together.
QByteArray MertechScaleReaderCore::readCompleteFrame(
    SerialLink& link, const std::function<std::optional<QByteArray>(const QByteArray&)>& extractor,
    const QString& label, QByteArray initial) {
    QByteArray buffer = std::move(initial);
    const std::int64_t deadline = _env.nowMicros() + std::int64_t(_readTimeoutMs) * 1000;
    for (;;) {
        if (auto frame = extractor(buffer)) return *frame;
        const std::int64_t left = deadline - _env.nowMicros();
        if (left < 1) break;
        // Rounded up so that a remainder below 1 ms does not become a zero timeout: 1 µs gives 1
        // ms, 1500 µs gives 2 ms.
        buffer.append(link.read(static_cast<int>((left + 999) / 1000)));
    }
    throw MertechScaleParseException(label + QStringLiteral(" response is incomplete; received ") + formatBytes(buffer));
}

MertechWeightSample MertechScaleReaderCore::readPos2M(SerialLink& link) {
    link.write(QByteArray(1, control::enq), _readTimeoutMs);
    // The answer to ENQ is read and dropped so that it does not precede the status frame. A scale
    // that stays silent is still sent the request.
    try {
        (void)link.read(_readTimeoutMs);
    } catch (const SerialPortException& e) {
        if (e.kind() == SerialErrorKind::resource) throw;  // the port is gone, not just silent
    }
    link.write(buildPos2MStatusRequest(_password), _readTimeoutMs);
    const QByteArray frame = readCompleteFrame(link, extractPos2MFrame, QStringLiteral("POS2-M"));
    return parsePos2MStatusFrame(frame);
}

// Writes nothing, so it succeeds only with a scale that sends frames unasked.
MertechWeightSample MertechScaleReaderCore::readCasMPassive(SerialLink& link) {
    const QByteArray frame = readCompleteFrame(link, extractCasMFrame, QStringLiteral("CAS-M passive"));
    return parseCasMFrame(frame, QStringLiteral("passive stream"));
}

MertechWeightSample MertechScaleReaderCore::readCasM(SerialLink& link) {
    link.write(QByteArray(1, control::enq), _readTimeoutMs);
    const QByteArray first = link.read(_readTimeoutMs);
    if (auto frame = extractCasMFrame(first)) return parseCasMFrame(*frame, QStringLiteral("active handshake"));
    // Looked for before ACK and NAK, because the BCC of a partial frame may equal either byte. The
    // bytes read so far are passed on, or the start of the frame would be lost.
    if (first.contains(control::soh)) {
        const QByteArray frame = readCompleteFrame(link, extractCasMFrame, QStringLiteral("CAS-M"), first);
        return parseCasMFrame(frame, QStringLiteral("active handshake"));
    }
    // ACK and NAK are both answered with DC1. There is no SOH in these bytes, so no start of a
    // frame is lost by dropping them.
    if (first.contains(control::ack) || first.contains(control::nak)) {
        link.write(QByteArray(1, control::dc1), _readTimeoutMs);
        const QByteArray frame = readCompleteFrame(link, extractCasMFrame, QStringLiteral("CAS-M"));
        return parseCasMFrame(frame, QStringLiteral("active response"));
    }
    throw MertechScaleParseException(QStringLiteral("CAS-M scale did not acknowledge ENQ; received ") + formatBytes(first));
}

// Adds the context and the raw bytes to a parse error, using message() so that the class name is
// not repeated inside the text. _bcc is shared by detection and polling, so the range learned
// while detecting must also hold for later frames.
MertechWeightSample MertechScaleReaderCore::parseCasMFrame(const QByteArray& frame, const QString& context) {
    try {
        return _bcc.parse(frame);
    } catch (const MertechScaleParseException& e) {
        throw MertechScaleParseException(QStringLiteral("CAS-M ") + context + QStringLiteral(" parse failed: ") +
                                         e.message() + QStringLiteral("; received ") + formatBytes(frame));
    }
}

}  // namespace marvo::mertech_weight_sdk
