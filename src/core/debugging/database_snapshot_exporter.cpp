#include "core/debugging/database_snapshot_exporter.h"

#include <QtConcurrent/QtConcurrentRun>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <qcoro/qcorofuture.h>

#include <exception>

#include "core/database_sqlite/marvo_sqlite_database.h"

namespace marvo {

QCoro::Task<> SqliteFileSnapshotExporter::exportSnapshot(QString path) {
    const std::string source = _databasePath.toStdString();
    const std::string target = path.toStdString();
    // Named first: GCC 12 destroys temporaries inside a co_await expression twice.
    auto copy = [source, target]() -> std::exception_ptr {
        try {
            SQLite::Database db(source, SQLite::OPEN_READONLY, 5000);
            SQLite::Statement vacuum(db, "VACUUM INTO ?");
            vacuum.bind(1, target);
            vacuum.exec();
            MarvoSqliteDatabase::blankSecretsInCopy(QString::fromStdString(target));
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    };
    QFuture<std::exception_ptr> done = QtConcurrent::run(copy);
    std::exception_ptr failure = co_await done;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace marvo
