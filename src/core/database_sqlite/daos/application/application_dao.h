#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/tables/application_table.h"

namespace marvo {

class MarvoSqliteDatabase;

// The id of the scales integration, whose activation decides whether weighted barcodes are
// looked up by their scale code.
inline const QString scalesApplicationId = QStringLiteral("b1ab72a1-1327-449f-b669-3ac34cfcadd2");

// The company's copy of the integrations catalogue, replaced whole by inbound synchronisation.
class ApplicationDao {
public:
    explicit ApplicationDao(MarvoSqliteDatabase& db) : _db(db) {}

    // Every row now and after every change; a failed read is logged and the stream goes on.
    [[nodiscard]] Stream<std::vector<ApplicationTableData>> watchAll();
    QCoro::Task<std::vector<ApplicationTableData>> getAll();
    // True when exactly the given rows are stored afterwards; an error rolls back and is raised.
    QCoro::Task<bool> replaceAll(std::vector<ApplicationTableData> rows);
    // The scales integration's row, or nothing.
    QCoro::Task<std::optional<ApplicationTableData>> get();
    QCoro::Task<> clear();

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
