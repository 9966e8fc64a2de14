/*
 * Checks how printing preferences are read from and written to the key-value store, over a
 * temporary SQLite database. One test puts raw strings into the store and compares the entity the
 * repository builds from them; another saves through the repository and looks at both the raw
 * strings and the entity read back. The entity's text form is tested without a database.
 */
#include <gtest/gtest.h>

#include <QMap>

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/services/key_value_store/key_value_store.h"
#include "features/printer_settings/data/repository/printer_settings_repository_impl.h"
#include "../database/database_test_support.h"

using namespace marvo;
using marvo::test::runSync;

namespace {

// The repository gets the store and nothing else here, so these tests stay with what is stored and
// involve no printers. Each member refers to the one above it, which fixes their order.
struct PrinterSettingsFixture : ::testing::Test {
    test::TempDatabase t;
    LocalStorageDao& dao = t.db->dao<LocalStorageDao>();
    KeyValueStore store{dao};
    PrinterSettingsRepositoryImpl repository{store};

    void SetUp() override { runSync(dao.initialize()); }
    // Writes past the repository, so that texts its own save methods would not produce can be
    // stored. Each write is finished before the next starts.
    void put(const QMap<QString, QString>& values) {
        for (auto it = values.begin(); it != values.end(); ++it) runSync(store.put(it.key(), it.value()));
    }
};

struct PreferencesCase {
    const char* name;
    QMap<QString, QString> stored;
    PrintingPreferencesEntity expected;
};

// explicitSize tells whether a paper size was stored at all, not whether it could be read: "wide"
// gives 80 with true, an empty store gives 80 with false.
PrintingPreferencesEntity prefs(std::optional<QString> receipt, std::optional<QString> priceTag, int mm, bool explicitSize,
                                ReceiptPrintMode mode) {
    return PrintingPreferencesEntity{std::move(receipt), std::move(priceTag), mm, explicitSize, mode};
}

}  // namespace

TEST_F(PrinterSettingsFixture, readsEveryKeyWithItsFallback) {
    using M = ReceiptPrintMode;
    // A plain number is kept as it is (57 stays 57), "58 mm" gives 58 and "72/80 mm" gives 80.
    // 99999999999 is above the largest 32-bit integer, 2147483647, and falls back to 80. Modes are
    // matched with their case, so "ASK" counts as unknown and gives always.
    const std::vector<PreferencesCase> cases = {
        {"empty store", {}, prefs(std::nullopt, std::nullopt, 80, false, M::always)},
        {"both printers and a width",
         {{"printer", "ipp://localhost/printers/Receipt"}, {"priceTagPrinter", "ipp://tags"}, {"paperSize", "57"}},
         prefs("ipp://localhost/printers/Receipt", "ipp://tags", 57, true, M::always)},
        {"legacy 58 mm", {{"paperSize", "58 mm"}}, prefs(std::nullopt, std::nullopt, 58, true, M::always)},
        {"legacy 72/80 mm", {{"paperSize", "72/80 mm"}}, prefs(std::nullopt, std::nullopt, 80, true, M::always)},
        {"width text of no kind", {{"paperSize", "wide"}}, prefs(std::nullopt, std::nullopt, 80, true, M::always)},
        {"width beyond an integer", {{"paperSize", "99999999999"}}, prefs(std::nullopt, std::nullopt, 80, true, M::always)},
        {"mode ask", {{"receiptPrintMode", "ask"}}, prefs(std::nullopt, std::nullopt, 80, false, M::ask)},
        {"mode never", {{"receiptPrintMode", "never"}}, prefs(std::nullopt, std::nullopt, 80, false, M::never)},
        {"mode in capitals", {{"receiptPrintMode", "ASK"}}, prefs(std::nullopt, std::nullopt, 80, false, M::always)},
        {"unknown mode", {{"receiptPrintMode", "sometimes"}}, prefs(std::nullopt, std::nullopt, 80, false, M::always)},
    };
    for (const auto& c : cases) {
        // The cases share one store. Without this a paperSize left by an earlier case would turn
        // hasExplicitPaperSize true in the mode cases, which expect false.
        for (const auto& key : store.getKeys()) runSync(store.remove(key));
        put(c.stored);
        EXPECT_EQ(runSync(repository.getPreferences()), c.expected) << c.name;
    }
}

TEST_F(PrinterSettingsFixture, savedValuesReadBackAsPreferences) {
    runSync(repository.saveReceiptPrinter("ipp://receipt"));
    runSync(repository.savePriceTagPrinter("ipp://tags"));
    runSync(repository.savePaperSize(58));
    runSync(repository.saveReceiptPrintMode(ReceiptPrintMode::never));
    // The width is written as bare digits, without the "mm" of the older texts that reading still
    // accepts.
    EXPECT_EQ(store.get("paperSize"), "58");
    EXPECT_EQ(store.get("receiptPrintMode"), "never");
    EXPECT_EQ(runSync(repository.getPreferences()),
              prefs("ipp://receipt", "ipp://tags", 58, true, ReceiptPrintMode::never));
}

// An absent printer is written as null, and the mode carries its type's name in front.
TEST(PrintingPreferencesEntity, textFormNamesEveryField) {
    EXPECT_EQ(toString(prefs("ipp://r", std::nullopt, 58, true, ReceiptPrintMode::ask)),
              "PrintingPreferencesEntity(receiptPrinterUrl: ipp://r, priceTagPrinterUrl: null, paperSizeMm: 58, "
              "hasExplicitPaperSize: true, receiptPrintMode: ReceiptPrintMode.ask)");
}
