/*
 * Stores brands, suppliers, measurement units, product characteristics and product settings.
 * Brands, units and characteristics occupy one table each and share the templates below, which
 * turn a list of rows into upserts. Suppliers and settings also own child rows, phone numbers and
 * quick discounts, so their reads combine two selects in a read transaction and their writes renew
 * the children along with the parent. Where a static overload takes an Sql, it works inside a
 * transaction the caller has opened.
 */
#include "core/database_sqlite/daos/catalog_reference_daos.h"

#include <QHash>

#include <stdexcept>

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/daos/sql_chunks.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/catalog_reference_tables.h"

namespace marvo {

namespace {

// Needs only an id member on the item. If two items carry the id 7, the earlier one is kept and
// the later one dropped, so a batch writes each id once.
template <typename T>
std::vector<T> firstPerId(const std::vector<T>& items) {
    return keepFirstPerKey(items, [](const T& s) { return std::optional<QString>(s.id); });
}

// Names just the row type's own table for the write, which suits the stores without child rows;
// suppliers and settings build their list with withCascades instead.
template <typename Row>
QCoro::Task<> clearTable(MarvoSqliteDatabase& db) {
    return db.write(QStringList{QString::fromLatin1(TableOf<Row>::name)}, [](Sql& sql) { deleteAll<Row>(sql); });
}

// Opens no transaction, so whether the batch is stored as a whole depends on the caller. An empty
// list simply runs no statement.
template <typename Row>
void upsertIn(Sql& sql, const std::vector<Row>& rows) {
    for (const auto& r : rows) upsert(sql, Companion<Row>::of(r));
}

// Upserts every row in one transaction; an empty list touches nothing.
template <typename Row>
QCoro::Task<> upsertAll(MarvoSqliteDatabase& db, std::vector<Row> rows) {
    // Returns an already finished task without asking the database for a write. The small lambda
    // is the coroutine here; it captures nothing, so the task does not depend on the lambda object
    // after this line.
    if (rows.empty()) return []() -> QCoro::Task<> { co_return; }();
    // The rows are captured by value because the write may run after this function has returned.
    return db.write(QStringList{QString::fromLatin1(TableOf<Row>::name)}, [rows](Sql& sql) {
        for (const auto& r : rows) upsert(sql, Companion<Row>::of(r));
    });
}

// Shared by getAll and watchAll, so both deliver the same shape and order. The read transaction
// keeps suppliers and phone numbers from the same state.
std::vector<SupplierSnapshot> readSuppliers(Sql& sql) {
    return sql.readTransaction([&] {
        const auto rows = selectRows<SupplierTableData>(sql, QStringLiteral("ORDER BY rowid"));
        // Phone numbers are gathered per supplier in rowid order, which is the order they were
        // inserted in by putAll. A supplier without numbers gets an empty list.
        QHash<QString, std::vector<QString>> phones;
        for (const auto& p : selectRows<SupplierPhoneNumberTableData>(sql, QStringLiteral("ORDER BY rowid")))
            phones[p.supplierId].push_back(p.phoneNumber);
        std::vector<SupplierSnapshot> out;
        for (const auto& r : rows)
            out.push_back({r.id, r.externalId, r.companyId, r.name, r.debtValue, r.totalPurchasePrice, r.totalPaidPurchasePrice,
                           r.totalPurchaseMeasurementValue, phones.value(r.id), r.balance});
        return out;
    });
}

// Discounts are looked up only once the settings row is found; without that row the result is
// empty.
std::optional<ProductSettingsSnapshot> readSettings(Sql& sql, const QString& companyId) {
    return sql.readTransaction([&]() -> std::optional<ProductSettingsSnapshot> {
        auto row = selectOne<ProductSettingsTableData>(sql, QStringLiteral("WHERE company_id = ?"), {companyId});
        if (!row) return std::nullopt;
        return ProductSettingsSnapshot{
            *row, selectRows<ProductSettingDiscountTableData>(sql, QStringLiteral("WHERE company_id = ? ORDER BY sequence, rowid"),
                                                              {companyId})};
    });
}

}  // namespace

// ---------------------------------------------------------------- brands

QCoro::Task<std::vector<BrandSnapshot>> BrandDao::getAll() {
    // A single select needs no explicit read transaction, unlike the supplier read, which has to
    // keep two in step.
    return _db.read([](Sql& sql) {
        std::vector<BrandSnapshot> out;
        for (const auto& r : selectRows<BrandTableData>(sql, QStringLiteral("ORDER BY rowid")))
            out.push_back({r.id, r.name, r.companyId, r.logo});
        return out;
    });
}

// Both putAll overloads build their rows here, so duplicates are dropped by the same rule on
// either path. Values are matched to fields by position, so their order has to follow the row
// type.
static std::vector<BrandTableData> brandRows(const std::vector<BrandSnapshot>& brands) {
    std::vector<BrandTableData> rows;
    for (const auto& b : firstPerId(brands)) rows.push_back({b.id, b.name, b.companyId, b.logo});
    return rows;
}

QCoro::Task<> BrandDao::putAll(std::vector<BrandSnapshot> brands) { return upsertAll(_db, brandRows(brands)); }
void BrandDao::putAll(Sql& sql, const std::vector<BrandSnapshot>& brands) { upsertIn(sql, brandRows(brands)); }

QCoro::Task<> BrandDao::clear() { return clearTable<BrandTableData>(_db); }
void BrandDao::clear(Sql& sql) { deleteAll<BrandTableData>(sql); }
QStringList BrandDao::tables() { return {QString::fromLatin1(TableOf<BrandTableData>::name)}; }

// ---------------------------------------------------------------- suppliers

QCoro::Task<std::vector<SupplierSnapshot>> SupplierDao::getAll() { return _db.read([](Sql& sql) { return readSuppliers(sql); }); }

Stream<std::vector<SupplierSnapshot>> SupplierDao::watchAll() {
    // Watches the same table list under which putAll and clear write, so either of them leads to a
    // fresh read.
    return _db.watchReads<std::vector<SupplierSnapshot>>(
        schemaRegistry().withCascades(tablesOf<SupplierTableData>()), [](Sql& sql) { return readSuppliers(sql); });
}

// Goes through the list version, so a single supplier has its phone numbers renewed in the same
// way.
QCoro::Task<> SupplierDao::put(SupplierSnapshot supplier) { return putAll({std::move(supplier)}); }

QCoro::Task<> SupplierDao::putAll(std::vector<SupplierSnapshot> suppliers) {
    if (suppliers.empty()) return []() -> QCoro::Task<> { co_return; }();
    return _db.write(schemaRegistry().withCascades(tablesOf<SupplierTableData>()),
                     [suppliers](Sql& sql) { putAll(sql, suppliers); });
}

// Needs the caller's transaction: between the delete and the last loop the given suppliers have no
// phone numbers stored.
void SupplierDao::putAll(Sql& sql, const std::vector<SupplierSnapshot>& suppliers) {
    const auto kept = firstPerId(suppliers);
    if (kept.empty()) return;
    std::vector<QString> ids;
    for (const auto& s : kept) ids.push_back(s.id);
    // Clears the numbers of the given suppliers only, so a number missing from the new snapshot
    // disappears while other suppliers are left alone.
    for (const InList& in : InList::chunks(ids))
        sql.exec(QStringLiteral("DELETE FROM supplier_phone_numbers WHERE supplier_id IN ") + in.sql(), in.values());
    for (const auto& s : kept)
        upsert(sql, Companion<SupplierTableData>::of({s.id, s.externalId, s.companyId, s.name, s.debtValue, s.totalPurchasePrice,
                                                      s.totalPaidPurchasePrice, s.totalPurchaseMeasurementValue, s.balance}));
    // A second pass, so each supplier row is in place before its numbers. A number repeated in one
    // snapshot is stored once, at its first position.
    for (const auto& s : kept)
        for (const auto& phone : keepFirstPerKey(s.phoneNumbers, [](const QString& p) { return std::optional<QString>(p); }))
            insert(sql, SupplierPhoneNumberTableData{s.id, phone}, OnConflict::replace);
}

QCoro::Task<> SupplierDao::clear() {
    return _db.write(tables(), [](Sql& sql) { clear(sql); });
}

void SupplierDao::clear(Sql& sql) {
    // Child rows are removed before the suppliers they refer to.
    deleteAll<SupplierPhoneNumberTableData>(sql);
    deleteAll<SupplierTableData>(sql);
}

QStringList SupplierDao::tables() { return schemaRegistry().withCascades(tablesOf<SupplierTableData>()); }

// ---------------------------------------------------------------- measurement units

QCoro::Task<std::vector<MeasurementUnitSnapshot>> MeasurementUnitDao::getAll() {
    return _db.read([](Sql& sql) {
        std::vector<MeasurementUnitSnapshot> out;
        for (const auto& r : selectRows<MeasurementUnitTableData>(sql, QStringLiteral("ORDER BY rowid")))
            out.push_back({r.id, r.name, r.companyId, r.shortName, r.precision, r.isEditable, r.isDefault});
        return out;
    });
}

// Same pattern as brandRows: the first snapshot of an id is kept, and the values must stay in the
// field order of the row type.
static std::vector<MeasurementUnitTableData> unitRows(const std::vector<MeasurementUnitSnapshot>& units) {
    std::vector<MeasurementUnitTableData> rows;
    for (const auto& u : firstPerId(units)) rows.push_back({u.id, u.name, u.companyId, u.shortName, u.precision, u.isEditable, u.isDefault});
    return rows;
}

QCoro::Task<> MeasurementUnitDao::putAll(std::vector<MeasurementUnitSnapshot> units) { return upsertAll(_db, unitRows(units)); }
void MeasurementUnitDao::putAll(Sql& sql, const std::vector<MeasurementUnitSnapshot>& units) { upsertIn(sql, unitRows(units)); }

QCoro::Task<> MeasurementUnitDao::clear() { return clearTable<MeasurementUnitTableData>(_db); }
void MeasurementUnitDao::clear(Sql& sql) { deleteAll<MeasurementUnitTableData>(sql); }
QStringList MeasurementUnitDao::tables() { return {QString::fromLatin1(TableOf<MeasurementUnitTableData>::name)}; }

// ---------------------------------------------------------------- characteristics

QCoro::Task<std::vector<ProductCharacteristicSnapshot>> ProductCharacteristicDao::getAll() {
    return _db.read([](Sql& sql) {
        std::vector<ProductCharacteristicSnapshot> out;
        // No condition on deletedAt, so characteristics marked as deleted are returned too and the
        // caller has to tell them apart.
        for (const auto& r : selectRows<ProductCharacteristicTableData>(sql, QStringLiteral("ORDER BY rowid")))
            out.push_back({r.id, r.companyId, r.name, r.systemName, r.isEditable, r.visibleWhenDeleted, r.isDeletable, r.isDynamic,
                           r.type, r.deletedAt});
        return out;
    });
}

// Carries deletedAt over like any other column, so an upsert can mark a characteristic as deleted
// or live again.
static std::vector<ProductCharacteristicTableData> characteristicRows(const std::vector<ProductCharacteristicSnapshot>& characteristics) {
    std::vector<ProductCharacteristicTableData> rows;
    for (const auto& c : firstPerId(characteristics))
        rows.push_back({c.id, c.companyId, c.name, c.systemName, c.isEditable, c.visibleWhenDeleted, c.isDeletable, c.isDynamic,
                        c.type, c.deletedAt});
    return rows;
}

QCoro::Task<> ProductCharacteristicDao::putAll(std::vector<ProductCharacteristicSnapshot> characteristics) {
    return upsertAll(_db, characteristicRows(characteristics));
}
void ProductCharacteristicDao::putAll(Sql& sql, const std::vector<ProductCharacteristicSnapshot>& characteristics) {
    upsertIn(sql, characteristicRows(characteristics));
}

QCoro::Task<> ProductCharacteristicDao::clear() { return clearTable<ProductCharacteristicTableData>(_db); }
void ProductCharacteristicDao::clear(Sql& sql) { deleteAll<ProductCharacteristicTableData>(sql); }
QStringList ProductCharacteristicDao::tables() {
    return {QString::fromLatin1(TableOf<ProductCharacteristicTableData>::name)};
}

// ---------------------------------------------------------------- product settings

QCoro::Task<std::optional<ProductSettingsSnapshot>> ProductSettingsDao::get(QString companyId) {
    return _db.read([companyId](Sql& sql) { return readSettings(sql, companyId); });
}

Stream<std::optional<ProductSettingsSnapshot>> ProductSettingsDao::watch(const QString& companyId) {
    // The company id is captured by value, since the read is repeated long after the caller's
    // reference may have ended.
    return _db.watchReads<std::optional<ProductSettingsSnapshot>>(
        schemaRegistry().withCascades(tablesOf<ProductSettingsTableData>()),
        [companyId](Sql& sql) { return readSettings(sql, companyId); });
}

QCoro::Task<> ProductSettingsDao::clear() {
    return _db.write(schemaRegistry().withCascades(tablesOf<ProductSettingsTableData>()),
                     [](Sql& sql) { deleteAll<ProductSettingsTableData>(sql); });
}

// Being a coroutine, it delivers the two refusals below through the returned task, not from the
// call itself.
QCoro::Task<> ProductSettingsDao::replace(ProductSettingsSnapshot snapshot) {
    const QString company = snapshot.settings.companyId;
    if (company.isEmpty()) throw std::logic_error("product settings have no company id");
    for (const auto& d : snapshot.discounts)
        if (d.companyId != company) throw std::logic_error("quick discount belongs to a different company");
    auto task = _db.write(schemaRegistry().withCascades(tablesOf<ProductSettingsTableData>()), [snapshot, company](Sql& sql) {
        // Removes the settings of other companies but leaves this company's row, which the upsert
        // then updates in place. With company A stored and B given, A's row goes here and B's is
        // added below.
        sql.exec(QStringLiteral("DELETE FROM product_settings WHERE company_id != ?"), {company});
        // The old discounts are deleted and the given ones inserted, so a discount left out of the
        // snapshot disappears. The inserts come last, when the settings row they belong to exists.
        sql.exec(QStringLiteral("DELETE FROM product_setting_discounts WHERE company_id = ?"), {company});
        upsert(sql, Companion<ProductSettingsTableData>::of(snapshot.settings));
        for (const auto& d : snapshot.discounts) insert(sql, d);
    });
    co_await task;
}

}  // namespace marvo
