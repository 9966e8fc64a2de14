/*
 * Opens a real database file in a temporary folder and puts the goods-receipt repository over it,
 * so that tests check the rows that were stored. Free builders make product snapshots with stocks
 * and prices per shop; the fixture stores them, makes drafts and lines through the DAOs, past the
 * repository, and reads back what is there. The repository's callbacks read the fixture's own
 * fields, so a test switches the shop or the barcode setting by plain assignment. Tasks are driven
 * to their end by runSync, so a helper's write is done when the helper returns.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "support/permission_tree.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "core/local_source/sync_session_context.h"
#include "features/product_import/data/product_import_repository_impl.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

namespace marvo::test::product_import {

// A fixed session without admin rights. Its company id is the one that aCard, draft, shops and the
// repository's company callback use too, so change them together.
struct ReceiptSession final : SyncSessionContext {
    [[nodiscard]] QString companyId() const override { return QStringLiteral("company-1"); }
    [[nodiscard]] QString deviceId() const override { return QStringLiteral("device-1"); }
    [[nodiscard]] bool isAdmin() const override { return false; }
    [[nodiscard]] QString lastDateTimeOnline() const override { return {}; }
    [[nodiscard]] QString orderPrefix() const override { return {}; }
    [[nodiscard]] qint64 orderSequence() const override { return 0; }
};

inline const QString kShop = QStringLiteral("shop-1");
inline const QString kOtherShop = QStringLiteral("shop-2");
// The default type of aCard. The scan tests rely on cards of this type being receivable, unlike
// the service and kit types they pass instead.
inline const QString kOrdinaryType = QStringLiteral("69e939aa-9b8f-46a9-b605-8b2675475b7b");

// A product of the ordinary type with its own prices, optionally with stock and prices per shop.
inline ProductSnapshot aCard(const QString& id, const QString& barcode = {},
                             std::vector<ProductShopStockTableData> stocks = {},
                             std::vector<ProductShopPriceTableData> prices = {}, const QString& type = kOrdinaryType,
                             std::vector<QString> additionalBarcodes = {}) {
    ProductTableData row;
    row.id = id;
    row.name = QStringLiteral("Card ") + id;
    row.sku = QStringLiteral("SKU-") + id;
    // Without a barcode the card gets one made from its id, "BC-p" for p, so cards made without a
    // code do not share one.
    row.barcode = barcode.isEmpty() ? QStringLiteral("BC-") + id : barcode;
    row.productTypeId = type;
    row.supplyPrice = 7;
    row.retailPrice = 9;
    row.companyId = QStringLiteral("company-1");
    std::vector<ProductBarcodeTableData> barcodes;
    // Each additional code is stored together with its lower-case form.
    for (const auto& code : additionalBarcodes) barcodes.push_back({id, code, code.toLower()});
    // stockIn and priceIn leave the product id out, so the rows get it here. The vectors are
    // parameters by value, so the caller's own rows stay as they were.
    for (auto& s : stocks) s.productId = id;
    for (auto& p : prices) p.productId = id;
    return ProductSnapshot(row, barcodes, stocks, prices);
}

// The two optional amounts let a test tell a missing figure from 0. The other two are fixed and
// not zero, so a write that cleared them could be noticed.
inline ProductShopStockTableData stockIn(const QString& shop, std::optional<double> total, std::optional<double> active) {
    ProductShopStockTableData s;
    s.shopId = shop;
    s.totalMeasurementValue = total;
    s.totalActiveMeasurementValue = active;
    s.smallLeftMeasurementValue = 2;
    s.totalSoldMeasurementValue = 4;
    return s;
}

// A nullopt leaves that price unset for the shop. With priceIn(kShop, 20, nullopt) on a card whose
// retail price is 9, a scanned line gets supply 20 and retail 9.
inline ProductShopPriceTableData priceIn(const QString& shop, std::optional<double> supply, std::optional<double> retail) {
    ProductShopPriceTableData p;
    p.shopId = shop;
    p.supplyPrice = supply;
    p.retailPrice = retail;
    p.wholesalePrice = 8;
    return p;
}

// The program's whole database in a per-test file, the outbound queue's intent service and the
// goods-receipt repository over both; the clock moves only when told.
struct ReceiptFixture {
    // The order of the members matters: they are destroyed in reverse, so the repository goes
    // before the intent service and the database it was given, and the folder with the file goes
    // last.
    TempFolders folders;
    std::unique_ptr<MarvoSqliteDatabase> db;
    FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 5, 3))};
    ReceiptSession session;
    std::unique_ptr<OutboundIntentService> intents;
    // The repository reads this and currentShop through callbacks, so a test can set them after
    // the fixture is built.
    bool multipleBarcodes = false;
    QString currentShop = kShop;
    // Counts the ids handed to the repository: the first is "id-1", the next "id-2", starting anew
    // in each fixture.
    int newIds = 0;
    std::unique_ptr<ProductImportRepositoryImpl> repo;

    // Each step needs the one before: the folder gives the path, the intent service takes the open
    // database, and the repository takes both. Some callbacks capture this, so the fixture has to
    // stay at its address while the repository lives.
    ReceiptFixture() {
        DatabaseOpenOptions options;
        options.path = folders.documents() + QStringLiteral("/marvo.sqlite");
        db = runSync(MarvoSqliteDatabase::open(true, options));
        intents = std::make_unique<OutboundIntentService>(
            *db, session,
            OutboundIntentFactory(clock, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
            [] { return QStringLiteral("user-1"); });
        // The callback that returns 2 is the number of decimals for retail prices; the markup test
        // rests on it.
        repo = std::make_unique<ProductImportRepositoryImpl>(ProductImportRepositoryImpl::Parts{
            *db, *intents, clock, [] { return QStringLiteral("company-1"); }, [this] { return currentShop; },
            [] { return QStringLiteral("user-1"); }, [] { return 2; }, [this] { return multipleBarcodes; },
            [this] { return QStringLiteral("id-%1").arg(++newIds); }});
    }

    // All cards go in within one write, and the task works on its own copy of them.
    void store(std::vector<ProductSnapshot> cards) {
        runSync(db->write(TableNames(ProductDao::tables()), [cards](Sql& sql) { ProductDao::putAll(sql, cards); }));
    }
    std::optional<ProductSnapshot> card(const QString& id) { return runSync(db->dao<ProductDao>().find(id)); }
    // Nullopt means either no such card or a card without a row for this shop; ask card() where
    // the difference matters.
    std::optional<ProductShopStockTableData> stockOf(const QString& id, const QString& shop = kShop) {
        const auto c = card(id);
        if (c)
            for (const auto& s : c->shopStocks())
                if (s.shopId == shop) return s;
        return std::nullopt;
    }
    // Reads the price on the stored card, not the one a receipt line carries.
    std::optional<ProductShopPriceTableData> priceOf(const QString& id, const QString& shop = kShop) {
        const auto c = card(id);
        if (c)
            for (const auto& p : c->shopPrices())
                if (p.shopId == shop) return p;
        return std::nullopt;
    }

    // A draft of the shop, numbered by the store.
    QString draft(const QString& id, const QString& name = QStringLiteral("Receipt"), const QString& shop = kShop) {
        // The number is left unset for createDraft to give. Both times come from the fake clock,
        // so a test that needs drafts of different age moves the clock before each call.
        ProductImportTableCompanion h;
        h.set(&ProductImportTableData::id, id)
            .set(&ProductImportTableData::companyId, QStringLiteral("company-1"))
            .set(&ProductImportTableData::shopId, shop)
            .set(&ProductImportTableData::name, name)
            .set(&ProductImportTableData::nameLower, name.toLower())
            .set(&ProductImportTableData::status, ProductImportDao::draftStatus())
            .set(&ProductImportTableData::createdByUserId, QStringLiteral("user-1"))
            .set(&ProductImportTableData::createdByName, QStringLiteral("Ali"))
            .set(&ProductImportTableData::createdAt, clock.nowLocal())
            .set(&ProductImportTableData::updatedAt, clock.nowLocal());
        runSync(db->dao<ProductImportDao>().createDraft(h));
        return id;
    }
    // A line put straight into the store (any quantity, also 0 or below).
    void addLine(const QString& document, const QString& productId, double quantity,
                 std::optional<double> supply = std::nullopt, std::optional<double> retail = std::nullopt) {
        ProductImportItemTableCompanion l;
        // The id joins document and product, "r-tea" for instance, so one pair always gives the
        // same id. Name, SKU and barcode are made from the product id without a look at the
        // catalogue, so the product need not be stored.
        l.set(&ProductImportItemTableData::id, document + u'-' + productId)
            .set(&ProductImportItemTableData::importId, document)
            .set(&ProductImportItemTableData::productId, productId)
            .set(&ProductImportItemTableData::measurementValue, quantity)
            .set(&ProductImportItemTableData::supplyPrice, supply)
            .set(&ProductImportItemTableData::retailPrice, retail)
            .set(&ProductImportItemTableData::productName, QStringLiteral("Card ") + productId)
            .set(&ProductImportItemTableData::sku, QStringLiteral("SKU-") + productId)
            .set(&ProductImportItemTableData::barcode, QStringLiteral("BC-") + productId);
        // ASSERT_TRUE leaves only this helper, not the calling test, and compiles only because the
        // helper returns void.
        ASSERT_TRUE(runSync(db->dao<ProductImportDao>().putLine(std::nullopt, l, clock.nowLocal())));
    }
    std::optional<ProductImportTableData> header(const QString& id) {
        return runSync(db->dao<ProductImportDao>().readDocument(id));
    }
    std::vector<ProductImportItemTableData> lines(const QString& id) {
        return runSync(db->dao<ProductImportDao>().readLines(id));
    }
    // The signed-in user's permissions: "catalog-operations" on or off.
    void grant(bool catalogOperations) {
        // The user id must stay the one the callbacks of the intent service and the repository
        // return.
        ASSERT_TRUE(runSync(db->dao<UserPermissionsDao>().replace(permissionsOf({{"catalog-operations", catalogOperations}}, QStringLiteral("user-1")))));
    }
    void shops(std::vector<std::pair<QString, QString>> idsAndNames) {
        // The company row is written before the shops that name it. Pass every shop a test needs
        // in one call, as they go in through replaceAll.
        CompanyTableData company;
        company.id = QStringLiteral("company-1");
        company.name = QStringLiteral("Company");
        runSync(db->dao<CompanyDao>().replace(company));
        std::vector<ShopSnapshot> rows;
        for (const auto& [id, name] : idsAndNames) {
            ShopSnapshot s;
            s.shop.id = id;
            s.shop.companyId = QStringLiteral("company-1");
            s.shop.name = name;
            rows.push_back(s);
        }
        runSync(db->dao<ShopDao>().replaceAll(std::move(rows)));
    }
    void exec(const QString& script) {
        runSync(db->write(TableNames(QStringList{QStringLiteral("products")}), [script](Sql& s) { s.execScript(script); }));
    }
    // For queries that give one integer. No value counts as 0, while a value of another type makes
    // std::get throw.
    qint64 count(const QString& sql) {
        return runSync(db->read([sql](Sql& s) { return std::get<qint64>(s.scalar(sql).value_or(SqlValue{qint64(0)})); }));
    }
};

}  // namespace marvo::test::product_import
