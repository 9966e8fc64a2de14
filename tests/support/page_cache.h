#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <sqlite3.h>

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "support/run_sync.h"

namespace marvo::test {

// One of a connection's counters (SQLITE_DBSTATUS_...), run on that connection's thread.
inline int connectionStatus(Sql& sql, int counter) {
    int current = 0;
    int highest = 0;
    sqlite3_db_status(sql.handle(), counter, &current, &highest, 0);
    return current;
}

// A connection's page cache in KB.
inline int cachedKb(Sql& sql) { return connectionStatus(sql, SQLITE_DBSTATUS_CACHE_USED) / 1024; }

// The pages a connection has written out ahead of their transaction's commit so far.
inline int spilledPages(Sql& sql) { return connectionStatus(sql, SQLITE_DBSTATUS_CACHE_SPILL); }

// Whether the writing connection's cache holds no more than a large write leaves once it is given
// back (a page or so over it: the read that asks reads some), or well over that: as full as reads
// fill it.
inline bool givenBack(int kb) { return kb < MarvoSqliteDatabase::cacheKeptAfterWriteKb + 1024; }
inline bool wellOverWhatIsGivenBack(int kb) { return kb > MarvoSqliteDatabase::cacheKeptAfterWriteKb + 4096; }

// Waits until a read finds the writing connection's cache given back; false when it never is. (A
// read a tenth of a second apart at most: the worker then has nothing to do.)
inline bool writersCacheGivenBack(MarvoSqliteDatabase& db) {
    QElapsedTimer since;
    since.start();
    return QTest::qWaitFor(
        [&] {
            if (since.elapsed() < 100) return false;
            since.restart();
            return givenBack(runSync(db.read([](Sql& sql) { return cachedKb(sql); })));
        },
        20000);
}

}  // namespace marvo::test
