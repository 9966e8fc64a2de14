#include "core/di/service_locator.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/async/type_name.h"
#include "core/services/logging/log.h"

namespace marvo {

struct ServiceLocator::Scope {
    QString name;
    std::map<std::pair<std::type_index, QString>, Entry> entries;
    // Objects this scope created, in order of creation, for disposal newest first.
    std::vector<std::pair<std::type_index, QString>> created;
};

namespace {
QString describe(std::type_index type, const QString& name) {
    QString text = typeName(type.name());
    if (!name.isEmpty()) text += QStringLiteral(" named '") + name + QLatin1Char('\'');
    return text;
}
}  // namespace

ServiceLocator::ServiceLocator() {
    _scopes.push_back(std::make_unique<Scope>());
    _scopes.back()->name = QStringLiteral("root");
}

ServiceLocator::~ServiceLocator() { reset(); }

ServiceLocator& ServiceLocator::instance() {
    static ServiceLocator locator;
    return locator;
}

void ServiceLocator::add(std::type_index type, QString name, Entry entry, bool created) {
    if (created && !entry.instance) {
        throw ServiceLocatorException("ServiceLocator: " + describe(type, name).toStdString() + " registered as null");
    }
    Scope& scope = *_scopes.back();
    auto key = std::make_pair(type, name);
    if (scope.entries.contains(key)) {
        throw ServiceLocatorException("ServiceLocator: " + describe(type, name).toStdString() +
                                      " is already registered in scope " + scope.name.toStdString());
    }
    scope.entries.emplace(key, std::move(entry));
    if (created) scope.created.push_back(key);
}

std::shared_ptr<void> ServiceLocator::resolve(std::type_index type, const QString& name, bool required) {
    const auto key = std::make_pair(type, name);
    const std::size_t top = std::min(_ceiling, _scopes.size() - 1);
    for (std::size_t level = top + 1; level-- > 0;) {
        Scope* scope = _scopes[level].get();
        auto found = scope->entries.find(key);
        if (found == scope->entries.end()) continue;
        Entry& entry = found->second;
        if (entry.instance) return entry.instance;
        if (entry.creating) {
            throw ServiceLocatorException("ServiceLocator: " + describe(type, name).toStdString() +
                                          " depends on itself");
        }
        entry.creating = true;
        // The factory sees its own scope and the ones below, never a scope above it.
        const std::size_t outerCeiling = _ceiling;
        _ceiling = level;
        std::shared_ptr<void> object;
        try {
            object = entry.create(*this);
        } catch (...) {
            _ceiling = outerCeiling;
            entry.creating = false;
            throw;
        }
        _ceiling = outerCeiling;
        entry.creating = false;
        if (entry.factory) return object;
        // The factory may have registered or resolved other objects; `found` is still valid
        // (std::map), and this object is created after everything it needed.
        entry.instance = object;
        scope->created.push_back(key);
        return object;
    }
    if (!required) return nullptr;
    QString where;
    if (top + 1 < _scopes.size()) {
        where = QStringLiteral(" in scope ") + _scopes[top]->name + QStringLiteral(" or below");
    }
    throw ServiceLocatorException("ServiceLocator: " + describe(type, name).toStdString() + " is not registered" +
                                  where.toStdString());
}

bool ServiceLocator::isCreated(std::type_index type, const QString& name) const {
    const auto key = std::make_pair(type, name);
    for (auto scope = _scopes.rbegin(); scope != _scopes.rend(); ++scope) {
        auto found = (*scope)->entries.find(key);
        if (found != (*scope)->entries.end()) return found->second.instance != nullptr;
    }
    return false;
}

bool ServiceLocator::isRegistered(std::type_index type, const QString& name) const {
    const auto key = std::make_pair(type, name);
    for (const auto& scope : _scopes) {
        if (scope->entries.contains(key)) return true;
    }
    return false;
}

void ServiceLocator::pushScope(const QString& name) {
    const bool atTop = _ceiling >= _scopes.size() - 1;
    _scopes.push_back(std::make_unique<Scope>());
    _scopes.back()->name = name;
    if (atTop) _ceiling = _scopes.size() - 1;
}

void ServiceLocator::popScope() {
    if (_scopes.size() == 1) throw ServiceLocatorException("ServiceLocator: the root scope cannot be popped");
    // Detached first, so that objects being disposed of no longer resolve from it.
    std::unique_ptr<Scope> scope = std::move(_scopes.back());
    _scopes.pop_back();
    _ceiling = std::min(_ceiling, _scopes.size() - 1);
    _stillHeld.clear();
#ifndef NDEBUG
    std::vector<std::pair<QString, std::weak_ptr<void>>> watched;
#endif
    for (auto key = scope->created.rbegin(); key != scope->created.rend(); ++key) {
        Entry& entry = scope->entries.at(*key);
        auto object = std::move(entry.instance);
#ifndef NDEBUG
        watched.emplace_back(describe(key->first, key->second), object);
#endif
        if (entry.dispose) {
            try {
                entry.dispose(object.get());
            } catch (const std::exception& e) {
                Log::e(QStringLiteral("ServiceLocator: disposing of ") + describe(key->first, key->second) +
                           QStringLiteral(" failed"),
                       e);
            }
        }
        object.reset();
    }
#ifndef NDEBUG
    // Registrations (and their factories' captures) go before the check: only outside holders count.
    scope->entries.clear();
    for (const auto& [what, object] : watched) {
        if (object.expired()) continue;
        _stillHeld << what;
        Log::e(QStringLiteral("ServiceLocator: ") + what + QStringLiteral(" of scope ") + scope->name +
               QStringLiteral(" is still held after the scope was dropped"));
    }
#endif
}

QString ServiceLocator::currentScope() const { return _scopes.back()->name; }

bool ServiceLocator::hasScope(const QString& name) const {
    for (const auto& scope : _scopes) {
        if (scope->name == name) return true;
    }
    return false;
}

void ServiceLocator::reset() {
    while (_scopes.size() > 1) popScope();
    // The root goes the same way: pushed under a fresh root and popped.
    auto root = std::move(_scopes.front());
    _scopes.front() = std::make_unique<Scope>();
    _scopes.front()->name = QStringLiteral("root");
    _scopes.push_back(std::move(root));
    popScope();
}

}  // namespace marvo
