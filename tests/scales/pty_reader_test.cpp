// Both reader families over real serial I/O: a pty pair stands in for the scale, answering byte
// by byte with frames split at moving offsets, garbage and silence. Real time, bounded waits.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSerialPort>

#include <memory>
#include <optional>

#include "features/scales/data/auto_detect_scale_weight_repository.h"
#include "features/scales/data/scale_drivers.h"
#include "core/services/workers/plugin_worker.h"
#include "packages/mertech_weight_sdk/mertech_exceptions.h"
#include "packages/mertech_weight_sdk/mertech_scale_reader.h"
#include "packages/weight_sdk/scale_exceptions.h"
#include "packages/weight_sdk/scale_reader.h"
#include "pty_scale.h"
#include "scale_frames.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;
using namespace marvo::mertech_weight_sdk;

namespace {

const QByteArray pos2mRequest = buildPos2MStatusRequest();

// A POS2-M scale: silent on ENQ, a status frame for each request; every other answer carries a
// broken frame (short length, then a wrong LRC) in front of the good one.
PtyScale::Script pos2mScale(quint32 grams) {
    // The counter sits behind a shared pointer because std::function copies the lambda; all copies
    // then advance the same count.
    auto count = std::make_shared<int>(0);
    return [grams, count](const QByteArray& received) -> QByteArray {
        if (!received.contains(pos2mRequest)) return {};
        QByteArray good = pos2m(0, 0x0001, grams);
        // The first answer is clean, the second carries the broken frames, the third is clean
        // again, and so on.
        if ((*count)++ % 2 == 0) return good;
        QByteArray bad = good;
        // XOR with a non-zero value always changes the byte, so this copy can never pass the LRC
        // check.
        bad[bad.size() - 1] = static_cast<char>(bad.back() ^ 0x55);
        // One answer makes the reader recover twice: first from a length byte of 3, where a status
        // frame has at least 8, then from a complete frame with a wrong checksum. The good frame
        // behind them still has to be used.
        return hex("02 03 00") + bad + good;
    };
}

// A CAS-M scale in active mode: ACK to ENQ, one frame to DC1.
PtyScale::Script casMActiveScale(const char* weight6) {
    return [weight6](const QByteArray& received) -> QByteArray {
        // DC1 is tested before ENQ, so if both arrive in one chunk the weight frame is sent and
        // not a bare ACK. The BCC here starts at STX and leaves SOH out, unlike the default of
        // casM. Exactly six weight characters are copied, hence the leading space in " 2.500".
        if (received.endsWith(char(0x11))) return casM('S', ' ', weight6, "kg", CasMBccCoverage::stxToUnit);
        if (received.contains(char(0x05))) return QByteArray(1, char(0x06));
        return {};
    };
}

PtyScale::Script weightSdkScale(const char* weight6) {
    return [weight6](const QByteArray& received) -> QByteArray {
        // Only the last byte is looked at, so two polls that arrive together as "PP" get one
        // frame.
        return received.endsWith('P') ? weightSdk(weight6) : QByteArray();
    };
}

// Keeps the remembered port in a public field, so that a test can set it before detection or check
// it afterwards. Readers take it by plain pointer, so it is declared before them.
class MemoryPorts final : public ScalePortMemory {
public:
    std::optional<QString> last;
    std::optional<QString> lastPort() const override { return last; }
    void remember(const QString& port) override { last = port; }
};

// Turns the outcome into text that can be compared. A call that does not throw gives "<no
// failure>", so a missing exception shows up as a readable mismatch. Exceptions not derived from
// std::exception pass through.
template <typename F>
QString failureOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
}

}  // namespace

TEST(PtyMertechReader, detectionTriesEveryProtocolPortByPort) {
    PtyScale silent;
    PtyScale active(casMActiveScale(" 2.500"));
    TestPorts ports;
    // The silent port comes first, so its log shows the whole sequence of probes before detection
    // moves on to the next port.
    ports.set({silent.path(), active.path()});
    MemoryPorts memory;
    MertechScaleReader reader(mertechWorkerFactory(ports.library()), {}, &memory);

    runSync(reader.start());
    ASSERT_TRUE(reader.connection());
    // This scale also sends ACK to the ENQ of the POS2-M probe. Detection must not settle for that
    // and has to go on until the CAS-M active exchange gives a frame.
    EXPECT_EQ(*reader.connection(), (MertechScaleConnection{active.path(), MertechProtocol::casM}));
    // POS2-M: ENQ and the status request; CAS-M passive writes nothing; CAS-M active: ENQ.
    EXPECT_EQ(silent.received(), QByteArray(1, char(0x05)) + pos2mRequest + QByteArray(1, char(0x05)));
    EXPECT_EQ(memory.last, active.path());
    EXPECT_DOUBLE_EQ(runSync(reader.readStableWeight()), 2.5);
    runSync(reader.close());
}

TEST(PtyMertechReader, eachProtocolGivesAStableWeight) {
    // A case has either a script, for a scale that answers requests, or a stream, for one that
    // sends unasked. An empty script keeps the pty silent towards whatever is written to it.
    struct Case {
        const char* name;
        PtyScale::Script script;
        std::function<QByteArray()> stream;
        MertechProtocol protocol;
        double weight;
    };
    // The noise precedes frames 0, 3, 6 and so on, so the very first thing the reader may see is
    // garbage.
    auto noisy = std::make_shared<int>(0);
    const Case cases[] = {
        {"POS2-M with broken frames", pos2mScale(1250), {}, MertechProtocol::pos2m, 1.25},
        {"CAS-M passive with noise",
         {},
         [noisy] { return ((*noisy)++ % 3 == 0 ? hex("ff 00 01 7f") : QByteArray()) + casM('S', '-', " 0.125", "kg"); },
         MertechProtocol::casMPassive,
         -0.125},
        {"CAS-M active", casMActiveScale(" 0.750"), {}, MertechProtocol::casM, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyScale scale(c.script);
        // The pty thread is already running here. The stream is set before the reader starts, so
        // detection finds a scale that is already sending.
        if (c.stream) scale.streamEvery(100, c.stream);
        TestPorts ports;
        ports.set({scale.path()});
        MertechScaleReader reader(mertechWorkerFactory(ports.library()));
        runSync(reader.start());
        ASSERT_TRUE(reader.connection());
        EXPECT_EQ(reader.connection()->protocol, c.protocol);
        EXPECT_DOUBLE_EQ(runSync(reader.readStableWeight()), c.weight);
        runSync(reader.close());
    }
}

TEST(PtyMertechReader, thePortThatAnsweredLastIsTriedFirst) {
    PtyScale other;  // another device on the first port: it must not be written to
    PtyScale scale(pos2mScale(500));
    TestPorts ports;
    // The scale is listed second on purpose: going by list order alone, detection would write to
    // the other device first.
    ports.set({other.path(), scale.path()});
    MemoryPorts memory;
    memory.last = scale.path();
    MertechScaleReader reader(mertechWorkerFactory(ports.library()), {}, &memory);
    runSync(reader.start());
    EXPECT_EQ(reader.connection()->portName, scale.path());
    EXPECT_TRUE(other.received().isEmpty()) << other.received().toHex(' ').toStdString();
    runSync(reader.close());
}

TEST(PtyMertechReader, aPortHeldByAnotherProgramIsSkippedUntouched) {
    PtyScale held;
    PtyScale scale(pos2mScale(500));
    QSerialPort holder;  // another program has the port open (Qt's lock and exclusive mode)
    holder.setPortName(held.path());
    // This has to be an assertion: without the holder the port would just be a silent one, and
    // detection would write its probes to it.
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    TestPorts ports;
    ports.set({held.path(), scale.path()});
    MertechScaleReader reader(mertechWorkerFactory(ports.library()));
    runSync(reader.start());
    EXPECT_EQ(reader.connection()->portName, scale.path());
    EXPECT_TRUE(held.received().isEmpty());
    runSync(reader.close());
}

TEST(PtyMertechReader, aSilentScaleFailsDetectionAsDisconnected) {
    PtyScale silent;
    TestPorts ports;
    ports.set({silent.path()});
    MertechScaleReader reader(mertechWorkerFactory(ports.library()));
    // Only the start of the message is compared, because detail follows the last colon. A listed
    // port that stays silent and an empty port list give the same exception type but different
    // messages.
    const QString failure = failureOf([&] { runSync(reader.start()); });
    EXPECT_TRUE(failure.startsWith("MertechScaleDisconnectedException: no compatible Mertech scale detected: ")) << failure.toStdString();
    EXPECT_FALSE(reader.isStarted());
    TestPorts none;
    MertechScaleReader empty(mertechWorkerFactory(none.library()));
    EXPECT_EQ(failureOf([&] { runSync(empty.start()); }),
              "MertechScaleDisconnectedException: no Mertech scale port detected");
}

TEST(PtyWeightSdkReader, pollsTheScaleAndReadsAStableWeight) {
    PtyScale scale(weightSdkScale("  1.25"));
    TestPorts ports;
    ports.set({scale.path()});
    MemoryPorts memory;
    weight_sdk::ScaleReader reader(weight_sdk::scaleReaderWorkerFactory(ports.library()), &memory);
    runSync(reader.start());
    EXPECT_EQ(memory.last, scale.path());
    EXPECT_DOUBLE_EQ(runSync(reader.readStableWeight()), 1.25);
    // At least two polls were sent, and nothing was written to the port before or between them.
    EXPECT_TRUE(scale.received().startsWith("PP"));
    runSync(reader.close());

    TestPorts none;
    weight_sdk::ScaleReader nothing(weight_sdk::scaleReaderWorkerFactory(none.library()));
    // With no ports this family fails with a parse exception, whereas the Mertech reader reports a
    // disconnected scale.
    EXPECT_EQ(failureOf([&] { runSync(nothing.start()); }), "ScaleParseException(12316): no serial ports detected");
    // Closing must also complete after a start that failed.
    runSync(nothing.close());
}

TEST(PtyScaleService, anUnpluggedScaleIsDisconnectedWithinASecondAndTheNewPortIsFound) {
    auto first = std::make_unique<PtyScale>(pos2mScale(1000));
    TestPorts ports;
    ports.set({first->path()});
    MemoryPorts memory;
    // Both families share one port list and one port memory, and the Mertech driver comes first,
    // so it is the one to claim the pty.
    std::vector<std::shared_ptr<ScaleDeviceDriver>> drivers{
        std::make_shared<MertechScaleDriver>(
            std::make_unique<MertechScaleReader>(mertechWorkerFactory(ports.library()), MertechReaderSettings{}, &memory)),
        std::make_shared<WeightSdkScaleDriver>(
            std::make_unique<weight_sdk::ScaleReader>(weight_sdk::scaleReaderWorkerFactory(ports.library()), &memory))};
    AutoDetectScaleWeightRepository service(drivers);
    // The id is the bare family name until a connection exists; then the protocol and the port are
    // added to it.
    EXPECT_EQ(drivers[0]->id(), "mertech") << "no connection yet";
    EXPECT_DOUBLE_EQ(runSync(service.readStableWeight()), 1.0);
    EXPECT_EQ(service.activeDriver()->id(), "mertech/pos2m@" + first->path());

    // Alone, the reader gives up within about a second of the cable going.
    first->unplug();
    QElapsedTimer elapsed;
    elapsed.start();
    // The driver is read directly, because the service would answer the disconnection by detecting
    // again and the driver's own failure and timing would not be seen.
    auto* mertech = static_cast<MertechScaleDriver*>(drivers[0].get());
    const QString failure = failureOf([&] { (void)runSync(mertech->readStableWeight()); });
    EXPECT_EQ(failure, "ScaleWeightReadException(disconnected): scale disconnected");
    EXPECT_LT(elapsed.elapsed(), 2000) << "the last sample is at most one poll old; 1 s more and the read gives up";

    // The adapter comes back under another name: one re-detect over all ports finds it.
    PtyScale second(pos2mScale(2000));
    ports.set({second.path()});
    // The memory still names the port that is gone, so detection has to get past it. The service's
    // read fails as disconnected, it selects again, and the 2000 g of the new scale come back as
    // 2.0.
    EXPECT_DOUBLE_EQ(runSync(service.readStableWeight()), 2.0);
    EXPECT_EQ(service.activeDriver()->id(), "mertech/pos2m@" + second.path());
    runSync(service.close());
}

TEST(PtyMertechWorker, anUnknownCommandFailsAloneAndAStartedCoreKeepsItsConnection) {
    PtyScale scale(pos2mScale(750));
    TestPorts ports;
    ports.set({scale.path()});
    auto worker = mertechWorkerFactory(ports.library())();
    // A bad command comes back as an error entry in the reply, not as an exception, and the worker
    // must still accept the start that follows.
    const QVariantMap unknown = runSync(worker->request("weigh", {}));
    EXPECT_EQ(unknown.value("error").toMap().value("message").toString(), "Unknown Mertech worker command: weigh");
    const QVariantMap started = runSync(worker->request("start", {}));
    EXPECT_EQ(started.value("result").toMap().value("protocol").toString(), "pos2m");
    // Drops the bytes of the first detection, so that the ENQ check below covers only what is
    // written from here on.
    scale.clearReceived();
    // Started again while polling: the same connection, no detection (no ENQ written).
    const QVariantMap again = runSync(worker->request("start", {}));
    EXPECT_EQ(again.value("result").toMap().value("portName").toString(), scale.path());
    EXPECT_FALSE(scale.received().contains(char(0x05)));
    EXPECT_DOUBLE_EQ(runSync(worker->request("readStableWeight", {})).value("result").toDouble(), 0.75);
    (void)runSync(worker->request("close", {}));
    runSync(worker->dispose());
}
