/*
 * Keeps device-level settings in SQLite: saved state by key, application settings, debug proxy,
 * catalogue table layout, hidden import columns and price tag templates. Each class is a thin
 * layer that passes a lambda to the database object, with writes also naming the table they
 * change. Two tables hold a single row under a fixed id, others are keyed by company and shop, by
 * key or by template id. Several writes set just some columns of a row, so that different callers
 * can fill the same row without undoing each other's part.
 */
#include "core/database_sqlite/daos/device_settings_daos.h"

#include "core/database_sqlite/daos/sql_chunks.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/tables/app_settings_table.h"
#include "core/database_sqlite/tables/catalog_table_settings_table.h"
#include "core/database_sqlite/tables/debug_proxy_settings_table.h"
#include "core/database_sqlite/tables/hydrated_state_table.h"
#include "core/database_sqlite/tables/price_tag_template_table.h"
#include "core/database_sqlite/tables/product_import_hidden_column_table.h"

namespace marvo {

namespace {
// The id of the only row that this code reads or writes in the application settings and debug
// proxy tables. With another value, rows already stored would no longer be found.
const QString defaultId = QStringLiteral("default");

// Empty until the first setting has been written. The readers below then fall back to a
// default-built AppSettingsTableData, so the defaults in that struct are the initial settings.
std::optional<AppSettingsTableData> appSettingsRow(Sql& sql) {
    return selectOne<AppSettingsTableData>(sql, QStringLiteral("WHERE id = ?"), {defaultId});
}

// Takes the column as a member pointer, so one function serves every setting. The companion names
// just the id and that column, and no earlier read is needed: writing the locale does not carry
// along an old printer type.
template <typename M, typename V>
QCoro::Task<> writeAppSetting(MarvoSqliteDatabase& db, M AppSettingsTableData::*member, V value) {
    return db.write(tablesOf<AppSettingsTableData>(), [member, value](Sql& sql) {
        upsert(sql, AppSettingsTableCompanion().set(&AppSettingsTableData::id, defaultId).set(member, value));
    });
}
}  // namespace

QCoro::Task<QMap<QString, QString>> HydratedStateDao::readAll() {
    return _db.read([](Sql& sql) {
        QMap<QString, QString> out;
        // The map orders entries by key, so the order of the rows in the table does not matter.
        for (const auto& row : selectRows<HydratedStateTableData>(sql)) out.insert(row.key, row.value);
        return out;
    });
}

QCoro::Task<> HydratedStateDao::put(QString key, QString value) {
    // Writes the value for a new key and overwrites it for a known one.
    return _db.write(tablesOf<HydratedStateTableData>(), [key, value](Sql& sql) { upsert(sql, HydratedStateTableData{key, value}); });
}

QCoro::Task<> HydratedStateDao::deleteByKey(QString key) {
    return _db.write(tablesOf<HydratedStateTableData>(),
                     [key](Sql& sql) { sql.exec(QStringLiteral("DELETE FROM hydrated_state WHERE key = ?"), {key}); });
}

QCoro::Task<> HydratedStateDao::deleteAll() {
    // The `marvo::` prefix is required: inside this class the plain name finds the member
    // deleteAll, which hides the free function template.
    return _db.write(tablesOf<HydratedStateTableData>(), [](Sql& sql) { marvo::deleteAll<HydratedStateTableData>(sql); });
}

QCoro::Task<bool> AppSettingsDao::readScaleWeight() {
    return _db.read([](Sql& sql) { return appSettingsRow(sql).value_or(AppSettingsTableData{}).readScaleWeight; });
}
QCoro::Task<QString> AppSettingsDao::readLocaleCode() {
    return _db.read([](Sql& sql) { return appSettingsRow(sql).value_or(AppSettingsTableData{}).localeCode; });
}
QCoro::Task<QString> AppSettingsDao::readPrinterType() {
    return _db.read([](Sql& sql) { return appSettingsRow(sql).value_or(AppSettingsTableData{}).printerType; });
}
QCoro::Task<std::optional<QString>> AppSettingsDao::readPriceTagId() {
    // An empty answer covers both cases: no settings row yet, and a row without a chosen price
    // tag.
    return _db.read([](Sql& sql) { return appSettingsRow(sql).value_or(AppSettingsTableData{}).priceTagId; });
}
QCoro::Task<QString> AppSettingsDao::readPriceTagQuantityMode() {
    return _db.read([](Sql& sql) { return appSettingsRow(sql).value_or(AppSettingsTableData{}).priceTagQuantityMode; });
}
QCoro::Task<> AppSettingsDao::writeReadScaleWeight(bool value) {
    return writeAppSetting(_db, &AppSettingsTableData::readScaleWeight, value);
}
QCoro::Task<> AppSettingsDao::writeLocaleCode(QString value) {
    return writeAppSetting(_db, &AppSettingsTableData::localeCode, std::move(value));
}
QCoro::Task<> AppSettingsDao::writePrinterType(QString value) {
    return writeAppSetting(_db, &AppSettingsTableData::printerType, std::move(value));
}
QCoro::Task<> AppSettingsDao::writePriceTagId(std::optional<QString> value) {
    // An empty value is passed on like any other and is set on the column, so a caller can take
    // back an earlier choice.
    return writeAppSetting(_db, &AppSettingsTableData::priceTagId, std::move(value));
}
QCoro::Task<> AppSettingsDao::writePriceTagQuantityMode(QString value) {
    return writeAppSetting(_db, &AppSettingsTableData::priceTagQuantityMode, std::move(value));
}
Stream<QString> AppSettingsDao::watchLocaleCode() {
    // Runs the same lookup and fallback as readLocaleCode, so a watcher also gets the default
    // locale while no row exists. The watch is tied to the whole table, not to the locale column.
    return _db.watchReads<QString>(tablesOf<AppSettingsTableData>(), [](Sql& sql) {
        return appSettingsRow(sql).value_or(AppSettingsTableData{}).localeCode;
    });
}

QCoro::Task<std::optional<DebugProxySettingsTableData>> DebugProxySettingsDao::read() {
    return _db.read([](Sql& sql) {
        // Unlike the application settings there is no fallback here: an empty answer tells the
        // caller that the proxy was never configured.
        return selectOne<DebugProxySettingsTableData>(sql, QStringLiteral("WHERE id = ?"), {defaultId});
    });
}

QCoro::Task<> DebugProxySettingsDao::write(bool enabled, QString host, QString port) {
    return _db.write(tablesOf<DebugProxySettingsTableData>(), [enabled, host, port](Sql& sql) {
        // Replaces all proxy settings together, so callers must pass the host and port even when
        // they only switch `enabled`.
        upsert(sql, DebugProxySettingsTableData{defaultId, enabled, host, port});
    });
}

QCoro::Task<std::optional<CatalogTableSettingsTableData>> CatalogTableSettingsDao::read(QString companyId, QString shopId) {
    return _db.read([companyId, shopId](Sql& sql) {
        // Company and shop together identify a layout. Shops of one company have separate rows,
        // and a shop without one gives an empty answer.
        return selectOne<CatalogTableSettingsTableData>(sql, QStringLiteral("WHERE company_id = ? AND shop_id = ?"),
                                                        {companyId, shopId});
    });
}

QCoro::Task<> CatalogTableSettingsDao::write(QString companyId, QString shopId, QString columnsJson, bool showByShops,
                                             QDateTime updatedAt) {
    // Captures by copy, since the lambda may run after the parameters are gone.
    return _db.write(tablesOf<CatalogTableSettingsTableData>(), [=](Sql& sql) {
        upsert(sql, CatalogTableSettingsTableData{companyId, shopId, columnsJson, showByShops, updatedAt});
    });
}

QCoro::Task<QStringList> ProductImportHiddenColumnDao::read(QString companyId, QString shopId) {
    return _db.read([companyId, shopId](Sql& sql) {
        QStringList names;
        // The statement has no ORDER BY, so callers must not rely on the order of the names. A
        // pair without stored rows gives an empty list, meaning nothing is hidden.
        Query q = sql.query(
            QStringLiteral("SELECT column_name FROM product_import_hidden_columns WHERE company_id = ? AND shop_id = ?"),
            {companyId, shopId});
        while (q.next()) names << sqlValueText(q.value(0));
        return names;
    });
}

QCoro::Task<> ProductImportHiddenColumnDao::replace(QStringList columnNames, QString companyId, QString shopId) {
    return _db.write(tablesOf<ProductImportHiddenColumnTableData>(), [columnNames, companyId, shopId](Sql& sql) {
        // Only the rows of this company and shop are removed, so the choices of other shops stay.
        // Deleting first is what makes a column visible again when it is missing from the new
        // list, and an empty list shows them all.
        sql.exec(QStringLiteral("DELETE FROM product_import_hidden_columns WHERE company_id = ? AND shop_id = ?"),
                 {companyId, shopId});
        for (const auto& name : columnNames) insert(sql, ProductImportHiddenColumnTableData{companyId, shopId, name});
    });
}

QCoro::Task<std::vector<PriceTagTemplateTableData>> PriceTagTemplateDao::readAll() {
    return _db.read([](Sql& sql) { return selectRows<PriceTagTemplateTableData>(sql, QStringLiteral("ORDER BY sort_order")); });
}

QCoro::Task<std::optional<PriceTagTemplateTableData>> PriceTagTemplateDao::readById(QString id) {
    return _db.read([id](Sql& sql) { return selectOne<PriceTagTemplateTableData>(sql, QStringLiteral("WHERE id = ?"), {id}); });
}

QCoro::Task<> PriceTagTemplateDao::writeSummaries(std::vector<PriceTagTemplateSummaryRow> summaries) {
    return _db.write(tablesOf<PriceTagTemplateTableData>(), [summaries](Sql& sql) {
        // Sets only id, name and position. For a template that is already stored, the size,
        // barcode type and properties saved by writeLayout stay in place. Templates absent from
        // the list are not removed here; deleteMissing does that.
        for (const auto& s : summaries) {
            upsert(sql, PriceTagTemplateTableCompanion()
                            .set(&PriceTagTemplateTableData::id, s.id)
                            .set(&PriceTagTemplateTableData::name, s.name)
                            .set(&PriceTagTemplateTableData::sortOrder, s.sortOrder));
        }
    });
}

QCoro::Task<> PriceTagTemplateDao::writeLayout(QString id, QString name, std::optional<double> widthMm,
                                               std::optional<double> heightMm, std::optional<QString> barcodeType,
                                               std::optional<QString> propertiesJson,
                                               std::optional<QDateTime> updatedAt) {
    return _db.write(tablesOf<PriceTagTemplateTableData>(), [=](Sql& sql) {
        // The counterpart of writeSummaries: it sets everything but the position, so loading a
        // layout does not move the template in the list. Optional values are set even when empty,
        // so an omitted width clears the stored one.
        upsert(sql, PriceTagTemplateTableCompanion()
                        .set(&PriceTagTemplateTableData::id, id)
                        .set(&PriceTagTemplateTableData::name, name)
                        .set(&PriceTagTemplateTableData::widthMm, widthMm)
                        .set(&PriceTagTemplateTableData::heightMm, heightMm)
                        .set(&PriceTagTemplateTableData::barcodeType, barcodeType)
                        .set(&PriceTagTemplateTableData::propertiesJson, propertiesJson)
                        .set(&PriceTagTemplateTableData::updatedAt, updatedAt));
    });
}

// The ids name the templates to keep, not those to delete. An empty set therefore removes every
// template, so do not pass one to mean "no change".
QCoro::Task<> PriceTagTemplateDao::deleteMissing(QSet<QString> ids) {
    return _db.write(tablesOf<PriceTagTemplateTableData>(), [ids](Sql& sql) {
        if (ids.isEmpty()) {
            deleteAll<PriceTagTemplateTableData>(sql);
            return;
        }
        // Keep-sets of any size: collect the stored ids and delete the others per chunk.
        std::vector<QString> doomed;
        Query q = sql.query(QStringLiteral("SELECT id FROM price_tag_templates"));
        // The ids are collected before the first delete, so the table is not changed while the
        // query is still walking it. With A, B, C stored and A, D to keep, B and C are deleted,
        // and D is not created.
        while (q.next()) {
            const QString id = sqlValueText(q.value(0));
            if (!ids.contains(id)) doomed.push_back(id);
        }
        for (const InList& in : InList::chunks(doomed))
            sql.exec(QStringLiteral("DELETE FROM price_tag_templates WHERE id IN ") + in.sql(), in.values());
    });
}

// Swaps the whole table for the given rows and answers whether as many rows are stored as were
// passed in. An empty list just empties the table and counts as success.
QCoro::Task<bool> PriceTagTemplateDao::replaceAll(std::vector<PriceTagTemplateRow> rows) {
    return _db.write(tablesOf<PriceTagTemplateTableData>(), [rows](Sql& sql) {
        deleteAll<PriceTagTemplateTableData>(sql);
        if (rows.empty()) return true;
        for (const auto& r : rows) {
            // A plain insert is enough, because the table was emptied just before. The values are
            // positional and must follow the field order of PriceTagTemplateTableData.
            insert(sql, PriceTagTemplateTableCompanion::of(PriceTagTemplateTableData{
                            r.id, r.name, r.widthMm, r.heightMm, r.barcodeType, r.propertiesJson, r.sortOrder, r.updatedAt}));
        }
        const auto count = sql.scalar(QStringLiteral("SELECT count(id) FROM price_tag_templates"));
        // A count that differs, or no count at all, is reported as false and not as an exception,
        // so callers have to look at the result.
        return count && std::get<qint64>(*count) == static_cast<qint64>(rows.size());
    });
}

QCoro::Task<> PriceTagTemplateDao::clear() {
    return _db.write(tablesOf<PriceTagTemplateTableData>(), [](Sql& sql) { deleteAll<PriceTagTemplateTableData>(sql); });
}

}  // namespace marvo
