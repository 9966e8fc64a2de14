#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/services/logging/log.h"

namespace marvo {

enum class MissingValue { skip, deliver };
enum class EqualValues { deliver, skip };

// A watched read whose failures are logged under the store's own message and never reach the
// listener. A read answering nothing is skipped or delivered as nothing, as the store needs; with
// EqualValues::skip a value equal to the last one delivered is not delivered again.
template <typename T>
Stream<std::optional<T>> watchLogged(MarvoSqliteDatabase& db, QStringList tables,
                                     std::function<std::optional<T>(Sql&)> read, QString errorMessage,
                                     MissingValue missing, EqualValues equal) {
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    // Logging belongs to the event loop; the read runs on the database worker, so it only
    // captures its failure.
    auto source = db.watchReads<Outcome>(std::move(tables), [read](Sql& sql) {
        try {
            return Outcome{read(sql), nullptr};
        } catch (...) {
            return Outcome{std::nullopt, std::current_exception()};
        }
    });
    Stream<std::optional<T>> out;
    auto upstream = std::make_shared<Subscription>();
    auto weak = out.weakRef();
    out.setOnFirstListen([source, upstream, weak, errorMessage, missing, equal] {
        auto last = std::make_shared<std::optional<std::optional<T>>>();
        *upstream = source.listen([weak, errorMessage, missing, equal, last](const Outcome& o) {
            if (o.error) {
                Log::e(errorMessage, LogError(o.error));
                return;
            }
            if (!o.value && missing == MissingValue::skip) return;
            if (equal == EqualValues::skip && last->has_value() && **last == o.value) return;
            *last = o.value;
            if (auto s = weak.lock()) s->add(o.value);
        });
    });
    out.setOnLastCancel([upstream] { upstream->cancel(); });
    return out;
}

// The same for stores whose listeners never see an absent value.
template <typename T>
Stream<T> watchPresent(MarvoSqliteDatabase& db, QStringList tables, std::function<std::optional<T>(Sql&)> read,
                       QString errorMessage, EqualValues equal) {
    return watchLogged<T>(db, std::move(tables), std::move(read), std::move(errorMessage), MissingValue::skip, equal)
        .map([](const std::optional<T>& v) { return *v; });
}

}  // namespace marvo
