#pragma once

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/presentation/hydrated_storage.h"
#include "core/utils/ordered_json.h"

namespace marvo {

class HydratedStateDao;

// Saved screen states: an in-memory copy for synchronous reads, each change written through to
// the hydrated_state table.
class DriftHydratedStorage final : public HydratedStorage {
public:
    static QCoro::Task<std::unique_ptr<DriftHydratedStorage>> build(HydratedStateDao& dao);
    DriftHydratedStorage(HydratedStateDao& dao, QMap<QString, QString> cache) : _dao(dao), _cache(std::move(cache)) {}

    // A text that is not JSON is dropped from memory and from the table; the answer is nothing.
    [[nodiscard]] std::optional<nlohmann::ordered_json> read(const QString& key) override;
    // The copy changes at once; the row is written before the task completes.
    QCoro::Task<> write(QString key, nlohmann::ordered_json value) override;
    QCoro::Task<> writeText(QString key, std::string text) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> clear() override;

private:
    HydratedStateDao& _dao;
    QMap<QString, QString> _cache;
};

}  // namespace marvo
