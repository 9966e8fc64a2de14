/*
 * Registers small recording services in a ServiceLocator and checks when objects are built, which
 * scope owns them and in what order they go. Each Service writes its destruction to a shared
 * Journal, and the optional dispose hook writes a "stop" line there too, so a whole teardown can
 * be compared as one list. Scopes stack above a root: a lookup from outside starts at the top,
 * while a factory resolves from the scope it was registered in. The journal is declared before the
 * locator in every test, because objects still write to it while the locator is being destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/di/service_locator.h"

using marvo::ServiceLocator;
using marvo::ServiceLocatorException;

namespace {

using Journal = std::vector<std::string>;

// Records its disposal (the dispose hook) and its destruction.
struct Service {
    // Inside the initializers, name and journal mean the parameters, not the members they fill.
    Service(std::string name, Journal* journal) : name(std::move(name)), journal(journal) {}
    // Writes through journal without a check, so any Service that gets built needs a live one.
    virtual ~Service() { journal->push_back("~" + name); }
    std::string name;
    Journal* journal;
};
// Adds nothing but a type of its own, which is what the locator looks services up by.
struct Database : Service {
    using Service::Service;
};
struct Dao : Service {
    Dao(Journal* journal, std::shared_ptr<Database> db) : Service("dao", journal), db(std::move(db)) {}
    // Keeps the database alive as long as the dao. Members go before the base class, so if this
    // were the last owner, "~db" would be written ahead of "~dao".
    std::shared_ptr<Database> db;
};
struct Socket : Service {
    using Service::Service;
};
struct Engine : Service {
    using Service::Service;
};
struct Repository {
    virtual ~Repository() = default;
    virtual std::string kind() const = 0;
};
struct RealRepository : Repository {
    std::string kind() const override { return "real"; }
};

// Takes Service& so that one hook fits every recording type. The pointer is copied into the
// lambda, and the journal must live until the last disposal.
auto stopInto(Journal* journal) {
    return [journal](Service& s) { journal->push_back("stop " + s.name); };
}

TEST(ServiceLocator, singletonsLazySingletonsAndFactories) {
    Journal journal;  // outlives the locator, whose objects write to it when destroyed
    ServiceLocator locator;
    int lazyCalls = 0, factoryCalls = 0;
    // Naming the interface makes it the lookup type; without it the object would be registered as
    // RealRepository and get<Repository> would not find it.
    locator.registerSingleton<Repository>(std::make_shared<RealRepository>());
    locator.registerLazySingleton<Database>([&] {
        ++lazyCalls;
        // A factory may return a unique_ptr, which converts to the shared pointer the locator
        // hands out.
        return std::make_unique<Database>("db", &journal);
    });
    locator.registerFactory<Socket>(
        [&] { return std::make_shared<Socket>("socket" + std::to_string(++factoryCalls), &journal); });
    EXPECT_EQ(lazyCalls, 0) << "a lazy singleton must not be built before first use";
    EXPECT_EQ(locator.get<Repository>()->kind(), "real");
    EXPECT_EQ(locator.get<Database>(), locator.get<Database>());
    EXPECT_EQ(lazyCalls, 1);
    // Both sockets stay alive until the comparison ends, so the second cannot happen to reuse the
    // first one's address.
    EXPECT_NE(locator.get<Socket>(), locator.get<Socket>());
    EXPECT_EQ(factoryCalls, 2);
}

TEST(ServiceLocator, namedRegistrationsAreSeparateAndUnknownTypesGiveAClearError) {
    Journal journal;  // outlives the locator, whose objects write to it when destroyed
    ServiceLocator locator;
    locator.registerSingleton(std::make_shared<Database>("main", &journal));
    locator.registerSingleton(std::make_shared<Database>("legacy", &journal), "legacy");
    EXPECT_EQ(locator.get<Database>()->name, "main");
    EXPECT_EQ(locator.get<Database>("legacy")->name, "legacy");
    // For an unregistered type tryGet gives null, where get throws with the type's name.
    EXPECT_EQ(locator.tryGet<Socket>(), nullptr);
    try {
        (void)locator.get<Socket>();
        FAIL() << "expected an error";
    } catch (const ServiceLocatorException& e) {
        EXPECT_STREQ(e.what(), "ServiceLocator: Socket is not registered");
    }
    // The same type and the same empty name in one scope is refused rather than replaced.
    EXPECT_THROW(locator.registerSingleton(std::make_shared<Database>("again", &journal)), ServiceLocatorException);
}

TEST(ServiceLocator, popDisposesOnlyTheSessionScopeNewestFirst) {
    Journal journal;
    ServiceLocator locator;
    // The empty braces are the instance name; the dispose hook comes after it.
    locator.registerLazySingleton<Database>([&] { return std::make_shared<Database>("db", &journal); }, {},
                                            stopInto(&journal));
    locator.pushScope("session");
    locator.registerSingleton(std::make_shared<Socket>("socket", &journal), {}, stopInto(&journal));
    // The engine is registered first but created last; the dao is created in the session but
    // belongs to the session scope, while the database it pulls in belongs to the root.
    locator.registerLazySingleton<Engine>([&] { return std::make_shared<Engine>("engine", &journal); }, {},
                                          stopInto(&journal));
    // Has no dispose hook, so the dao leaves only "~dao" in the journal.
    locator.registerLazySingleton<Dao>(
        [&](ServiceLocator& l) { return std::make_shared<Dao>(&journal, l.get<Database>()); });
    (void)locator.get<Dao>();
    (void)locator.get<Engine>();
    EXPECT_EQ(locator.currentScope(), "session");

    journal.clear();
    locator.popScope();
    // Creation order was socket, dao, engine, and this is its reverse, with each hook run right
    // before the object's destruction. No "~db" appears although the dao let go of it, because the
    // root still holds the database.
    EXPECT_EQ(journal, (Journal{"stop engine", "~engine", "~dao", "stop socket", "~socket"}));
    EXPECT_EQ(locator.currentScope(), "root");
    EXPECT_EQ(locator.tryGet<Engine>(), nullptr);
    EXPECT_NE(locator.tryGet<Database>(), nullptr) << "popping the session disposed a root object";

    journal.clear();
    locator.pushScope("session");
    locator.registerLazySingleton<Engine>([&] { return std::make_shared<Engine>("engine2", &journal); });
    EXPECT_EQ(locator.get<Engine>()->name, "engine2") << "a new session must be able to register again";
    locator.popScope();
    // The session is already gone here, and the root itself cannot be popped.
    EXPECT_THROW(locator.popScope(), ServiceLocatorException);
    journal.clear();
    // Unlike popScope, this also disposes what the root holds, hook included.
    locator.reset();
    EXPECT_EQ(journal, (Journal{"stop db", "~db"}));
}

TEST(ServiceLocator, upperScopeShadowsAndAFailedOrCircularFactoryIsReported) {
    Journal journal;  // outlives the locator, whose objects write to it when destroyed
    ServiceLocator locator;
    locator.registerSingleton(std::make_shared<Database>("root", &journal));
    locator.pushScope("session");
    locator.registerSingleton(std::make_shared<Database>("session", &journal));
    EXPECT_EQ(locator.get<Database>()->name, "session");
    // Asks for its own type while being built, which must end in an exception instead of endless
    // recursion.
    locator.registerLazySingleton<Engine>([](ServiceLocator& l) {
        (void)l.get<Engine>();
        return std::make_shared<Engine>("never", nullptr);
    });
    EXPECT_THROW((void)locator.get<Engine>(), ServiceLocatorException);
    locator.popScope();
    EXPECT_EQ(locator.get<Database>()->name, "root");
}

TEST(ServiceLocator, aFactorySeesOnlyItsOwnScopeAndTheOnesBelow) {
    Journal journal;
    ServiceLocator locator;
    // A root object that would like a socket: it must never get the session's, which dies at logout.
    locator.registerLazySingleton<Engine>([&](ServiceLocator& l) {
        // Gives null even though a session socket exists by the time this runs, since the lookup
        // starts at the root, where the factory was registered.
        auto socket = l.tryGet<Socket>();
        return std::make_shared<Engine>(socket ? "engine over " + socket->name : "engine alone", &journal);
    });
    locator.registerLazySingleton<Dao>([&](ServiceLocator& l) { return std::make_shared<Dao>(&journal, l.get<Database>()); });
    locator.pushScope("session");
    locator.registerSingleton(std::make_shared<Socket>("session socket", &journal));
    locator.registerSingleton(std::make_shared<Database>("session db", &journal));
    // The session itself still sees its own objects and the root's.
    locator.registerLazySingleton<Repository>([](ServiceLocator& l) -> std::shared_ptr<Repository> {
        (void)l.get<Socket>();
        (void)l.get<Engine>();
        return std::make_shared<RealRepository>();
    });

    // First use comes with the session on top, the case in which a lookup from the current scope
    // would pick the wrong socket.
    EXPECT_EQ(locator.get<Engine>()->name, "engine alone") << "a root factory resolved a session object";
    EXPECT_NE(locator.get<Repository>(), nullptr);
    try {
        (void)locator.get<Dao>();
        FAIL() << "a root factory must not be built over the session's database";
    } catch (const ServiceLocatorException& e) {
        EXPECT_STREQ(e.what(), "ServiceLocator: Database is not registered in scope root or below");
    }
    // After the failed factory the lookups see the top scope again.
    EXPECT_EQ(locator.get<Database>()->name, "session db");
    locator.popScope();
}

// A tag type: its name member supplies the instance name, so get<Database, Legacy>() finds what is
// registered as "legacy".
struct Legacy {
    static constexpr const char* name = "legacy";
};

TEST(ServiceLocator, namedInstancesByTagAndWhetherASingletonWasMade) {
    Journal journal;
    ServiceLocator locator;
    locator.registerLazySingleton<Database>([&] { return std::make_shared<Database>("legacy", &journal); },
                                            marvo::instanceName<Legacy>());
    locator.registerFactory<Socket>([&] { return std::make_shared<Socket>("socket", &journal); });
    EXPECT_FALSE(locator.isCreated<Database>(marvo::instanceName<Legacy>()));
    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    EXPECT_EQ((locator.get<Database, Legacy>()->name), "legacy");
    EXPECT_TRUE(locator.isCreated<Database>("legacy"));
    EXPECT_EQ(locator.tryGet<Database>(), nullptr) << "the named instance is not the unnamed one";
    (void)locator.get<Socket>();
    EXPECT_FALSE(locator.isCreated<Socket>()) << "a factory never counts as made";
    // A type with no registration answers false here instead of throwing.
    EXPECT_FALSE(locator.isCreated<Engine>());
}

#ifndef NDEBUG
TEST(ServiceLocator, poppingAScopeReportsItsObjectsThatAreStillHeld) {
    Journal journal;
    ServiceLocator locator;
    // Declared after the journal, since the socket may be destroyed through this pointer and
    // writes there.
    std::shared_ptr<Socket> leaked;
    locator.pushScope("session");
    locator.registerLazySingleton<Socket>([&] { return std::make_shared<Socket>("socket", &journal); });
    locator.registerLazySingleton<Engine>([&] { return std::make_shared<Engine>("engine", &journal); });
    leaked = locator.get<Socket>();  // e.g. a root object that kept the session's socket
    (void)locator.get<Engine>();
    locator.popScope();
    // The engine was created too but nobody kept it, so the socket alone is listed.
    EXPECT_EQ(locator.stillHeldAfterLastPop(), QStringList{"Socket"});

    leaked.reset();
    locator.pushScope("session");
    locator.registerLazySingleton<Socket>([&] { return std::make_shared<Socket>("socket", &journal); });
    (void)locator.get<Socket>();
    locator.popScope();
    // The list covers the latest pop only; the earlier entry does not carry over.
    EXPECT_TRUE(locator.stillHeldAfterLastPop().isEmpty());
}
#endif

}  // namespace
