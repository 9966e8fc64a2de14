// Uploads to a label scale played by a UDP socket on 127.0.0.1, with waits in virtual time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/async/detached.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/scales/data/scales_local_source.h"
#include "features/scales/data/shtrih_scales_repository_impl.h"
#include "features/scales/presentation/scales_upload_bloc.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"
#include "support/virtual_time.h"
#include "udp_scale.h"

namespace label_scale_upload_test {

using namespace marvo;
using namespace marvo::test;
using shtrih_api::ShtrihProduct;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Lets real datagrams arrive, then moves virtual time to the next timer, until `done`. A datagram
// on loopback is in the peer's socket when it is written, so a few passes of the event loop deliver
// an answer however long the machine keeps this process waiting; the wall-clock pause alone let a
// loaded machine's answer arrive after its timeout had been fired.
void drive(VirtualTime& time, const std::function<bool()>& done) {
    // The cap of 5000 steps ends the loop when `done` never comes true, so a stuck upload fails
    // the caller's checks instead of hanging the run.
    for (int step = 0; step < 5000 && !done(); ++step) {
        QElapsedTimer settle;
        settle.start();
        // The passes go on until both minimums are met, eight passes and 6 ms of real time.
        for (int pass = 0; pass < 8 || settle.elapsed() < 6; ++pass)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        // Checked again before time moves. Otherwise an upload that finished during these passes
        // would still have the clock pushed to a later timer, and the elapsed times the tests
        // check would come out too large.
        if (done()) break;
        // With no timer waiting, only a real event can bring progress, so this waits up to 20 ms
        // for one.
        if (!time.advanceToNext()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

std::vector<ShtrihProduct> products(int count) {
    std::vector<ShtrihProduct> list;
    // The fields follow from the number, so a product can be recognised by its values: number 73
    // has PLU 73, code 1073 and price 7300.
    for (int i = 1; i <= count; ++i) list.push_back({i, 1000 + i, QStringLiteral("Товар %1").arg(i), 100 * i});
    return list;
}

// A repository and a played scale on one virtual clock. Member order matters: local is built on
// store, and repo on local and time, so those must be constructed before repo and destroyed after
// it.
struct Fixture {
    TempFolders folders;
    VirtualTime time;
    InMemorySecureStore store;
    ScalesLocalSource local{store};
    std::shared_ptr<ShtrihScalesRepositoryImpl> repo = std::make_shared<ShtrihScalesRepositoryImpl>(local, &time);
    UdpScale scale;
    std::vector<qint64> packetTimes;

    Fixture() {
        Log::init();
        // Notes the virtual time at which each packet is about to be answered. A test that sets
        // its own hook replaces this one and leaves packetTimes empty.
        scale.beforeAnswer = [this](int) { packetTimes.push_back(time.elapsedMs()); };
    }

    // What one upload left behind. A failure without a phase means an exception other than
    // ShtrihScalesUploadException.
    struct Outcome {
        std::vector<QString> events;
        std::optional<QString> failure;
        std::optional<ShtrihScalesUploadPhase> phase;
        bool done = false;
    };
    // Starts the upload detached and turns the event loop until it ends. An empty port stands for
    // the played scale's own port.
    std::shared_ptr<Outcome> upload(std::vector<ShtrihProduct> list, QString port = {},
                                    QString host = QStringLiteral("127.0.0.1")) {
        auto outcome = std::make_shared<Outcome>();
        if (port.isEmpty()) port = QString::number(scale.port());
        startDetached(run(repo, std::move(host), std::move(port), std::move(list), outcome), "upload");
        drive(time, [outcome] { return outcome->done; });
        return outcome;
    }
    // Static, with parameters taken by value, so the coroutine's frame owns the repository, the
    // list and the outcome across its suspensions. References to the arguments of upload would
    // dangle if drive gave up first.
    static QCoro::Task<> run(std::shared_ptr<ShtrihScalesRepositoryImpl> repo, QString host, QString port,
                             std::vector<ShtrihProduct> list, std::shared_ptr<Outcome> outcome) {
        try {
            auto sent = repo->uploadProducts(host, port, std::move(list),
                                             [outcome](const ShtrihScalesUploadProgress& p) {
                                                 outcome->events.push_back(toString(p));
                                                 return true;
                                             });
            co_await sent;
        } catch (const ShtrihScalesUploadException& e) {
            outcome->failure = e.message();
            outcome->phase = e.phase();
        } catch (const std::exception& e) {
            outcome->failure = QString::fromUtf8(e.what());
        }
        outcome->done = true;
    }
};

}  // namespace

TEST(LabelScaleUpload, packetsCarryThePasswordAndEachFieldAtItsOffset) {
    // A PIN is brought to four characters for the wire: 12 is filled up with zeros on the right to
    // 1200, and 123456 is cut to 1234.
    for (auto [pin, sent] : {std::pair{"12", "1200"}, std::pair{"123456", "1234"}, std::pair{"", "8652"}}) {
        SCOPED_TRACE(pin);
        Fixture f;
        runSync(f.local.savePin(QString::fromLatin1(pin)));
        const auto outcome = f.upload({{5, 1234567, QStringLiteral("Ёлка"), 15000}, {6, 1, QStringLiteral("Ғўза"), 1}});
        ASSERT_FALSE(outcome->failure) << outcome->failure->toStdString();
        ASSERT_EQ(f.scale.packets.size(), 3u);
        // Length 5 counts the command byte 0x18 and the four PIN digits; no check byte follows.
        // This packet clears the scale, and each product then has a packet of its own.
        EXPECT_EQ(f.scale.packets[0], hex("02 05 18") + sent);
        const QByteArray& plu = f.scale.packets[1];
        ASSERT_EQ(plu.size(), 86);
        // 0x54 is 84, the bytes that follow the length byte in a packet of 86.
        EXPECT_EQ(plu.left(7), hex("02 54 50") + sent);
        EXPECT_EQ(plu.mid(7, 2), hex("05 00"));
        // Numbers go low byte first: 1234567 is 0x0012d687, and the price 15000 at offset 69 is
        // 0x00003a98.
        EXPECT_EQ(plu.mid(9, 4), hex("87 d6 12 00"));
        // Names travel in Windows-1251, one byte per letter.
        EXPECT_EQ(plu.mid(13, 4), hex("a8 eb ea e0"));
        EXPECT_EQ(plu.mid(69, 4), hex("98 3a 00 00"));
        EXPECT_EQ(f.scale.packets[2].mid(13, 5), hex("c3 f3 e7 e0 00")) << "Ғўза goes as Гуза";
    }
}

TEST(LabelScaleUpload, answersDecideEachPacket) {
    struct Case {
        const char* name;
        std::optional<QByteArray> clearAnswer;
        QString failure;  // empty: the upload finishes
        int packets;
        qint64 failedAtMs;
    };
    // A packet count of 1 means that no product follows a clearing that failed. Error 5 and a NAK
    // are final at once, and silence is final after a single wait of 1000 ms.
    const Case cases[] = {
        {"ok", hex("02 03 18 00"), {}, 2, 0},
        {"device error 5", hex("02 03 18 05"), "device returned error code 5 (raw=02031805)", 1, 0},
        {"NAK", hex("15"), "unexpected response cmd=0x15 (raw=15)", 1, 0},
        {"silence", std::nullopt, "timeout waiting for Shtrih response", 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.scale.setScript([&c](const QByteArray& packet, int index) -> std::optional<QByteArray> {
            if (index == 0) return c.clearAnswer;
            // The usual good answer repeats the packet's command byte and ends in error code 0.
            return hex("0203") + packet.mid(2, 1) + QByteArray(1, '\0');
        });
        const auto outcome = f.upload(products(1));
        EXPECT_EQ(f.scale.packets.size(), static_cast<size_t>(c.packets));
        if (c.failure.isEmpty()) {
            EXPECT_FALSE(outcome->failure);
            continue;
        }
        ASSERT_TRUE(outcome->failure);
        EXPECT_TRUE(outcome->failure->contains(c.failure)) << outcome->failure->toStdString();
        // A failed clearing belongs to the connect phase, and the started event is held back until
        // the clearing has been accepted.
        EXPECT_EQ(outcome->phase, ShtrihScalesUploadPhase::connect);
        EXPECT_TRUE(outcome->events.empty());
        EXPECT_GE(f.time.elapsedMs(), c.failedAtMs);
        // The margin is virtual time and far shorter than the first retry pause of 1000 ms, so an
        // unexpected retry would break it.
        EXPECT_LT(f.time.elapsedMs(), c.failedAtMs + 100);
    }
}

TEST(LabelScaleUpload, aBusyScaleIsAskedAgainAfter1_1_2_3_5Seconds) {
    Fixture f;
    // Code 0x7b, which is 123, makes the client try again, while error 5 in the test above fails
    // at once.
    f.scale.setScript([](const QByteArray&, int) -> std::optional<QByteArray> { return hex("02 03 18 7b"); });
    const auto outcome = f.upload(products(3));
    // Six attempts, with pauses of 1000, 1000, 2000, 3000 and 5000 ms between them. After the
    // sixth the error of the last answer is reported.
    EXPECT_EQ(f.packetTimes, (std::vector<qint64>{0, 1000, 2000, 4000, 7000, 12000}));
    ASSERT_TRUE(outcome->failure);
    EXPECT_EQ(*outcome->failure, "device returned error code 123 (raw=0203187b)");

    // A busy answer that clears up: the next attempt goes through.
    Fixture g;
    g.scale.setScript([](const QByteArray& packet, int index) -> std::optional<QByteArray> {
        return index == 0 ? hex("02 03 18 7b") : hex("0203") + packet.mid(2, 1) + QByteArray(1, '\0');
    });
    const auto recovered = g.upload(products(1));
    EXPECT_FALSE(recovered->failure);
    EXPECT_EQ(g.packetTimes[1], 1000);
}

TEST(LabelScaleUpload, onlyTheScalesAddressMayAnswer) {
    Fixture f;
    QUdpSocket impostor;
    ASSERT_TRUE(impostor.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    // Error 5 would end the upload if it were taken, so a finished upload proves that the sender
    // was compared.
    f.scale.beforeAnswer = [&](int index) {
        // Another host answers first with an error; the client must wait for the scale itself.
        if (index == 0) impostor.writeDatagram(hex("02 03 18 05"), f.scale.lastSender, f.scale.lastSenderPort);
        // Gives the client a chance to read the impostor's datagram before the scale writes its
        // own answer.
        QCoreApplication::processEvents();
    };
    const auto outcome = f.upload(products(1));
    EXPECT_FALSE(outcome->failure) << outcome->failure.value_or("").toStdString();
}

TEST(LabelScaleUpload, productsGoInChunksOf50) {
    Fixture f;
    const auto outcome = f.upload(products(120));
    ASSERT_FALSE(outcome->failure);
    EXPECT_EQ(f.scale.packets.size(), 121u);
    EXPECT_EQ(outcome->events, (std::vector<QString>{
                                   "ShtrihScalesUploadProgress.started(total: 120)",
                                   "ShtrihScalesUploadProgress.progressed(uploaded: 50, total: 120)",
                                   "ShtrihScalesUploadProgress.progressed(uploaded: 100, total: 120)",
                                   "ShtrihScalesUploadProgress.progressed(uploaded: 120, total: 120)",
                                   "ShtrihScalesUploadProgress.finished(total: 120)",
                               }));
}

TEST(LabelScaleUpload, aFailedProductEndsTheUploadAfterItsChunk) {
    Fixture f;
    f.scale.setScript([](const QByteArray& packet, int index) -> std::optional<QByteArray> {
        // Packet 0 is the clearing, so index 73 is product number 73.
        return hex("0203") + packet.mid(2, 1) + QByteArray(1, index == 73 ? '\x05' : '\0');
    });
    const auto outcome = f.upload(products(120));
    EXPECT_EQ(f.scale.packets.size(), 101u) << "the chunk 51-100 goes to its end, 101 onward not";
    ASSERT_TRUE(outcome->failure);
    EXPECT_EQ(outcome->phase, ShtrihScalesUploadPhase::upload);
    EXPECT_EQ(*outcome->failure, "device returned error code 5 (raw=02035005)");
    // The chunk with the failure is not reported as progress, although 49 of its 50 products were
    // accepted.
    EXPECT_EQ(outcome->events.back(), "ShtrihScalesUploadProgress.progressed(uploaded: 50, total: 120)");
    bool logged = false;
    for (const LogEntry& e : Log::viewer().history()) {
        logged = logged || (e.message.contains("range=51-100 total=120 failures=#73 plu=73 scaleCode=1073 price=7300"));
        // No PIN was saved for this upload, so its packets carried the default one, the very text
        // searched for here.
        EXPECT_FALSE(e.message.contains("8652")) << "the PIN never reaches the log";
    }
    EXPECT_TRUE(logged);
}

// A value beyond its field would go out cut to its low bits (PLU 70000 as PLU 4464) or fail after
// the scale was cleared: the whole upload is refused before any packet, naming the product.
TEST(LabelScaleUpload, aValueBeyondItsFieldRefusesTheUploadBeforeAnyPacket) {
    struct Case {
        const char* name;
        ShtrihProduct bad;
        const char* expected;
    };
    // The upper limits come from the field widths: two bytes hold up to 65535, four bytes up to
    // 4294967295. PLU 0 would fit its field and is refused all the same.
    const Case cases[] = {
        {"PLU above 65535", {70000, 2, "Олма", 1}, "Product \"Олма\" (#3): PLU 70000 is outside 1-65535"},
        {"PLU 0", {0, 2, "Нок", 1}, "Product \"Нок\" (#3): PLU 0 is outside 1-65535"},
        {"price beyond 32 bits", {7, 2, "Гуруч", 4294967296LL}, "Product \"Гуруч\" (#3): price 4294967296 is outside 0-4294967295"},
        {"negative price", {7, 2, "Шакар", -3}, "Product \"Шакар\" (#3): price -3 is outside 0-4294967295"},
        {"code beyond 32 bits", {7, 5000000000LL, "Туз", 1}, "Product \"Туз\" (#3): product code 5000000000 is outside 0-4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The bad product stands third, behind two good ones, so #3 counts from one, and the check
        // must cover the whole list before the first packet goes out.
        const auto outcome = f.upload({{1, 1, "a", 1}, {2, 2, "b", 1}, c.bad, {3, 3, "c", 1}});
        EXPECT_TRUE(f.scale.packets.empty()) << "not even the clearing reaches the scale";
        ASSERT_TRUE(outcome->failure);
        EXPECT_EQ(outcome->phase, ShtrihScalesUploadPhase::check);
        EXPECT_EQ(*outcome->failure, QString::fromUtf8(c.expected));
        EXPECT_TRUE(outcome->events.empty());
    }
    // Every refused product is in the error line; the message names the first.
    Fixture f;
    const auto outcome = f.upload({{70000, 1, "x", 1}, {1, 1, "ok", 1}, {8, 1, "y", -1}});
    EXPECT_TRUE(f.scale.packets.empty());
    ASSERT_TRUE(outcome->failure);
    EXPECT_EQ(*outcome->failure, "Product \"x\" (#1): PLU 70000 is outside 1-65535 (and 1 more)");
    bool logged = false;
    for (const LogEntry& e : Log::viewer().history()) {
        logged = logged || (e.message.contains("Shtrih scales upload refused") && e.message.contains("#1 plu=70000") &&
                            e.message.contains("#3 plu=8 scaleCode=1 price=-1"));
    }
    EXPECT_TRUE(logged);
}

TEST(LabelScaleUpload, aBadPortFailsBeforeAnyPacket) {
    Fixture f;
    const auto outcome = f.upload(products(1), "12a");
    ASSERT_TRUE(outcome->failure);
    // The port is refused with another exception type than the upload's own, so no phase is set.
    EXPECT_FALSE(outcome->phase);
    EXPECT_TRUE(f.scale.packets.empty());
}

TEST(LabelScaleUpload, broadcastAndMulticastAddressesGetNoPacket) {
    // One clear-database packet with the factory PIN there would empty every scale of the network.
    for (const char* host : {"255.255.255.255", "224.0.0.1", "0.0.0.0", "scale.local"}) {
        SCOPED_TRACE(host);
        Fixture f;
        // The empty port picks the scale's real one, so a wrong port can't be the reason that no
        // packet arrives.
        const auto outcome = f.upload(products(1), {}, QString::fromLatin1(host));
        ASSERT_TRUE(outcome->failure);
        EXPECT_EQ(outcome->phase, ShtrihScalesUploadPhase::connect);
        EXPECT_TRUE(f.scale.packets.empty());
    }
}

TEST(LabelScaleSnapshot, hashesAreStableAndOrderFree) {
    // The exact values are pinned because fingerprints are stored: a change in the hashing would
    // make those already kept match no list.
    EXPECT_EQ(ShtrihScalesSnapshot::hashOf({}), "-3750763034362895579");
    EXPECT_EQ(ShtrihScalesSnapshot::fnv1a64("abc"), "-1983763625871892739");
    const std::vector<ScalableProductEntity> a{{1, 10, "Мёд", 15000}, {0, 0, "x", 1}, {0, 0, "y", 2}, {2, 20, "b", 12.5}};
    // x and y share PLU 0 and swap places here, so ordering by PLU alone would not be enough for
    // equal hashes.
    const std::vector<ScalableProductEntity> b{a[3], a[2], a[0], a[1]};
    EXPECT_EQ(ShtrihScalesSnapshot::hashOf(a), ShtrihScalesSnapshot::hashOf(b));
    auto c = a;
    // The hundredth would be lost in the scale's whole-number price, 15000.01 becoming 15000, yet
    // the fingerprint must change, as it is taken from the price as loaded.
    c[0].retailPrice += 0.01;
    EXPECT_NE(ShtrihScalesSnapshot::hashOf(a), ShtrihScalesSnapshot::hashOf(c));
    EXPECT_NE(ShtrihScalesSnapshot::hashOf(a), ShtrihScalesSnapshot::incomplete);
}

TEST(LabelScaleSnapshot, pluRecordsKeepProductsWithAPluAndRoundPrices) {
    // PLUs of zero or below are dropped, and halves round away from zero, 12.5 to 13 and -2.5 to
    // -3. The negative price stays in the list here; the repository's range check refuses it
    // before an upload.
    const auto records = PluProductListMapper::toPluProducts(
        {{0, 1, "none", 1}, {-3, 1, "negative", 1}, {7, 70, "half", 12.5}, {8, 80, "minus half", -2.5}});
    EXPECT_EQ(records, (std::vector<ShtrihProduct>{{7, 70, "half", 13}, {8, 80, "minus half", -3}}));
}

TEST(LabelScaleStore, nothingStoredReadsTheDefaults) {
    InMemorySecureStore store;
    ScalesLocalSource local(store);
    ShtrihScalesRepositoryImpl repo(local);
    EXPECT_EQ(runSync(repo.getHost()), "192.168");
    EXPECT_EQ(runSync(repo.getPort()), "1111");
    EXPECT_EQ(runSync(repo.getPin()), "8652");
    EXPECT_EQ(runSync(repo.getCount()), std::nullopt);
    // Text that is not wholly a number reads as no count, not as 12.
    runSync(store.write("scales_count", "12x"));
    EXPECT_EQ(runSync(repo.getCount()), std::nullopt);
    runSync(repo.saveCount(7));
    EXPECT_EQ(runSync(repo.getCount()), 7);
}

namespace {

// Puts the upload bloc on top of the fixture. The bloc's loader holds its own copy of the list, so
// changing loaded afterwards does not reach it.
struct Session : Fixture {
    // One of the three has PLU 0, which keeps the number sent, 2, apart from the number counted,
    // 3.
    std::vector<ScalableProductEntity> loaded{{1, 11, "a", 10}, {0, 0, "no plu", 5}, {2, 22, "b", 20}};
    std::shared_ptr<ScalesUploadBloc> bloc;
    std::vector<ScalesUploadState> states;
    Subscription subscription;
    std::vector<std::optional<QString>> snapshotsAtPackets;

    Session() {
        bloc = std::make_shared<ScalesUploadBloc>(
            [list = loaded]() -> QCoro::Task<std::vector<ScalableProductEntity>> { co_return list; }, repo);
        // Listens to the first bloc only; a test that puts another one in its place must read
        // state() instead of states.
        subscription = bloc->stream().listen([this](const ScalesUploadState& s) { states.push_back(s); });
        scale.beforeAnswer = [this](int) { snapshotsAtPackets.push_back(store.entries().value("scales_snapshot")); };
    }
    void start() {
        // The spaces around the address and the PIN are deliberate input: the stored values must
        // come out trimmed.
        bloc->add(ScalesUploadStartedEvent{" 127.0.0.1 ", QString::number(scale.port()), " 12 "});
        drive(time, [this] {
            const auto kind = bloc->state().kind;
            return kind == ScalesUploadState::Kind::success || kind == ScalesUploadState::Kind::error;
        });
    }
};

}  // namespace

TEST(LabelScaleSession, aFinishedUploadStoresTheWholeListsFingerprint) {
    Session s;
    // With an old fingerprint in place, the last check shows that it is overwritten before the
    // clearing packet, not just when the upload ends.
    runSync(s.store.write("scales_snapshot", "older"));
    s.start();
    ASSERT_EQ(s.bloc->state(), ScalesUploadState::success(2));
    EXPECT_EQ(s.states.front(), ScalesUploadState::connecting());
    EXPECT_EQ(s.states[1], ScalesUploadState::inProgress(0, 2));
    EXPECT_EQ(s.store.entries().value("shtrih_address"), "127.0.0.1");
    // The PIN is stored at its own length; the filling up to 1200 belongs to the packet alone.
    EXPECT_EQ(s.store.entries().value("shtrih_pin"), "12");
    EXPECT_EQ(s.store.entries().value("scales_snapshot"), ShtrihScalesSnapshot::hashOf(s.loaded));
    EXPECT_EQ(s.store.entries().value("scales_count"), "3") << "the count is of the loaded list, PLU 0 included";
    // While the scale was being emptied and refilled, no list matched the stored fingerprint.
    ASSERT_FALSE(s.snapshotsAtPackets.empty());
    for (const auto& snapshot : s.snapshotsAtPackets) EXPECT_EQ(snapshot, ShtrihScalesSnapshot::incomplete);
}

TEST(LabelScaleSession, failuresPickTheErrorViewAndLeaveTheSnapshotIncomplete) {
    struct Case {
        const char* name;
        int failingPacket;
        ScalesErrorType type;
    };
    // Packet 0 is the clearing and fails in the connect phase; packet 2 is the second product and
    // fails in the upload phase. That difference decides which error is shown.
    for (const Case& c : {Case{"clear refused", 0, ScalesErrorType::connectionRefused},
                          Case{"product failed", 2, ScalesErrorType::connectionLost}}) {
        SCOPED_TRACE(c.name);
        Session s;
        runSync(s.store.write("scales_snapshot", "older"));
        s.scale.setScript([&c](const QByteArray& packet, int index) -> std::optional<QByteArray> {
            return hex("0203") + packet.mid(2, 1) + QByteArray(1, index == c.failingPacket ? '\x05' : '\0');
        });
        s.start();
        EXPECT_EQ(s.bloc->state().kind, ScalesUploadState::Kind::error);
        EXPECT_EQ(s.bloc->state().errorType, c.type);
        EXPECT_EQ(s.store.entries().value("scales_snapshot"), ShtrihScalesSnapshot::incomplete);
        EXPECT_FALSE(s.store.entries().contains("scales_count"));
    }
}

TEST(LabelScaleSession, aProductThatDoesNotFitShowsItsOwnErrorAndSendsNothing) {
    Session s;
    s.bloc = std::make_shared<ScalesUploadBloc>(
        []() -> QCoro::Task<std::vector<ScalableProductEntity>> {
            // 65536 is the first value past a two-byte field; its low 16 bits alone would be PLU
            // 0.
            co_return std::vector<ScalableProductEntity>{{1, 11, "a", 10}, {65536, 22, "Қовун", 20}};
        },
        s.repo);
    s.start();
    EXPECT_EQ(s.bloc->state(), ScalesUploadState::error(ScalesErrorType::invalidProducts,
                                                        QStringLiteral("Product \"Қовун\" (#2): PLU 65536 is outside 1-65535")));
    EXPECT_TRUE(s.scale.packets.empty());
}

TEST(LabelScaleSession, aFailingLoaderIsALostConnection) {
    Fixture f;
    ScalesUploadBloc bloc([]() -> QCoro::Task<std::vector<ScalableProductEntity>> {
        throw std::runtime_error("catalogue unreadable");
        // Not reached, but it makes the lambda a coroutine. Without it the exception would leave
        // at the call instead of when the task is awaited.
        co_return {};
    }, f.repo);
    bloc.add(ScalesUploadStartedEvent{"127.0.0.1", QString::number(f.scale.port()), ""});
    drive(f.time, [&] { return bloc.state().kind == ScalesUploadState::Kind::error; });
    EXPECT_EQ(bloc.state(), ScalesUploadState::error(ScalesErrorType::connectionLost, std::nullopt));
    EXPECT_TRUE(f.scale.packets.empty());
}

TEST(LabelScaleSession, closingMidUploadStopsAtTheNextEventAndStoresNoFingerprint) {
    Session s;
    s.loaded.clear();
    std::vector<ScalableProductEntity> many;
    // 120 products make three chunks, so stopping after the first can be told from finishing.
    for (int i = 1; i <= 120; ++i) many.push_back({i, i, "p", 1});
    s.bloc = std::make_shared<ScalesUploadBloc>(
        [many]() -> QCoro::Task<std::vector<ScalableProductEntity>> { co_return many; }, s.repo);
    s.scale.beforeAnswer = [&s](int index) {
        if (index == 10) s.bloc->close();  // the dialog went during the first chunk
    };
    s.bloc->add(ScalesUploadStartedEvent{"127.0.0.1", QString::number(s.scale.port()), ""});
    // The 51st packet alone is not the end, as its answer is still awaited. Going on until no
    // timer is left gives a second chunk the chance to show up if the close were ignored.
    drive(s.time, [&s] { return s.scale.packets.size() >= 51 && !s.time.nextDueIn(); });
    EXPECT_EQ(s.scale.packets.size(), 51u) << "the chunk in progress is completed, no more";
    EXPECT_EQ(s.store.entries().value("scales_snapshot"), ShtrihScalesSnapshot::incomplete);
}

}  // namespace label_scale_upload_test
