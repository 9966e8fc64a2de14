#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <type_traits>
#include <utility>

namespace marvo {

// get<T>() for a type (and name) that no scope has registered, or a registration that clashes.
class ServiceLocatorException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The typed service locator: a stack of scopes (the root scope at the bottom, the session scope
// pushed over it). A lookup from outside searches from the top scope down. Registrations are keyed
// by type and an optional instance name (a tag type, see InstanceTag). Only composition code and
// views call it; classes take their dependencies in the constructor.
//
// Scope safety: while a registration's factory runs, lookups see only the scope it was registered
// in and the scopes below it. So a root object can never be built over a session object that
// goes at logout: asking for one fails as "not registered" instead of capturing it.
//
// Objects are held as shared_ptr. Popping a scope disposes of the objects that scope created,
// newest first: its dispose hook runs (if any), then the scope lets go of the object (which is
// destroyed unless somebody still holds it). In debug builds the pop then checks that nobody
// still holds one of them and logs each one that is still held (stillHeldAfterLastPop lists
// them). Objects from registerFactory belong to the caller.
// A named instance is spelled as a tag type, so a typo is a compile error:
//   struct VersionClient { static constexpr const char* name = "versionDio"; };
//   locator.get<HttpClient, VersionClient>();
template <typename Tag>
[[nodiscard]] QString instanceName() {
    return QString::fromLatin1(Tag::name);
}

class ServiceLocator {
public:
    template <typename T>
    using Dispose = std::function<void(T&)>;

    ServiceLocator();
    ~ServiceLocator();
    ServiceLocator(const ServiceLocator&) = delete;
    ServiceLocator& operator=(const ServiceLocator&) = delete;

    // The process-wide locator used by composition code.
    static ServiceLocator& instance();

    // Registers an existing object; it counts as created now.
    template <typename T>
    void registerSingleton(std::shared_ptr<T> instance, QString name = {},
                           std::type_identity_t<Dispose<T>> dispose = {}) {
        auto entry = makeEntry<T>(std::move(dispose));
        entry.instance = std::move(instance);
        add(typeid(T), std::move(name), std::move(entry), true);
    }
    // Registers a factory called on the first get(); the object is created once.
    // `factory` is callable as () or (ServiceLocator&) and returns a unique_ptr or shared_ptr.
    template <typename T, typename F>
    void registerLazySingleton(F factory, QString name = {}, std::type_identity_t<Dispose<T>> dispose = {}) {
        auto entry = makeEntry<T>(std::move(dispose));
        entry.create = erase<T>(std::move(factory));
        add(typeid(T), std::move(name), std::move(entry), false);
    }
    // Registers a factory called on every get(); the caller owns what it returns.
    template <typename T, typename F>
    void registerFactory(F factory, QString name = {}) {
        auto entry = makeEntry<T>({});
        entry.create = erase<T>(std::move(factory));
        entry.factory = true;
        add(typeid(T), std::move(name), std::move(entry), false);
    }

    // The registered object; throws ServiceLocatorException when nothing is registered.
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> get(const QString& name = {}) {
        return std::static_pointer_cast<T>(resolve(typeid(T), name, true));
    }
    // As get(), but nullptr when nothing is registered.
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> tryGet(const QString& name = {}) {
        return std::static_pointer_cast<T>(resolve(typeid(T), name, false));
    }
    template <typename T>
    [[nodiscard]] bool isRegistered(const QString& name = {}) const {
        return isRegistered(typeid(T), name);
    }
    // The named forms, by tag type.
    template <typename T, typename Tag>
    [[nodiscard]] std::shared_ptr<T> get() {
        return get<T>(instanceName<Tag>());
    }
    template <typename T, typename Tag>
    [[nodiscard]] std::shared_ptr<T> tryGet() {
        return tryGet<T>(instanceName<Tag>());
    }
    // Whether the registration's single object has been made already; a factory or an unknown
    // registration is false. Teardown asks this so that it never builds a service only to close it.
    template <typename T>
    [[nodiscard]] bool isCreated(const QString& name = {}) const {
        return isCreated(typeid(T), name);
    }

    // Opens a scope above the current one; registrations go to the top scope.
    void pushScope(const QString& name);
    // Disposes of the top scope's objects (newest first) and drops its registrations. The root
    // scope cannot be popped.
    void popScope();
    [[nodiscard]] QString currentScope() const;
    [[nodiscard]] bool hasScope(const QString& name) const;
    // Pops every scope but the root, then disposes of the root's objects too (process end, tests).
    void reset();
    // Debug builds: the objects of the last popped scope that somebody still held after the pop
    // (type and instance name); always empty in release builds.
    [[nodiscard]] const QStringList& stillHeldAfterLastPop() const { return _stillHeld; }

    struct Entry {
        std::function<std::shared_ptr<void>(ServiceLocator&)> create;
        std::function<void(void*)> dispose;
        std::shared_ptr<void> instance;
        bool factory = false;
        bool creating = false;
    };

private:
    template <typename T>
    static Entry makeEntry(Dispose<T> dispose) {
        Entry entry;
        if (dispose) {
            entry.dispose = [dispose = std::move(dispose)](void* object) { dispose(*static_cast<T*>(object)); };
        }
        return entry;
    }
    template <typename T, typename F>
    static std::function<std::shared_ptr<void>(ServiceLocator&)> erase(F factory) {
        return [factory = std::move(factory)](ServiceLocator& locator) -> std::shared_ptr<void> {
            if constexpr (std::is_invocable_v<F&, ServiceLocator&>) {
                return std::shared_ptr<T>(factory(locator));
            } else {
                return std::shared_ptr<T>(factory());
            }
        };
    }

    void add(std::type_index type, QString name, Entry entry, bool created);
    std::shared_ptr<void> resolve(std::type_index type, const QString& name, bool required);
    [[nodiscard]] bool isRegistered(std::type_index type, const QString& name) const;
    [[nodiscard]] bool isCreated(std::type_index type, const QString& name) const;

    struct Scope;
    std::vector<std::unique_ptr<Scope>> _scopes;
    // The highest scope a lookup may see: the top, or, while a factory runs, its own scope.
    std::size_t _ceiling = 0;
    QStringList _stillHeld;
};

}  // namespace marvo
