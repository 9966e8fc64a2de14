// The names the exports propose for their files, on a computer whose clock keeps another zone than
// the shop's: the time is the shop's, the words are the program's language's.
#include <QTimeZone>

#include "catalog_ui.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/shop_clock.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/product_import/presentation/product_import_xlsx_exporter.h"
#include "support/fake_clock.h"

namespace marvo::test {
namespace {

// The computer keeps UTC; the shop's stored zone is five hours ahead of it.
struct ShopAheadOfTheComputer {
    QByteArray zoneBefore = qgetenv("TZ");
    TempDatabase t;
    std::unique_ptr<KeyValueStore> store;
    InMemorySecureStore secure;
    std::shared_ptr<LocalStorage> storage;
    FakeClock clock{QDateTime(QDate(2027, 1, 2), QTime(7, 55), QTimeZone::utc())};

    ShopAheadOfTheComputer() {
        qputenv("TZ", "UTC");
        auto& dao = t.db->dao<LocalStorageDao>();
        runSync(dao.initialize());
        store = std::make_unique<KeyValueStore>(dao);
        storage = runSync(LocalStorage::create(*store, secure));
        runSync(storage->setTimeZone(QStringLiteral("+05:00")));
    }
    ~ShopAheadOfTheComputer() {
        if (zoneBefore.isEmpty()) qunsetenv("TZ");
        else qputenv("TZ", zoneBefore);
    }
    [[nodiscard]] ShopClock shopClock() const { return ShopClock(storage, &clock); }
};

// The catalogue's export and the goods receipt's (named, and without a name) at 12:55 on the shop's
// clock, 07:55 on the computer's.
TEST(ExportFileNames, carryTheShopsClockAndTheWordsOfTheProgramsLanguage) {
    struct Case {
        const char* locale;
        const char* catalogue;
        const char* namedReceipt;
        const char* unnamedReceipt;
    };
    const Case cases[] = {
        {"ru", "Каталог_2027-01-02_1255.xlsx", "Поставка_7_2027-01-02_1255.xlsx", "Оприходование_2027-01-02_1255.xlsx"},
        {"en", "Catalog_2027-01-02_1255.xlsx", "Поставка_7_2027-01-02_1255.xlsx", "Receipt_2027-01-02_1255.xlsx"},
    };
    ShopAheadOfTheComputer shop;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Localization::setLocale(QString::fromLatin1(c.locale));
        {
            CatalogUi ui(everyCatalogPermission, {}, shop.shopClock());
            ASSERT_TRUE(waitUntil([&] { return ui.bloc->state().productsStatus == RequestStatus::success; }));
            CatalogUi::click(ui.find<CustomButton>(QStringLiteral("catalogExportButton")));
            ASSERT_TRUE(waitUntil([&] { return !ui.asked.empty(); }));
            EXPECT_EQ(ui.asked.front().suggestedName.toStdString(), std::string(c.catalogue));
        }
        std::vector<QString> asked;
        ProductImportXlsxExporter exporter(
            QStringLiteral("UZS"),
            [&asked](SaveFileRequest request) -> QCoro::Task<std::optional<QString>> {
                asked.push_back(request.suggestedName);
                co_return std::nullopt;
            },
            shop.shopClock());
        for (const QString& name : {QStringLiteral("Поставка 7"), QStringLiteral("  ")}) {
            ProductImportEntity document;
            document.name = name;
            EXPECT_FALSE(runSync(exporter.exportDocument(document, {}, {}, {}, {}, [] { return true; })));
        }
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].toStdString(), std::string(c.namedReceipt));
        EXPECT_EQ(asked[1].toStdString(), std::string(c.unnamedReceipt));
    }
}

}  // namespace
}  // namespace marvo::test
