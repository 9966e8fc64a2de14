/*
 * Loads seed rows from a folder of JSON files and turns them into sync entities of one company.
 * The data source settles company and folder, then hands out a reader; the reader lists the folder
 * on its first call and sends one file per call to the JSON worker, where parsing, mapping and the
 * row checks take place. Position, row total and first failure live in the reader, so each call
 * has to be awaited before the next one starts.
 */
#include "features/sync_engine/inbound_sync/data/cache/local_seed_caches.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

#include "core/network/clients/customers/customer_records.h"
#include "core/network/clients/orders/order_dto.h"
#include "core/network/clients/products/product_dto.h"
#include "core/network/json_record.h"
#include "core/network/json_worker.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_customer_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_order_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_product_mappers.h"

namespace marvo {

namespace {

struct KindTexts {
    const char* word;        // "product"
    const char* plural;      // "products": also the member name of an object document
    const char* folderName;  // "product-cache"
    const char* capital;     // "Product"
};

// The switch has no default, so a compiler can warn when a new enumerator lacks its texts. The
// empty texts after it are reached just by a value outside the enumerators.
KindTexts textsOf(SeedCacheKind kind) {
    switch (kind) {
    case SeedCacheKind::products: return {"product", "products", "product-cache", "Product"};
    case SeedCacheKind::orders: return {"order", "orders", "order-cache", "Order"};
    case SeedCacheKind::customers: return {"customer", "customers", "customer-cache", "Customer"};
    }
    return {"", "", "", ""};
}

QString l1(const char* text) { return QString::fromLatin1(text); }

// Declared without a body: an entity type without its own specialisation below fails at link time
// instead of being mapped in some general way.
template <class Entity>
Entity toEntity(const Json& row);
template <>
SyncProductEntity toEntity<SyncProductEntity>(const Json& row) {
    return SyncProductEntityMapper::toEntity(fromJson<products::ProductDto>(row));
}
template <>
SyncOrderEntity toEntity<SyncOrderEntity>(const Json& row) {
    return SyncOrderEntityMapper::toEntity(fromJson<orders::OrderDto>(row));
}
template <>
SyncCustomerEntity toEntity<SyncCustomerEntity>(const Json& row) {
    return SyncCustomerEntityMapper::toEntity(fromJson<customers::CustomerDto>(row));
}

// Runs on the JSON worker: plain values in, plain values out.
template <class Entity>
std::vector<Entity> parseSeedFile(SeedCacheKind kind, const QString& path, const QString& companyId) {
    const KindTexts t = textsOf(kind);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LocalCacheFileSystemException(QStringLiteral("Cannot read local %1 cache file").arg(l1(t.word)), path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw LocalCacheFileSystemException(QStringLiteral("Cannot read local %1 cache file").arg(l1(t.word)), path);
    // Decoding replaces malformed UTF-8 by U+FFFD, so encoding again gives other bytes: a lone FF
    // comes back as EF BF BD and the file is refused. Without this, damaged names could be stored
    // with replacement characters.
    if (QString::fromUtf8(bytes).toUtf8() != bytes)
        throw FormatException(QStringLiteral("Invalid local %1 cache").arg(l1(t.word)), path);
    Json document;
    try {
        document = parseJsonBody(bytes);
    } catch (const FormatException&) {
        throw FormatException(QStringLiteral("Invalid local %1 cache").arg(l1(t.word)), path);
    }
    // Two layouts are accepted: a bare array, or an object that holds the array under the plural
    // name, such as "products". An object without that member leaves a null pointer, refused below
    // together with the non-arrays.
    const Json* list = &document;
    if (document.is_object()) {
        const auto it = document.find(t.plural);
        list = it == document.end() ? nullptr : &*it;
    }
    if (list == nullptr || !list->is_array())
        throw FormatException(QStringLiteral("Invalid local %1 cache").arg(l1(t.word)), path);

    std::vector<Entity> kept;
    for (const Json& row : *list) {
        if (!row.is_object()) throw FormatException(QStringLiteral("Invalid %1 cache record").arg(l1(t.word)), path);
        std::optional<Entity> entity;
        try {
            entity.emplace(toEntity<Entity>(row));
        } catch (const std::exception&) {
            // A row whose members have the wrong kinds is not a transfer object of this kind.
            throw FormatException(QStringLiteral("Invalid %1 cache record").arg(l1(t.word)), path);
        }
        // Checked before the company, so a row of another company without an id still fails the
        // whole file.
        if (!entity->id || entity->id->isEmpty())
            throw FormatException(QStringLiteral("%1 cache record has no id").arg(l1(t.capital)), path);
        // A row without a company compares as an empty text and is skipped, since read() refuses
        // an empty current company.
        if (entity->companyId.value_or(QString()) != companyId) continue;
        kept.push_back(std::move(*entity));
    }
    return kept;
}

}  // namespace

template <class Entity>
void SeedCacheReader<Entity>::_list() {
    _listed = true;
    const KindTexts t = textsOf(_kind);
    const QFileInfo folderInfo(_folder);
    // The folder must be a real folder of its own: a link could point the program at any files.
    if (!folderInfo.exists() || !folderInfo.isDir() || folderInfo.isSymLink())
        throw LocalCacheFileSystemException(QStringLiteral("No local %1 cache folder").arg(l1(t.word)), _folder);
    const QDir dir(_folder);
    const auto entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot | QDir::Hidden);
    QStringList files;
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile() || entry.isSymLink()) continue;
        if (!entry.fileName().toLower().endsWith(QStringLiteral(".json"))) continue;
        files.append(entry.absoluteFilePath());
    }
    std::sort(files.begin(), files.end());  // by full path, code-unit order: "A.JSON" before "b.json"
    if (files.isEmpty())
        throw LocalCacheFileSystemException(QStringLiteral("No local %1 cache JSON files").arg(l1(t.word)), _folder);
    _files = files;
}

template <class Entity>
QCoro::Task<std::optional<std::vector<Entity>>> SeedCacheReader<Entity>::next() {
    if (_failure) std::rethrow_exception(_failure);
    try {
        if (!_listed) _list();
        if (_nextFile >= _files.size()) {
            // Reached once the files are used up. Two files with 0 and 0 kept rows end in an
            // error, whereas 0 and 3 end normally, so a caller does not take a seed without rows
            // for a finished load.
            if (_total == 0) {
                const KindTexts t = textsOf(_kind);
                throw FormatException(QStringLiteral("Local %1 cache has no %2 for the current company")
                                          .arg(l1(t.word), l1(t.plural)));
            }
            co_return std::nullopt;
        }
        const QString path = _files.at(_nextFile++);
        auto parse = _parse;
        const QString company = _companyId;
        // The job captures copies, so the worker thread touches none of the reader's members.
        auto work = JsonWorker::execute([parse, path, company] { return parse(path, company); });
        std::vector<Entity> batch = co_await work;
        _total += static_cast<qint64>(batch.size());
        co_return batch;
    } catch (...) {
        // Kept for later calls: after a failure the reader does not go on with the following file,
        // although the index has already moved past the bad one.
        _failure = std::current_exception();
    }
    std::rethrow_exception(_failure);
}

template <class Entity>
QString LocalSeedCacheDataSource<Entity>::folder() const {
    return QDir(_baseFolder()).filePath(QStringLiteral("marvo/") + l1(textsOf(_kind).folderName));
}

template <class Entity>
SeedCacheReader<Entity> LocalSeedCacheDataSource<Entity>::read() const {
    const QString company = _companyId();
    if (company.isEmpty())
        throw std::logic_error(QStringLiteral("Cannot read %1 cache without a company").arg(l1(textsOf(_kind).word)).toStdString());
    const SeedCacheKind kind = _kind;
    // Captures the kind by value, so the reader does not depend on this data source staying alive.
    return SeedCacheReader<Entity>(kind, company, folder(), [kind](const QString& path, const QString& companyId) {
        return parseSeedFile<Entity>(kind, path, companyId);
    });
}

// The template bodies live in this file and the header declares these instantiations extern, so a
// further entity type needs a line in both places.
template class SeedCacheReader<SyncProductEntity>;
template class SeedCacheReader<SyncOrderEntity>;
template class SeedCacheReader<SyncCustomerEntity>;
template class LocalSeedCacheDataSource<SyncProductEntity>;
template class LocalSeedCacheDataSource<SyncOrderEntity>;
template class LocalSeedCacheDataSource<SyncCustomerEntity>;

}  // namespace marvo
