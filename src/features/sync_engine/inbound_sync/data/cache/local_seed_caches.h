#pragma once

// Seed files for the first load of products, orders and customers: JSON files the program reads
// when the server cannot deliver its bootstrap cache. They are read only from the program's own
// application-data folder (never from the user's documents, where anything may be dropped), file
// by file, each parsed on the JSON worker and checked row by row before a single row is handed on.

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "features/sync_engine/inbound_sync/domain/entities/sync_customer_entity.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_order_entity.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_product_entity.h"

namespace marvo {

// The seed folder (or a file of it) could not be listed or read; `path` names it.
class LocalCacheFileSystemException : public std::runtime_error {
public:
    LocalCacheFileSystemException(const QString& message, QString path)
        : std::runtime_error((message + QStringLiteral(" (") + path + u')').toStdString()), _path(std::move(path)) {}
    [[nodiscard]] const QString& path() const { return _path; }

private:
    QString _path;
};

// What distinguishes the three seed kinds.
enum class SeedCacheKind { products, orders, customers };

// The files of one seed folder, read one at a time. `next` parses the next file on the JSON worker
// and gives its rows of the current company (possibly none); nothing once every file was read. The
// first failure ends the reading: it is thrown by `next` after the batches already given, and
// every later call throws it again. Rows are only handed on once the whole file passed the checks.
template <class Entity>
class SeedCacheReader {
public:
    using Parse = std::function<std::vector<Entity>(const QString& path, const QString& companyId)>;
    SeedCacheReader(SeedCacheKind kind, QString companyId, QString folder, Parse parse)
        : _kind(kind), _companyId(std::move(companyId)), _folder(std::move(folder)), _parse(std::move(parse)) {}

    QCoro::Task<std::optional<std::vector<Entity>>> next();
    [[nodiscard]] const QString& folder() const { return _folder; }

private:
    void _list();

    SeedCacheKind _kind;
    QString _companyId;
    QString _folder;
    Parse _parse;
    bool _listed = false;
    QStringList _files;
    qsizetype _nextFile = 0;
    qint64 _total = 0;
    std::exception_ptr _failure;
};

// One seed folder: <base>/marvo/<kind>-cache. `companyId` and `baseFolder` are asked when reading
// starts, so a company signed in later is seen.
template <class Entity>
class LocalSeedCacheDataSource {
public:
    using Provider = std::function<QString()>;
    LocalSeedCacheDataSource(SeedCacheKind kind, Provider companyId, Provider baseFolder)
        : _kind(kind), _companyId(std::move(companyId)), _baseFolder(std::move(baseFolder)) {}

    // Throws std::logic_error ("Cannot read product cache without a company") when no company is
    // signed in; everything else is reported by the reader.
    [[nodiscard]] SeedCacheReader<Entity> read() const;
    [[nodiscard]] QString folder() const;

private:
    SeedCacheKind _kind;
    Provider _companyId;
    Provider _baseFolder;
};

class LocalProductCacheDataSource : public LocalSeedCacheDataSource<SyncProductEntity> {
public:
    LocalProductCacheDataSource(Provider companyId, Provider baseFolder)
        : LocalSeedCacheDataSource(SeedCacheKind::products, std::move(companyId), std::move(baseFolder)) {}
    [[nodiscard]] SeedCacheReader<SyncProductEntity> readProducts() const { return read(); }
};
class LocalOrderCacheDataSource : public LocalSeedCacheDataSource<SyncOrderEntity> {
public:
    LocalOrderCacheDataSource(Provider companyId, Provider baseFolder)
        : LocalSeedCacheDataSource(SeedCacheKind::orders, std::move(companyId), std::move(baseFolder)) {}
    [[nodiscard]] SeedCacheReader<SyncOrderEntity> readOrders() const { return read(); }
};
class LocalCustomerCacheDataSource : public LocalSeedCacheDataSource<SyncCustomerEntity> {
public:
    LocalCustomerCacheDataSource(Provider companyId, Provider baseFolder)
        : LocalSeedCacheDataSource(SeedCacheKind::customers, std::move(companyId), std::move(baseFolder)) {}
    [[nodiscard]] SeedCacheReader<SyncCustomerEntity> readCustomers() const { return read(); }
};

extern template class SeedCacheReader<SyncProductEntity>;
extern template class SeedCacheReader<SyncOrderEntity>;
extern template class SeedCacheReader<SyncCustomerEntity>;
extern template class LocalSeedCacheDataSource<SyncProductEntity>;
extern template class LocalSeedCacheDataSource<SyncOrderEntity>;
extern template class LocalSeedCacheDataSource<SyncCustomerEntity>;

}  // namespace marvo
