#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/async/detached.h"
#include "core/presentation/cubit.h"
#include "core/services/logging/log.h"
#include "core/utils/ordered_json.h"

namespace marvo {

// Saved screen state: one JSON value per storage key. Reads are synchronous (the storage keeps
// its values in memory); writes take effect for read() at once and complete when stored.
class HydratedStorage {
public:
    virtual ~HydratedStorage() = default;
    [[nodiscard]] virtual std::optional<nlohmann::ordered_json> read(const QString& key) = 0;
    virtual QCoro::Task<> write(QString key, nlohmann::ordered_json value) = 0;
    // The same value given as its compact JSON text, for a caller that assembles the text from
    // parts it has already encoded. A storage that keeps text stores it as given.
    virtual QCoro::Task<> writeText(QString key, std::string text) {
        return write(std::move(key), nlohmann::ordered_json::parse(text));
    }
    virtual QCoro::Task<> remove(QString key) = 0;
    virtual QCoro::Task<> clear() = 0;

    // The process-wide storage that start-up installs; nullptr until then.
    static HydratedStorage* instance();
    static void setInstance(HydratedStorage* storage);
};

// A saving controller was created before start-up installed the storage.
class HydratedStorageNotFoundException : public std::runtime_error {
public:
    HydratedStorageNotFoundException() : std::runtime_error("saved-state storage not found") {}
};

class InMemoryHydratedStorage final : public HydratedStorage {
public:
    [[nodiscard]] std::optional<nlohmann::ordered_json> read(const QString& key) override;
    QCoro::Task<> write(QString key, nlohmann::ordered_json value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> clear() override;
    [[nodiscard]] std::size_t size() const { return _values.size(); }

private:
    std::map<QString, nlohmann::ordered_json> _values;
};

// A controller state kept as JSON under `key` in a HydratedStorage.
template <typename State>
class JsonSavedState final : public SavedState<State> {
public:
    using ToJson = std::function<nlohmann::ordered_json(const State&)>;
    using FromJson = std::function<State(const nlohmann::ordered_json&)>;

    JsonSavedState(HydratedStorage& storage, QString key, ToJson toJson, FromJson fromJson)
        : _storage(storage), _key(std::move(key)), _toJson(std::move(toJson)), _fromJson(std::move(fromJson)) {}

    // A value that no longer converts (an older format) is logged and ignored.
    [[nodiscard]] std::optional<State> restore() override {
        auto json = _storage.read(_key);
        if (!json) return std::nullopt;
        try {
            return _fromJson(*json);
        } catch (const std::exception& e) {
            Log::e(_key + QStringLiteral(": saved state could not be restored"), e);
            return std::nullopt;
        }
    }
    void save(const State& state) override {
        nlohmann::ordered_json json;
        try {
            json = _toJson(state);
        } catch (const std::exception& e) {
            Log::e(_key + QStringLiteral(": state could not be saved"), e);
            return;
        }
        startDetached(_storage.write(_key, std::move(json)), _key + QStringLiteral(": saving state"));
    }

private:
    HydratedStorage& _storage;
    QString _key;
    ToJson _toJson;
    FromJson _fromJson;
};

// The saved state for a controller's constructor: hydrate(savedState<MyState>("MyBloc", toJson, fromJson)).
// Uses the process-wide storage unless one is given; throws HydratedStorageNotFoundException
// when there is none.
template <typename State, typename ToJson, typename FromJson>
std::unique_ptr<SavedState<State>> savedState(QString key, ToJson toJson, FromJson fromJson,
                                              HydratedStorage* storage = nullptr) {
    if (!storage) storage = HydratedStorage::instance();
    if (!storage) throw HydratedStorageNotFoundException();
    return std::make_unique<JsonSavedState<State>>(*storage, std::move(key), std::move(toJson), std::move(fromJson));
}

}  // namespace marvo
