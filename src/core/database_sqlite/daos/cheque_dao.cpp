/*
 * Maps receipt templates between nested snapshots and two flat tables, one for templates and one
 * for their items. A template's logo image and an item's option are optional objects in the
 * snapshot but plain columns in the row, so the conversion functions fold and unfold them. Reads
 * run through _hydrate, which groups item rows by template; writes run through _putAll, which
 * renews the items of each given template. The task-returning methods delegate to the static ones,
 * which open the transaction.
 */
#include "core/database_sqlite/daos/cheque_dao.h"

#include <QHash>

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/logged_write.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/cheque_item_table.h"
#include "core/database_sqlite/tables/cheque_table.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {
QStringList chequeTables() { return schemaRegistry().withCascades(tablesOf<ChequeTableData>()); }
}  // namespace

// Rebuilds the optional logo image from its columns. The caller supplies the items, already
// converted and in order.
ChequeSnapshot ChequeDao::_snapshot(const ChequeTableData& r, std::vector<ChequeItemSnapshot> items) {
    std::optional<ChequeLogoImageSnapshot> logoImage;
    ChequeLogoImageSnapshot image{r.logoImageId,    r.logoImageFileUrl, r.logoImageFileName,
                                  r.logoImageWidth, r.logoImageHeight,  r.logoImageXAxis,
                                  r.logoImageYAxis, r.logoImageRotation, r.logoImageContainerHeight};
    // An image equal to a default one counts as no image. A row with just the file name filled
    // differs from the default and yields an image; consequently an image whose fields are all
    // default is read back as absent.
    if (image != ChequeLogoImageSnapshot{}) logoImage = image;
    return ChequeSnapshot{r.id,
                          r.name,
                          r.companyId,
                          r.hasLogo,
                          r.logo,
                          r.localLogoUrl,
                          logoImage,
                          r.width,
                          r.length,
                          r.alignmentType,
                          r.xAxis,
                          r.yAxis,
                          r.rotation,
                          r.hasInformationBlock,
                          r.hasAdditionalInfo,
                          r.hasLowerBlock,
                          r.displayText,
                          std::move(items),
                          r.hasBarCode,
                          r.isDefault};
}

ChequeItemSnapshot ChequeDao::_item(const ChequeItemTableData& r) {
    std::optional<ChequeOptionSnapshot> option;
    ChequeOptionSnapshot o{r.optionId, r.optionBlockType, r.optionName, r.optionSequenceNumber};
    // Same rule as for the logo image: option columns that are all default mean the item has no
    // option.
    if (o != ChequeOptionSnapshot{}) option = o;
    return {r.itemId, r.chequeOptionId, r.productCharacteristicId, option, r.sequenceNumber, r.isActive};
}

ChequeTableData ChequeDao::_row(const ChequeSnapshot& s) {
    // A missing logo is written as a default image, which _snapshot turns back into none. The two
    // functions must cover the same image fields, or a value would be lost on the way.
    const ChequeLogoImageSnapshot image = s.logoImage.value_or(ChequeLogoImageSnapshot{});
    return ChequeTableData{s.id.value_or(QString()),
                           s.name,
                           s.companyId,
                           s.hasLogo,
                           s.logo,
                           s.localLogoUrl,
                           s.width,
                           s.length,
                           s.alignmentType,
                           s.xAxis,
                           s.yAxis,
                           s.rotation,
                           s.hasInformationBlock,
                           s.hasAdditionalInfo,
                           s.hasLowerBlock,
                           s.displayText,
                           s.hasBarCode,
                           s.isDefault,
                           image.id,
                           image.fileUrl,
                           image.fileName,
                           image.width,
                           image.height,
                           image.xAxis,
                           image.yAxis,
                           image.rotation,
                           image.containerHeight};
}

// The template id comes from outside because an item snapshot does not carry it; it is what
// _hydrate later groups by.
ChequeItemTableData ChequeDao::_itemRow(const QString& chequeId, const ChequeItemSnapshot& item) {
    const ChequeOptionSnapshot option = item.chequeOption.value_or(ChequeOptionSnapshot{});
    return {chequeId,          item.id,   item.chequeOptionId, item.productCharacteristicId, item.sequenceNumber,
            item.isActive,     option.id, option.blockType,    option.name,                  option.sequenceNumber};
}

std::vector<ChequeSnapshot> ChequeDao::_hydrate(Sql& sql, const std::vector<ChequeTableData>& rows, bool allTemplates) {
    if (rows.empty()) return {};
    std::vector<ChequeItemTableData> itemRows;
    // With every template requested, the whole item table is read in one go; otherwise only the
    // items of the given ids are selected.
    if (allTemplates) {
        itemRows = selectRows<ChequeItemTableData>(sql, QStringLiteral("ORDER BY rowid ASC"));
    } else {
        SqlValues ids;
        for (const auto& r : rows) ids.emplace_back(r.id);
        const InList in = InList::of(ids);
        itemRows = selectRows<ChequeItemTableData>(sql, QStringLiteral("WHERE cheque_id IN %1 ORDER BY rowid ASC").arg(in.sql()),
                                                   in.values());
    }
    QHash<QString, std::vector<ChequeItemSnapshot>> groups;
    // Items keep their rowid order within a template, the order in which _putAll inserted them.
    // They are not sorted by sequenceNumber.
    for (const auto& r : itemRows) groups[r.chequeId].push_back(_item(r));
    std::vector<ChequeSnapshot> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back(_snapshot(r, groups.value(r.id)));
    return out;
}

std::vector<ChequeSnapshot> ChequeDao::getAll(Sql& sql) {
    // Templates and items come from two selects; the transaction makes them belong to the same
    // state.
    return sql.transaction(
        [&] { return _hydrate(sql, selectRows<ChequeTableData>(sql, QStringLiteral("ORDER BY rowid ASC")), true); });
}

std::optional<ChequeSnapshot> ChequeDao::get(Sql& sql, const QString& id) {
    return sql.transaction([&]() -> std::optional<ChequeSnapshot> {
        auto row = selectOne<ChequeTableData>(sql, QStringLiteral("WHERE id = ?"), {id});
        if (!row) return std::nullopt;
        // One row in gives one snapshot out, so front() has an element here.
        return _hydrate(sql, {*row}, false).front();
    });
}

// Leaves the transaction to its callers, putAll and replaceAll. The order matters: old items out,
// templates upserted, new items in, so an item is inserted only when its template exists.
void ChequeDao::_putAll(Sql& sql, const std::vector<ChequeSnapshot>& templates) {
    std::vector<ChequeSnapshot> withId;
    // Templates with a missing or empty id are skipped silently. That also makes the later
    // dereferences of t.id valid.
    for (const auto& t : templates)
        if (t.id && !t.id->isEmpty()) withId.push_back(t);
    const auto kept = keepFirstPerKey(withId, [](const ChequeSnapshot& t) { return t.id; });
    // Nothing to store ends the work here. Under replaceAll the old rows are already deleted by
    // then, so an empty list leaves both tables empty.
    if (kept.empty()) return;
    SqlValues ids;
    for (const auto& t : kept) ids.emplace_back(*t.id);
    const InList in = InList::of(ids);
    // Only items of the given templates are removed, so an item dropped from a template disappears
    // and other templates keep theirs.
    sql.exec(QStringLiteral("DELETE FROM cheque_items WHERE cheque_id IN ") + in.sql(), in.values());
    // Every column written, NULLs included; the upsert keeps the row id and so the template's place.
    for (const auto& t : kept) upsert(sql, ChequeTableCompanion::of(_row(t)));
    // Duplicates are judged within one template: of two items with the same id the first is kept.
    for (const auto& t : kept)
        for (const auto& item : keepFirstPerKey(t.chequeItems, [](const ChequeItemSnapshot& i) { return i.id; }))
            insert(sql, _itemRow(*t.id, item), OnConflict::replace);
}

void ChequeDao::_deleteAll(Sql& sql) {
    deleteAll<ChequeItemTableData>(sql);
    deleteAll<ChequeTableData>(sql);
}

void ChequeDao::replaceAll(Sql& sql, const std::vector<ChequeSnapshot>& templates) {
    // Delete and insert share one transaction, so a failing insert does not leave the store
    // emptied.
    sql.transaction([&] {
        _deleteAll(sql);
        _putAll(sql, templates);
    });
}

void ChequeDao::putAll(Sql& sql, const std::vector<ChequeSnapshot>& templates) {
    sql.transaction([&] { _putAll(sql, templates); });
}

void ChequeDao::clear(Sql& sql) {
    sql.transaction([&] { _deleteAll(sql); });
}

Stream<std::vector<ChequeSnapshot>> ChequeDao::watchAll() {
    return _db.watchReads<std::vector<ChequeSnapshot>>(chequeTables(), [](Sql& sql) { return getAll(sql); });
}

QCoro::Task<std::vector<ChequeSnapshot>> ChequeDao::getAll() {
    return _db.read([](Sql& sql) { return getAll(sql); });
}

// A missing id gives an empty result without a read. A failed read is logged and gives the same
// empty result, so callers cannot tell it from an unknown id.
QCoro::Task<std::optional<ChequeSnapshot>> ChequeDao::get(std::optional<QString> id) {
    if (!id) co_return std::nullopt;
    try {
        auto read = _db.read([key = *id](Sql& sql) { return get(sql, key); });
        auto value = co_await read;
        co_return value;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get cheque error"), e);
    }
    co_return std::nullopt;
}

QCoro::Task<int> ChequeDao::count() {
    return _db.read([](Sql& sql) {
        const auto n = sql.scalar(QStringLiteral("SELECT COUNT(*) FROM cheques"));
        // No value, or one that reads as NULL, counts as 0.
        return n ? static_cast<int>(SqlTraits<qint64>::read(*n, "count").value_or(0)) : 0;
    });
}

QCoro::Task<bool> ChequeDao::replaceAll(std::vector<ChequeSnapshot> templates) {
    // Reports the outcome as a bool through loggedWrite, while putAll and clear return the plain
    // write task.
    return loggedWrite(_db, chequeTables(), [templates](Sql& sql) { replaceAll(sql, templates); },
                       QStringLiteral("replace cheques error"));
}

QCoro::Task<> ChequeDao::putAll(std::vector<ChequeSnapshot> templates) {
    return _db.write(chequeTables(), [templates](Sql& sql) { putAll(sql, templates); });
}

QCoro::Task<> ChequeDao::clear() {
    return _db.write(chequeTables(), [](Sql& sql) { clear(sql); });
}

}  // namespace marvo
