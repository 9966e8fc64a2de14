/*
 * Checks which payment types a till is offered, reading through the real repository and DAOs from
 * a SQLite file in a temporary folder. The fixture stores one company, one shop and five types; a
 * test may add a cashbox whose own list switches types on or off, then compares the result as
 * short "id:state" texts. The last test needs no database and covers the JSON form of parent
 * payments and their making from order payments.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/record/json_codec.h"
#include "core/utils/ordered_json.h"
#include "features/payment/data/company_payment_types_repository_impl.h"
#include "features/till/public/parent_payment_entity.h"
#include "shared/domain/payment_type_ids.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// The id steers the flags: "cash" becomes the cash type, and "hidden" sets the flag after the
// sequence, which does not keep it out of either list. Fields are filled by position, so their
// order must follow the struct.
CompanyPaymentTypeSnapshot aStoredType(const QString& id, std::optional<qint64> sequence, const QString& base = "base") {
    return {id, QStringLiteral("c1"), PaymentTypeSnapshot{base, QStringLiteral("Base")}, QStringLiteral("tok"),
            QStringLiteral("Type ") + id, id == "cash", sequence, id == "hidden", true};
}

struct StoredTypes : ::testing::Test {
    // Declared before the database, so it is destroyed after it and the file's folder outlives the
    // open connection.
    TempFolders folders;
    std::unique_ptr<MarvoSqliteDatabase> db;
    // The company goes in first, as the shop and the types refer to it by the id c1. The check on
    // the stored types is an EXPECT because gtest's fatal assertions cannot be used in a
    // constructor.
    StoredTypes() {
        DatabaseOpenOptions options;
        options.path = folders.documents() + QStringLiteral("/marvo.sqlite");
        db = runSync(MarvoSqliteDatabase::open(true, options));
        CompanyTableData company;
        company.id = QStringLiteral("c1");
        company.name = QStringLiteral("Acme");
        runSync(db->dao<CompanyDao>().replace(company));
        ShopSnapshot shop;
        shop.shop.id = QStringLiteral("s1");
        shop.shop.companyId = QStringLiteral("c1");
        shop.shop.name = QStringLiteral("Main");
        runSync(db->dao<ShopDao>().replaceAll({shop}));
        // Stored out of display order; "late" and "cash" share a sequence: storage order decides.
        EXPECT_TRUE(runSync(db->dao<CompanyPaymentTypeDao>().replaceAll(
            {aStoredType("late", 2), aStoredType("cash", 1), aStoredType("card", 1), aStoredType("hidden", 3),
             aStoredType("qr", 0, QString::fromLatin1(kMarvoPayPaymentTypeId))})));
    }
    CompanyPaymentTypesRepositoryImpl repo() {
        return CompanyPaymentTypesRepositoryImpl(db->dao<CompanyPaymentTypeDao>(), db->dao<CashboxDao>());
    }
    // replaceAll() gets a single box, so a second call in a test replaces the first list and does
    // not add to it. Without a value or with false in ownList, the rows are stored all the same.
    void storeCashbox(std::optional<bool> ownList, std::vector<std::pair<QString, std::optional<bool>>> rows) {
        CashboxSnapshot box;
        box.cashbox = {QStringLiteral("k1"), QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("Till"),
                       std::nullopt, 1, ownList};
        for (const auto& [typeId, active] : rows) {
            CashboxPaymentTypeTableData row;
            row.cashboxId = QStringLiteral("k1");
            row.id = QStringLiteral("cfg-") + typeId;
            row.companyPaymentTypeId = typeId;
            row.isActive = active;
            box.paymentTypes.push_back(row);
        }
        runSync(db->dao<CashboxDao>().replaceAll({box}));
    }
};

// Keeps three states apart: "none" means that isActive has no value, which is not the same as
// "off".
QStringList described(const std::vector<PaymentTypeEntity>& types) {
    QStringList out;
    for (const auto& t : types)
        out << t.id.value_or("") + ":" + (t.isActive ? (*t.isActive ? "on" : "off") : "none");
    return out;
}

}  // namespace

TEST_F(StoredTypes, cashboxListDecidesWhichTypesAreActive) {
    // Sorted by sequence this is qr 0, cash 1, card 1, late 2, hidden 3. cash and card tie, and
    // cash comes first because it was stored first.
    auto r = repo();
    // No cashbox: every type, all active, in display order, the QR type kept.
    EXPECT_EQ(described(runSync(r.getCompanyPaymentTypes(std::nullopt))),
              (QStringList{"qr:on", "cash:on", "card:on", "late:on", "hidden:on"}));
    // An unknown cashbox is no error.
    EXPECT_EQ(described(runSync(r.getCompanyPaymentTypes(QStringLiteral("nope")))).size(), 5);

    // With a list of its own, the cashbox decides for the types it names: cash on, card off. Types
    // without a row stay in the result as "none", so a caller must not read a missing value as
    // switched off.
    storeCashbox(true, {{"cash", true}, {"card", false}});
    EXPECT_EQ(described(runSync(r.getCompanyPaymentTypes(QStringLiteral("k1")))),
              (QStringList{"qr:none", "cash:on", "card:off", "late:none", "hidden:none"}));
    // A cashbox that keeps no list of its own: its rows are ignored.
    storeCashbox(false, {{"cash", false}});
    EXPECT_EQ(described(runSync(r.getCompanyPaymentTypes(QStringLiteral("k1")))),
              (QStringList{"qr:on", "cash:on", "card:on", "late:on", "hidden:on"}));

    // Index 1 is cash, right after the QR type.
    const auto first = runSync(r.getCompanyPaymentTypes(std::nullopt)).at(1);
    EXPECT_EQ(first.paymentTypeId, "base");
    EXPECT_EQ(first.isCashPaymentType, true);
    EXPECT_EQ(first.name, "Type cash");
    EXPECT_FALSE(first.isEditable.has_value());
}

TEST_F(StoredTypes, wholeCompanyListDropsOnlyTheQrType) {
    auto r = repo();
    // The QR type is recognised by its base payment type id, not by the id "qr". No cashbox is
    // involved here, so isActive stays without a value.
    EXPECT_EQ(described(runSync(r.getAllCompanyPaymentTypes())),
              (QStringList{"cash:none", "card:none", "late:none", "hidden:none"}));
}

TEST_F(StoredTypes, unreadableCashboxIsADbError) {
    auto r = repo();
    // Dropping the table makes the read itself fail, unlike an unknown cashbox id, which is an
    // ordinary empty result.
    runSync(db->write({}, [](Sql& sql) { sql.execScript(QStringLiteral("DROP TABLE cashboxes")); }));
    try {
        runSync(r.getCompanyPaymentTypes(QStringLiteral("k1")));
        FAIL() << "no error";
    } catch (const DbException& e) {
        EXPECT_TRUE(e.message().startsWith("Get cashbox error: ")) << e.message().toStdString();
    }
}

TEST(ParentPayment, jsonDefaultsEqualityAndOrderPayments) {
    const auto empty = ParentPaymentEntity::fromJson(Json::object());
    EXPECT_EQ(empty.companyPaymentTypeId, "");
    EXPECT_EQ(empty.paymentTypeId, "");
    EXPECT_EQ(empty.paidAmount, Num(0));
    EXPECT_EQ(empty.toJson().dump(), R"({"companyPaymentTypeId":"","paymentTypeId":"","paidAmount":0})");
    // A null is read like a missing key and gives the default. A wrong type is not converted: the
    // text "10" as an amount and the number 7 as an id both throw.
    EXPECT_EQ(ParentPaymentEntity::fromJson(Json{{"paymentTypeId", nullptr}, {"paidAmount", 12.5}}).paidAmount, Num(12.5));
    EXPECT_THROW(ParentPaymentEntity::fromJson(Json{{"paidAmount", "10"}}), JsonDecodeError);
    EXPECT_THROW(ParentPaymentEntity::fromJson(Json{{"paymentTypeId", 7}}), JsonDecodeError);
    EXPECT_EQ((ParentPaymentEntity{"a", "b", Num(10)}), (ParentPaymentEntity{"a", "b", Num(10.0)}));

    OrderPaymentEntity qr;
    qr.companyPaymentTypeId = QStringLiteral("ignored");
    qr.companyPaymentType.id = QStringLiteral("pt-qr");
    qr.companyPaymentType.paymentTypeId = QString::fromLatin1(kMarvoPayPaymentTypeId);
    qr.paidAmount = Num(300);
    OrderPaymentEntity bare;
    // Ids are taken from the nested companyPaymentType, so "ignored" never appears. A payment with
    // nothing filled in is kept, with empty ids and amount 0.
    const auto parents = toParentPayments({qr, bare});
    ASSERT_EQ(parents.size(), 2u);
    EXPECT_EQ(parents[0], (ParentPaymentEntity{"pt-qr", QString::fromLatin1(kMarvoPayPaymentTypeId), Num(300)}));
    EXPECT_EQ(parents[1], (ParentPaymentEntity{"", "", Num(0)}));
    // The bare payment is not of the QR type, and one such entry is enough for false. An empty
    // list is false too, although a plain "all of them" test would hold for it.
    EXPECT_FALSE(isFullyPaidByMarvoPay(parents));
    EXPECT_TRUE(isFullyPaidByMarvoPay({parents[0]}));
    EXPECT_FALSE(isFullyPaidByMarvoPay(std::vector<ParentPaymentEntity>{}));
}
