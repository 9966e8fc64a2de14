#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/catalog_snapshots.h"

// The catalogue reference stores besides categories. Each returns its rows in stored order,
// writes by keeping the first snapshot of each id and upserting (an updated row keeps its place),
// and is emptied as a whole by clear.

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

class BrandDao {
public:
    explicit BrandDao(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<std::vector<BrandSnapshot>> getAll();
    QCoro::Task<> putAll(std::vector<BrandSnapshot> brands);
    QCoro::Task<> clear();
    // The write inside the caller's transaction.
    static void putAll(Sql& sql, const std::vector<BrandSnapshot>& brands);
    // The clear inside the caller's transaction; the tables it writes.
    static void clear(Sql& sql);
    [[nodiscard]] static QStringList tables();

private:
    MarvoSqliteDatabase& _db;
};

class SupplierDao {
public:
    explicit SupplierDao(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<std::vector<SupplierSnapshot>> getAll();
    [[nodiscard]] Stream<std::vector<SupplierSnapshot>> watchAll();
    QCoro::Task<> put(SupplierSnapshot supplier);
    QCoro::Task<> putAll(std::vector<SupplierSnapshot> suppliers);
    QCoro::Task<> clear();
    // The write inside the caller's transaction.
    static void putAll(Sql& sql, const std::vector<SupplierSnapshot>& suppliers);
    // The clear inside the caller's transaction; the tables it writes.
    static void clear(Sql& sql);
    [[nodiscard]] static QStringList tables();

private:
    MarvoSqliteDatabase& _db;
};

class MeasurementUnitDao {
public:
    explicit MeasurementUnitDao(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<std::vector<MeasurementUnitSnapshot>> getAll();
    QCoro::Task<> putAll(std::vector<MeasurementUnitSnapshot> units);
    QCoro::Task<> clear();
    // The write inside the caller's transaction.
    static void putAll(Sql& sql, const std::vector<MeasurementUnitSnapshot>& units);
    // The clear inside the caller's transaction; the tables it writes.
    static void clear(Sql& sql);
    [[nodiscard]] static QStringList tables();

private:
    MarvoSqliteDatabase& _db;
};

class ProductCharacteristicDao {
public:
    explicit ProductCharacteristicDao(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<std::vector<ProductCharacteristicSnapshot>> getAll();
    QCoro::Task<> putAll(std::vector<ProductCharacteristicSnapshot> characteristics);
    QCoro::Task<> clear();
    // The write inside the caller's transaction.
    static void putAll(Sql& sql, const std::vector<ProductCharacteristicSnapshot>& characteristics);
    // The clear inside the caller's transaction; the tables it writes.
    static void clear(Sql& sql);
    [[nodiscard]] static QStringList tables();

private:
    MarvoSqliteDatabase& _db;
};

// The company's discount-limit settings with its quick discounts; one company at a time.
class ProductSettingsDao {
public:
    explicit ProductSettingsDao(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<std::optional<ProductSettingsSnapshot>> get(QString companyId);
    // The company's settings now and after every change of either table.
    [[nodiscard]] Stream<std::optional<ProductSettingsSnapshot>> watch(const QString& companyId);
    QCoro::Task<> clear();
    // Makes these settings and discounts the only ones stored. Refuses (std::logic_error, before
    // any write) settings without a company and discounts of another company.
    QCoro::Task<> replace(ProductSettingsSnapshot snapshot);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
