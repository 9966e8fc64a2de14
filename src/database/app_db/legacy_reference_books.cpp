/*
 * Reads the legacy store's reference books and rewrites them as SQLite rows in two stages. The
 * toSnapshot overloads map one record each, with small helpers for the nested records, and book()
 * ties a legacy collection to its mapping, its tables and its DAO's putAll. Calling a book's read
 * loads and maps the whole collection into memory; the function it returns writes those snapshots
 * later, with the caller's Sql and without touching the legacy store again. legacyReferenceBooks()
 * holds the fixed list of books, and holdsRows() probes a book's main table.
 */
#include "database/app_db/legacy_reference_books.h"

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/catalog_reference_tables.h"
#include "core/database_sqlite/tables/cheque_table.h"
#include "core/database_sqlite/tables/company_currency_table.h"
#include "core/database_sqlite/tables/company_payment_type_table.h"
#include "core/database_sqlite/tables/loyalty_program_table.h"
#include "core/database_sqlite/tables/user_permissions_table.h"
#include "core/database_sqlite/tables/user_table.h"
#include "database/app_db/app_db.h"
#include "database/app_db/legacy_mapping.h"

namespace marvo {

using namespace legacy;
using legacy_mapping::mapListOrEmpty;
using legacy_mapping::mapOne;

namespace legacy_reference_mapping {

namespace {

UserShopSnapshot shopOf(const Shops& s) {
    // The id comes from the link record and the name from the shop nested in it, so the id is kept
    // whatever the nested part holds.
    return {s.shopId, mapOne<UserShopDetailSnapshot>(s.shop, [](const Shop& shop) { return UserShopDetailSnapshot{shop.name}; })};
}

UserRoleSnapshot roleOf(const Roles& r) {
    return {r.roleId, mapOne<UserRoleDetailSnapshot>(r.role, [](const Role& role) { return UserRoleDetailSnapshot{role.name}; })};
}

PermissionNodeSnapshot nodeOf(const Permission& p) {
    PermissionNodeSnapshot s;
    s.id = p.id;
    s.name = p.name;
    s.route = p.route;
    s.description = p.description;
    s.sequenceNumber = p.sequenceNumber;
    // The function passes itself as the mapper, so the recursion goes as deep as the children are
    // nested and ends at a node without any. A node with one child that has one child itself takes
    // three nested calls.
    s.children = mapListOrEmpty<PermissionNodeSnapshot>(p.children, nodeOf);
    s.isActive = p.isActive;
    s.slug = p.slug;
    return s;
}

PermissionSectionSnapshot sectionOf(const Section& s) {
    // Values are matched to the snapshot's fields by position here, so this list has to follow the
    // declaration order of PermissionSectionSnapshot.
    return {s.id, s.key, s.sequenceNumber, mapListOrEmpty<PermissionNodeSnapshot>(s.permissions, nodeOf)};
}

ChequeItemSnapshot chequeItemOf(const ChequeItem& i) {
    ChequeItemSnapshot s;
    s.id = i.id;
    s.chequeOptionId = i.chequeOptionId;
    s.productCharacteristicId = i.productCharacteristicId;
    // The option's own id travels inside the nested snapshot, while chequeOptionId above is copied
    // on its own; neither is derived from the other.
    s.chequeOption = mapOne<ChequeOptionSnapshot>(
        i.chequeOption, [](const ChequeOption& o) { return ChequeOptionSnapshot{o.id, o.blockType, o.name, o.sequenceNumber}; });
    s.sequenceNumber = i.sequenceNumber;
    s.isActive = i.isActive;
    return s;
}

ChequeLogoImageSnapshot logoOf(const ChequeLogoImage& l) {
    // Nine values matched by position. Size, axes and rotation stand side by side, so two swapped
    // neighbours of the same type would still compile and only show up as a misplaced logo.
    return {l.id, l.fileUrl, l.fileName, l.width, l.height, l.xAxis, l.yAxis, l.rotation, l.containerHeight};
}

}  // namespace

// Fields are assigned by name, so their order does not matter, but a field added to the snapshot
// keeps its default-constructed value until it gets a line here.
UserSnapshot toSnapshot(const IsarUser& u) {
    UserSnapshot s;
    s.id = u.id;
    s.externalId = u.externalId;
    s.companyId = u.companyId;
    s.phoneNumber = u.phoneNumber;
    s.firstName = u.firstName;
    s.lastName = u.lastName;
    s.birthDate = u.birthDate;
    s.gender = u.gender;
    s.canLoginFromMobileApp = u.canLoginFromMobileApp;
    s.canLoginFromMultipleDevices = u.canLoginFromMultipleDevices;
    s.numOfDevices = u.numOfDevices;
    s.statusId = u.statusId;
    s.isActive = u.isActive;
    s.image = u.image;
    s.imageUrl = u.imageUrl;
    s.isImageAvatar = u.isImageAvatar;
    s.language = u.language;
    s.theme = u.theme;
    s.currentCashboxId = u.currentCashboxId;
    s.currentShopId = u.currentShopId;
    s.shops = mapListOrEmpty<UserShopSnapshot>(u.shops, shopOf);
    s.roles = mapListOrEmpty<UserRoleSnapshot>(u.roles, roleOf);
    s.createdAt = u.createdAt;
    s.updatedAt = u.updatedAt;
    s.deletedAt = u.deletedAt;
    s.telegramId = u.telegramId;
    return s;
}

UserPermissionsSnapshot toSnapshot(const IsarUserPermissions& p) {
    // The snapshot takes the sections first and the user id second.
    return {mapListOrEmpty<PermissionSectionSnapshot>(p.sections, sectionOf), p.userId};
}

CompanyPaymentTypeSnapshot toSnapshot(const IsarCompanyPaymentType& t) {
    // Positional again: a field inserted in the middle of CompanyPaymentTypeSnapshot shifts every
    // value after it, so both places have to change together.
    return {t.id,
            t.companyId,
            mapOne<PaymentTypeSnapshot>(t.paymentType, [](const PaymentType& p) { return PaymentTypeSnapshot{p.id, p.name}; }),
            t.token,
            t.name,
            t.isCashPaymentType,
            t.sequence,
            t.dontShowInMakePayment,
            t.isEditable};
}

CompanyCurrencySnapshot toSnapshot(const IsarCompanyCurrency& c) {
    return {c.companyId,
            mapListOrEmpty<SupplyCurrencySnapshot>(c.supplyCurrencies,
                                                   [](const SupplyCurrency& s) { return SupplyCurrencySnapshot{s.type, s.code}; }),
            mapOne<RetailCurrencySnapshot>(c.retailCurrency,
                                           [](const RetailCurrency& r) { return RetailCurrencySnapshot{r.type, r.code, r.precision}; }),
            mapListOrEmpty<CurrencyRateSnapshot>(c.currencyRates, [](const CurrencyRate& r) {
                // The source currency goes before the target. Swapping them would turn the rate's
                // direction round without any change in the number.
                return CurrencyRateSnapshot{r.sourceCurrency, r.targetCurrency, r.rate};
            })};
}

ChequeSnapshot toSnapshot(const IsarCheque& c) {
    ChequeSnapshot s;
    s.id = c.id;
    s.name = c.name;
    s.companyId = c.companyId;
    s.hasLogo = c.hasLogo;
    s.logo = c.logo;
    // The one field here that changes its name. logo and logoUrl are separate properties and both
    // are carried over, so neither may stand in for the other.
    s.localLogoUrl = c.logoUrl;
    s.logoImage = mapOne<ChequeLogoImageSnapshot>(c.logoImage, logoOf);
    s.width = c.width;
    s.length = c.length;
    s.alignmentType = c.alignmentType;
    s.xAxis = c.xAxis;
    s.yAxis = c.yAxis;
    s.rotation = c.rotation;
    s.hasInformationBlock = c.hasInformationBlock;
    s.hasAdditionalInfo = c.hasAdditionalInfo;
    s.hasLowerBlock = c.hasLowerBlock;
    s.displayText = c.displayText;
    s.chequeItems = mapListOrEmpty<ChequeItemSnapshot>(c.chequeItems, chequeItemOf);
    s.hasBarCode = c.hasBarCode;
    s.isDefault = c.isDefault;
    return s;
}

LoyaltyProgramSnapshot toSnapshot(const IsarLoyaltyProgram& p) {
    // Ten plain values by position, then the levels. The flags and amounts have to stay in the
    // snapshot's declaration order.
    return {p.id,
            p.companyId,
            p.loyaltyProgramType,
            p.isAddedByOneTimePurchase,
            p.oneTimePurchaseAmount,
            p.notifyOnEntrance,
            p.notifyOnNewLevel,
            p.cashbackPaymentPercent,
            p.bonusExpirePeriod,
            p.joiningPoint,
            mapListOrEmpty<LoyaltyProgramLevelSnapshot>(p.loyaltyProgramLevels, [](const LoyaltyProgramLevel& l) {
                return LoyaltyProgramLevelSnapshot{l.id, l.name, l.purchasePrice, l.discount, l.sequenceNumber};
            })};
}

CatalogCategorySnapshot toSnapshot(const IsarProductCategory& c) {
    CatalogCategorySnapshot s;
    s.id = c.id;
    s.name = c.name;
    s.parentId = c.parentId;
    // The ids need no mapping of their own, so value_or is enough. Afterwards an absent list and
    // an empty one can no longer be told apart.
    s.allParentIds = c.allParentIds.value_or(std::vector<QString>{});
    s.productCount = c.productCount;
    s.companyId = c.companyId;
    s.isOpen = c.isOpen;
    s.levelNumber = c.levelNumber;
    s.fromParent = c.fromParent;
    s.superParentId = c.superParentId;
    s.deletedAt = c.deletedAt;
    return s;
}

BrandSnapshot toSnapshot(const IsarBrand& b) { return {b.id, b.name, b.companyId, b.logo}; }

SupplierSnapshot toSnapshot(const IsarSupplier& s) {
    // The columns are only layout: the values are read left to right, row by row, so debtValue is
    // the fifth and balance the tenth. The three totals next to each other are the easiest to mix
    // up.
    return {s.id,           s.externalId,         s.companyId,
            s.name,         s.debtValue,          s.totalPurchasePrice,
            s.totalPaidPurchasePrice, s.totalPurchaseMeasurementValue, s.phoneNumbers,
            s.balance};
}

ProductCharacteristicSnapshot toSnapshot(const IsarProductCharacteristic& c) {
    // The flags follow one another as isEditable, visibleWhenDeleted, isDeletable and isDynamic;
    // their order is all that tells them apart here.
    return {c.id, c.companyId, c.name, c.systemName, c.isEditable, c.visibleWhenDeleted, c.isDeletable, c.isDynamic, c.type,
            c.deletedAt};
}

MeasurementUnitSnapshot toSnapshot(const IsarMeasurementUnit& u) {
    return {u.id, u.name, u.companyId, u.shortName, u.precision, u.isEditable, u.isDefault};
}

}  // namespace legacy_reference_mapping

namespace {

// T chooses the legacy collection, and Snapshot fixes the signature putAll must have. The
// toSnapshot overload is found from the record's type, so a book that pairs a collection with the
// wrong writer does not compile unless the snapshot types convert.
template <LegacyCollectionType T, class Snapshot>
LegacyReferenceBook book(const char* label, QStringList tables, QString mainTable,
                         void (*putAll)(Sql&, const std::vector<Snapshot>&)) {
    // The reader captures only the function pointer, by value, so a book stays usable after this
    // call has returned. The label is read as Latin-1.
    return {QString::fromLatin1(label), std::move(tables), std::move(mainTable),
            [putAll](LegacyStore& store) -> std::function<void(Sql&)> {
                // The whole collection is held in memory between the reading and the writing.
                std::vector<Snapshot> snapshots;
                for (const auto& record : readLegacyCollection<T>(store))
                    snapshots.push_back(legacy_reference_mapping::toSnapshot(record));
                // An empty collection gives an empty std::function. The caller has to test it
                // first, since calling it throws std::bad_function_call.
                if (snapshots.empty()) return {};
                // The writer owns the snapshots and does not change them, so running it a second
                // time passes the same list to putAll. Copying the std::function copies the whole
                // list.
                return [putAll, snapshots = std::move(snapshots)](Sql& sql) { putAll(sql, snapshots); };
            }};
}

template <class Row>
QString nameOf() {
    // Takes the table's name from the row type's own description, so it is not spelled a second
    // time here.
    return QString::fromLatin1(TableOf<Row>::name);
}

}  // namespace

const std::vector<LegacyReferenceBook>& legacyReferenceBooks() {
    // Built on the first call, which is also when the schema registry is asked, and kept until the
    // program ends, so the returned reference stays valid. The table lists use the same
    // expressions as referenceTables() in the wipe; when a book's tables change, both places have
    // to follow.
    static const std::vector<LegacyReferenceBook> books{
        book<IsarUser, UserSnapshot>("users", UserDao::tables(), nameOf<UserTableData>(), &UserDao::putAll),
        book<IsarUserPermissions, UserPermissionsSnapshot>(
            "user permissions", schemaRegistry().withCascades(tablesOf<UserPermissionsTableData>()),
            nameOf<UserPermissionsTableData>(), &UserPermissionsDao::putAll),
        book<IsarCompanyPaymentType, CompanyPaymentTypeSnapshot>("company payment types", tablesOf<CompanyPaymentTypeTableData>(),
                                                                 nameOf<CompanyPaymentTypeTableData>(),
                                                                 &CompanyPaymentTypeDao::putAll),
        book<IsarCompanyCurrency, CompanyCurrencySnapshot>(
            "company currencies", schemaRegistry().withCascades(tablesOf<CompanyCurrencyTableData>()),
            nameOf<CompanyCurrencyTableData>(), &CompanyCurrencyDao::putAll),
        book<IsarCheque, ChequeSnapshot>("cheques", schemaRegistry().withCascades(tablesOf<ChequeTableData>()),
                                         nameOf<ChequeTableData>(), &ChequeDao::putAll),
        book<IsarLoyaltyProgram, LoyaltyProgramSnapshot>("loyalty programs", LoyaltyProgramDao::tables(),
                                                         nameOf<LoyaltyProgramTableData>(), &LoyaltyProgramDao::putAll),
        book<IsarProductCategory, CatalogCategorySnapshot>("product categories", CatalogCategoryDao::tables(),
                                                           nameOf<CatalogCategoryTableData>(), &CatalogCategoryDao::putAll),
        book<IsarBrand, BrandSnapshot>("brands", BrandDao::tables(), nameOf<BrandTableData>(), &BrandDao::putAll),
        book<IsarSupplier, SupplierSnapshot>("suppliers", SupplierDao::tables(), nameOf<SupplierTableData>(), &SupplierDao::putAll),
        book<IsarProductCharacteristic, ProductCharacteristicSnapshot>("product characteristics", ProductCharacteristicDao::tables(),
                                                                       nameOf<ProductCharacteristicTableData>(),
                                                                       &ProductCharacteristicDao::putAll),
        book<IsarMeasurementUnit, MeasurementUnitSnapshot>("measurement units", MeasurementUnitDao::tables(),
                                                           nameOf<MeasurementUnitTableData>(), &MeasurementUnitDao::putAll),
    };
    return books;
}

bool holdsRows(Sql& sql, const LegacyReferenceBook& book) {
    // The query stops at the first row: a filled table yields the value 1, an empty one yields no
    // row and so no value. SQL cannot bind a table name as a parameter, so it is put into the text
    // in double quotes; it comes from the book, not from user input.
    return sql.scalar(QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(book.mainTable)).has_value();
}

}  // namespace marvo
