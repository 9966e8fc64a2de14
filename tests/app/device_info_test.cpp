/*
 * Checks that device facts are stored apart from what a logout clears, and that key presses are
 * sorted into digits, letters and erasers. The storage test passes in its own facts, so its
 * results do not depend on the machine, while a second test reads the real system and asks only
 * for what holds on any supported one. The key classifiers are called as plain functions of key
 * code and modifiers, without a window or events.
 */
#include <gtest/gtest.h>

#include "../database/database_test_support.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/local_source/local_storage.h"
#include "core/services/device_identity/device_info_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/keyboard/keybaord_listener_service.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "support/run_sync.h"

using namespace marvo;

namespace {

// Settings over a temporary database. The DAO is initialized before the store is built on it, and
// the members are declared so that the settings are destroyed before the stores and the database.
struct Settings {
    test::TempDatabase t;
    std::unique_ptr<KeyValueStore> store;
    InMemorySecureStore secure;
    std::shared_ptr<LocalStorage> settings;
    Settings() {
        LocalStorageDao& dao = t.db->dao<LocalStorageDao>();
        test::runSync(dao.initialize());
        store = std::make_unique<KeyValueStore>(dao);
        settings = test::runSync(LocalStorage::create(*store, secure));
    }
};

}  // namespace

TEST(DeviceInfoService, storesTheDeviceFactsWhereTheyOutliveALogout) {
    Settings s;
    test::runSync(s.settings->setCompanyId(QStringLiteral("company-1")));
    // The function returns the computer name, the device identifier and the system version, in
    // that order; the identifier is left null on purpose.
    auto info = test::runSync(DeviceInfoService::create(s.settings, QStringLiteral("2.4.1"), QStringLiteral("57"), [] {
        return DeviceFacts{QStringLiteral("till-3"), QString(), QStringLiteral("Debian GNU/Linux 12")};
    }));
    EXPECT_EQ(info->computerName(), QString("till-3"));
    EXPECT_EQ(info->osVersion(), QString("Debian GNU/Linux 12"));
    EXPECT_EQ(info->deviceId(), QString()) << "a system without a hardware identifier stores the empty text";
    EXPECT_EQ(s.settings->deviceID(), QString());
    EXPECT_EQ(info->version(), QString("2.4.1"));
    EXPECT_EQ(info->buildNumber(), QString("57"));

    // The company set at the start shows that the clearing took effect. Without it, the surviving
    // device facts would prove nothing.
    test::runSync(s.settings->clear());
    EXPECT_EQ(s.settings->companyId(), QString());
    EXPECT_EQ(info->computerName(), QString("till-3")) << "the device facts survive a logout";
    EXPECT_EQ(info->osVersion(), QString("Debian GNU/Linux 12"));
}

TEST(DeviceInfoService, theSystemsFactsAreRead) {
    const DeviceFacts facts = DeviceInfoService::systemFacts();
    EXPECT_FALSE(facts.computerName.isEmpty());
    EXPECT_FALSE(facts.osVersion.isEmpty());
    // The identifier may be empty on some systems, so it is only compared with what the direct
    // reader returns.
    EXPECT_EQ(facts.deviceId, DeviceInfoService::readDeviceID());
}

// A key belongs to one group at most, and some belong to none. The keypad 5 has the same key code
// as the 5 of the main row, and only its modifier keeps it from counting as a number. The letter
// beyond Z shows that only A to Z count as characters.
TEST(KeyClassifiers, tellDigitsOfTheMainRowLettersAndErasers) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool number, character, eraser;
    };
    const Case cases[] = {
        {"0", Qt::Key_0, {}, true, false, false},
        {"9", Qt::Key_9, {}, true, false, false},
        {"keypad 5", Qt::Key_5, Qt::KeypadModifier, false, false, false},
        {"A", Qt::Key_A, {}, false, true, false},
        {"shifted Z", Qt::Key_Z, Qt::ShiftModifier, false, true, false},
        {"Backspace", Qt::Key_Backspace, {}, false, false, true},
        {"Delete", Qt::Key_Delete, {}, false, false, true},
        {"space", Qt::Key_Space, {}, false, false, false},
        {"a letter beyond Z", Qt::Key_Adiaeresis, {}, false, false, false},
    };
    for (const Case& c : cases) {
        // Every key goes through all three classifiers, so a key that is accepted by the wrong one
        // fails too.
        EXPECT_EQ(KeybaordListenerService::isNumber(c.key, c.modifiers), c.number) << c.name;
        EXPECT_EQ(KeybaordListenerService::isCharacter(c.key, c.modifiers), c.character) << c.name;
        EXPECT_EQ(KeybaordListenerService::isBackSpaceOrDelete(c.key, c.modifiers), c.eraser) << c.name;
    }
}
