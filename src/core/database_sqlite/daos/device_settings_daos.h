/*
 * Declares asynchronous access to stored device settings and price tag templates, grouped into
 * small classes that hold nothing but a reference to one shared database. No class keeps a copy of
 * what it read, so each call goes to the database. Results and failures arrive through the
 * returned task: an exception thrown in the work surfaces where the caller awaits it. The database
 * object must outlive these classes.
 */
#pragma once

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/tables/catalog_table_settings_table.h"
#include "core/database_sqlite/tables/debug_proxy_settings_table.h"
#include "core/database_sqlite/tables/price_tag_template_table.h"

namespace marvo {

// A forward declaration is enough because this header only keeps and passes references to the
// database.
class MarvoSqliteDatabase;

// Saved screen-controller states (JSON text per storage key).
class HydratedStateDao {
public:
    explicit HydratedStateDao(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<QMap<QString, QString>> readAll();
    // Texts are taken by value because a coroutine may suspend: a reference parameter could dangle
    // once the caller's temporary is gone.
    QCoro::Task<> put(QString key, QString value);
    QCoro::Task<> deleteByKey(QString key);
    QCoro::Task<> deleteAll();

private:
    MarvoSqliteDatabase& _db;
};

// The application settings row "default"; every read falls back to the column default and every
// write changes only its own column.
class AppSettingsDao {
public:
    explicit AppSettingsDao(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<bool> readScaleWeight();
    QCoro::Task<QString> readLocaleCode();
    QCoro::Task<QString> readPrinterType();
    // The one setting here with an optional type, so "no price tag chosen" stays distinct from an
    // empty id; writePriceTagId takes the same optional.
    QCoro::Task<std::optional<QString>> readPriceTagId();
    QCoro::Task<QString> readPriceTagQuantityMode();
    QCoro::Task<> writeReadScaleWeight(bool value);
    QCoro::Task<> writeLocaleCode(QString value);
    QCoro::Task<> writePrinterType(QString value);
    QCoro::Task<> writePriceTagId(std::optional<QString> value);
    QCoro::Task<> writePriceTagQuantityMode(QString value);
    // Emits on every change of the row (no suppression of repeats).
    [[nodiscard]] Stream<QString> watchLocaleCode();

private:
    MarvoSqliteDatabase& _db;
};

class DebugProxySettingsDao {
public:
    explicit DebugProxySettingsDao(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<std::optional<DebugProxySettingsTableData>> read();
    // Enabled flag, host and port travel together, unlike the application settings with their
    // write per column. The port is text, so the signature does not enforce a number.
    QCoro::Task<> write(bool enabled, QString host, QString port);

private:
    MarvoSqliteDatabase& _db;
};

class CatalogTableSettingsDao {
public:
    explicit CatalogTableSettingsDao(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<std::optional<CatalogTableSettingsTableData>> read(QString companyId, QString shopId);
    // The caller supplies both the encoded JSON and the update time.
    QCoro::Task<> write(QString companyId, QString shopId, QString columnsJson, bool showByShops, QDateTime updatedAt);

private:
    MarvoSqliteDatabase& _db;
};

class ProductImportHiddenColumnDao {
public:
    explicit ProductImportHiddenColumnDao(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<QStringList> read(QString companyId, QString shopId);
    // Makes the stored names of that company and shop exactly these, in one transaction.
    QCoro::Task<> replace(QStringList columnNames, QString companyId, QString shopId);

private:
    MarvoSqliteDatabase& _db;
};

struct PriceTagTemplateRow {
    QString id;
    QString name;
    qint64 sortOrder = 0;
    // Unset differs from zero: a template without a known width holds nullopt, not 0.0 mm.
    std::optional<double> widthMm;
    std::optional<double> heightMm;
    std::optional<QString> barcodeType;
    std::optional<QString> propertiesJson;
    std::optional<QDateTime> updatedAt;
};

// Carries no layout fields, so a list of summaries cannot express sizes, barcode type or
// properties; those go through writeLayout or replaceAll.
struct PriceTagTemplateSummaryRow {
    QString id;
    QString name;
    qint64 sortOrder = 0;
};

class PriceTagTemplateDao {
public:
    explicit PriceTagTemplateDao(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<std::vector<PriceTagTemplateTableData>> readAll();
    QCoro::Task<std::optional<PriceTagTemplateTableData>> readById(QString id);
    QCoro::Task<> writeSummaries(std::vector<PriceTagTemplateSummaryRow> summaries);
    // Has no sort order parameter, so a caller that needs to set the order must use a summary or a
    // full row.
    QCoro::Task<> writeLayout(QString id, QString name, std::optional<double> widthMm, std::optional<double> heightMm,
                              std::optional<QString> barcodeType, std::optional<QString> propertiesJson,
                              std::optional<QDateTime> updatedAt);
    QCoro::Task<> deleteMissing(QSet<QString> ids);
    // Replaces the whole table in one transaction; true when the stored count equals the list's.
    QCoro::Task<bool> replaceAll(std::vector<PriceTagTemplateRow> rows);
    QCoro::Task<> clear();

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
