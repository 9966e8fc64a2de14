// The shop's clock on a computer set to another zone than the shop's: now, a stored moment and a
// stored time text all read the shop's wall clock; without a stored zone, the computer's.

#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/shop_clock.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "../database/database_test_support.h"
#include "support/fake_clock.h"

using namespace marvo;
using marvo::test::runSync;

namespace {

// The computer keeps New York time (UTC-5 in December); the stored zone is the shop's.
struct ShopClockRig {
    QByteArray zoneBefore = qgetenv("TZ");
    test::TempDatabase t;
    std::unique_ptr<KeyValueStore> store;
    InMemorySecureStore secure;
    std::shared_ptr<LocalStorage> storage;
    test::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(15, 0), QTimeZone::utc())};

    explicit ShopClockRig(const QString& shopZone) {
        qputenv("TZ", "America/New_York");
        auto& dao = t.db->dao<LocalStorageDao>();
        runSync(dao.initialize());
        store = std::make_unique<KeyValueStore>(dao);
        storage = runSync(LocalStorage::create(*store, secure));
        runSync(storage->setTimeZone(shopZone));
    }
    ~ShopClockRig() {
        if (zoneBefore.isEmpty()) qunsetenv("TZ");
        else qputenv("TZ", zoneBefore);
    }
};

QString wall(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

}  // namespace

TEST(ShopClock, nowAStoredMomentAndAStoredTextReadTheShopsWallClock) {
    struct Case {
        const char* name;
        QString zone;
        const char* now;          // at 15:00 UTC
        const char* serverText;   // "2026-12-17T03:30:00Z" shown
    };
    const Case cases[] = {
        {"five hours ahead", QStringLiteral("+05:00"), "2026-12-17 20:00:00", "2026-12-17 08:30:00"},
        {"behind, with minutes", QStringLiteral("-03:30"), "2026-12-17 11:30:00", "2026-12-17 00:00:00"},
        {"the next day already", QStringLiteral("+12:00"), "2026-12-18 03:00:00", "2026-12-17 15:30:00"},
        {"no stored zone: the computer's own", QString(), "2026-12-17 10:00:00", "2026-12-16 22:30:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShopClockRig rig(c.zone);
        const ShopClock shop(rig.storage, &rig.clock);
        EXPECT_EQ(wall(shop.now()), QString::fromLatin1(c.now));
        EXPECT_EQ(wall(shopClockOf(rig.storage, &rig.clock)()), QString::fromLatin1(c.now));
        // A moment held in any time spec is the same moment.
        EXPECT_EQ(wall(shop.at(rig.clock.nowUtc())), QString::fromLatin1(c.now));
        EXPECT_EQ(wall(shop.at(rig.clock.nowUtc().toLocalTime())), QString::fromLatin1(c.now));
        // A server's UTC text is a moment; a bare text was written on the shop's clock already.
        EXPECT_EQ(shop.shown(QStringLiteral("2026-12-17T03:30:00Z"), QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  QString::fromLatin1(c.serverText));
        EXPECT_EQ(shop.shown(QStringLiteral("2026-12-17 20:00:00"), QStringLiteral("dd.MM.yyyy | HH:mm")),
                  QStringLiteral("17.12.2026 | 20:00"));
        EXPECT_EQ(shop.read(std::nullopt), std::nullopt);
        EXPECT_EQ(shop.read(QString()), std::nullopt);
    }
}

TEST(ShopClock, aSettingsStoreGoneReadsAsTheComputersZone) {
    ShopClockRig rig(QStringLiteral("+05:00"));
    const ShopClock shop(rig.storage, &rig.clock);
    EXPECT_EQ(wall(shop.now()), QStringLiteral("2026-12-17 20:00:00"));
    rig.storage.reset();
    EXPECT_EQ(wall(shop.now()), QStringLiteral("2026-12-17 10:00:00"));
    EXPECT_EQ(wall(ShopClock(std::weak_ptr<const LocalStorage>(), &rig.clock).now()), QStringLiteral("2026-12-17 10:00:00"));
}
