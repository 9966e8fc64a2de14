/*
 * Keeps a hand-written table of the inbound sync resources and compares the built registry with it
 * row by row, so a change to the registry needs the same change here, in the same place. A second
 * test joins all links between resources into one graph and shows that they can be put in a
 * working order. The other tests cover which permission slugs open which gate, and how the
 * repository turns the stored permission tree into a snapshot, including the cases where there is
 * no tree or it cannot be read.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <set>

#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/local_source/sync_session_context.h"
#include "core/services/localization/localization.h"
#include "database/database_test_support.h"
#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"
#include "features/sync_engine/inbound_sync/data/repositories/sync_permission_repository_impl.h"
#include "products/product_fixtures.h"

using namespace marvo;
using namespace marvo::test;
using std::chrono::seconds;

namespace {

// One registry row as the table of resources reads: dependencies as "name" or "name<=seconds",
// cadence -1 for none, the gate by name ("" for none).
struct Row {
    // Must be the exact name of an enumeration value. The names in dependsOn and after are looked
    // up the same way, and an unknown one fails the test.
    const char* resource;
    SyncWritePolicy policy;
    bool first;
    int cadence;
    const char* dependsOn;
    // Plain names separated by commas. An age limit works only in dependsOn; here "<=" would be
    // taken as part of the name.
    const char* after;
    const char* gate;
    bool exclusive;
    // In seconds, like the cadence.
    int timeout;
    const char* endpoint;
};

using P = SyncWritePolicy;
// The order counts: row i is compared with entry i of the registry, so a resource inserted in only
// one of the two shifts every row after it.
const Row registryTable[] = {
    {"serverUtcTime", P::snapshot, true, 1800, "", "", "", false, 300, "/v1/system/current-utc-time"},
    {"configurations", P::snapshot, true, 600, "", "", "", false, 300, "conf.json"},
    {"deviceId", P::snapshot, true, -1, "", "", "", false, 300, "local"},
    {"userSelf", P::snapshot, true, 300, "", "", "", false, 300, "/v1/user-self"},
    {"userPermissions", P::snapshot, true, 300, "", "", "", false, 300, "/v2/user/{id}/permissions"},
    {"users", P::snapshot, true, 300, "", "userSelf", "", false, 300, "/v1/user"},
    {"company", P::snapshot, true, 300, "serverUtcTime<=86400", "", "", false, 300, "/v1/company"},
    {"companyCurrencies", P::snapshot, true, 3600, "company", "", "", false, 300, "/v2/company-currencies"},
    {"shops", P::snapshot, true, 3600, "company", "", "", false, 300, "/v1/shop"},
    {"companyPaymentTypes", P::snapshot, true, 3600, "company", "", "", false, 300, "/v1/company-payment-type"},
    {"cheques", P::snapshot, true, 3600, "company", "", "", false, 600, "/v1/cheque"},
    {"cashBoxes", P::snapshot, true, 3600, "users,shops", "", "cashboxes", false, 300, "/v1/cash-box"},
    {"orderPrefix", P::snapshot, true, 86400, "deviceId", "", "", false, 300, "/v1/order-number-prefix"},
    {"applications", P::snapshot, true, 300, "company", "", "", false, 300, "/v1/application"},
    {"productSettings", P::snapshot, true, 1800, "company", "", "", false, 300, "/v2/product-setting"},
    {"loyaltyProgram", P::snapshot, false, -1, "company", "", "", false, 300, "/v1/loyalty-program"},
    {"categories", P::snapshot, false, 1800, "userPermissions", "", "products", false, 300, "/v2/category-list"},
    {"brands", P::snapshot, false, 1800, "userPermissions", "", "catalog", false, 300, "/v2/brand"},
    {"suppliers", P::snapshot, false, 1800, "userPermissions", "", "catalog", false, 300, "/v2/supplier"},
    {"productCharacteristics", P::snapshot, false, 1800, "userPermissions", "", "catalog", false, 300,
     "/v2/product-characteristic"},
    {"measurementUnits", P::snapshot, false, 3600, "userPermissions", "", "", false, 300, "/v2/measurement-unit"},
    {"priceTags", P::snapshot, false, 3600, "userPermissions", "", "catalog", false, 600, "/v1/price-tag"},
    {"productsBootstrap", P::bootstrap, true, 900, "configurations<=900,userPermissions", "serverUtcTime", "products",
     true, 900, "/v2/product-search/cache"},
    {"ordersBootstrap", P::bootstrap, true, 900, "configurations<=900,company,serverUtcTime", "", "orders", true, 900,
     "/v2/order-by-date-with-items/cache"},
    {"customersBootstrap", P::bootstrap, true, 900, "configurations<=900", "", "", true, 900, "/v1/customer/cache"},
    {"productsDelta", P::delta, false, 60, "configurations<=900,productsBootstrap", "", "products", true, 300,
     "/v2/product-search"},
    {"ordersDelta", P::delta, false, 60, "configurations,company,serverUtcTime,ordersBootstrap", "", "orders", false,
     300, "/v3/order-search"},
    {"customersDelta", P::delta, false, 120, "configurations,customersBootstrap", "", "", false, 300, "/v1/customer"},
    {"clientDebts", P::delta, false, 300, "configurations,customersDelta", "", "debts", false, 300, "/v1/debt"},
    {"deletedProductsReconcile", P::reconcile, false, 21600, "productsBootstrap", "productsDelta", "products", false,
     1800, "/v2/product-search-with-filters"},
};

// Reports an unknown name as a failure and then returns some valid resource, so that the caller
// can finish its list. The test has already failed by then, whatever the comparison says.
SyncResource resourceNamed(const QString& name) {
    const auto r = enumFromName<SyncResource>(name);
    if (!r) ADD_FAILURE() << "unknown resource " << name.toStdString();
    return r.value_or(SyncResource::serverUtcTime);
}

std::vector<SyncDependency> dependenciesOf(const char* text) {
    std::vector<SyncDependency> out;
    // Without SkipEmptyParts an empty text would give one empty name, and the lookup would fail
    // for each resource that has no dependencies. Spaces are not trimmed, so the table must not
    // contain them.
    for (const QString& part : QString(text).split(',', Qt::SkipEmptyParts)) {
        const QStringList pieces = part.split("<=");
        // For "configurations<=900,userPermissions" the first part splits in two and becomes a
        // dependency that may be at most 900 seconds old. The second has no limit, and for it one
        // earlier success of any age is enough.
        if (pieces.size() == 2) {
            out.push_back({resourceNamed(pieces[0]), DependencyFreshness::maxAge, seconds(pieces[1].toInt())});
        } else {
            out.push_back({resourceNamed(part), DependencyFreshness::everSucceeded, std::nullopt});
        }
    }
    return out;
}

std::vector<SyncResource> resourcesOf(const char* text) {
    std::vector<SyncResource> out;
    for (const QString& part : QString(text).split(',', Qt::SkipEmptyParts)) out.push_back(resourceNamed(part));
    return out;
}

// A session with fixed answers, of which only the administrator flag can be changed by a test.
class FakeSession : public SyncSessionContext {
public:
    bool admin = false;
    QString companyId() const override { return "c1"; }
    QString deviceId() const override { return ""; }
    bool isAdmin() const override { return admin; }
    QString lastDateTimeOnline() const override { return ""; }
    QString orderPrefix() const override { return ""; }
    qint64 orderSequence() const override { return 0; }
};

PermissionNodeSnapshot node(const char* slug, bool active, std::vector<PermissionNodeSnapshot> children = {}) {
    PermissionNodeSnapshot n;
    // Built from slug and state, so node("orders", true) gets node-orders-on. Two nodes with the
    // same slug and state would share an id, so a tree should not repeat such a pair.
    n.id = QString("node-") + slug + (active ? "-on" : "-off");
    n.slug = QString(slug);
    n.isActive = active;
    n.children = std::move(children);
    return n;
}

}  // namespace

TEST(InboundResourceRegistry, describesTheThirtyResourcesAsTheTableSays) {
    const auto registry = InboundSyncResourceRegistry::build();
    // The loop indexes both lists with the same number, so different sizes have to end the test
    // here.
    ASSERT_EQ(registry.size(), std::size(registryTable));
    for (std::size_t i = 0; i < registry.size(); ++i) {
        const Row& row = registryTable[i];
        const SyncResourceDescriptor& d = registry[i];
        SCOPED_TRACE(row.resource);
        // Turned into a std::string so that the characters are compared and not two pointers.
        EXPECT_EQ(enumName(d.resource), std::string(row.resource));
        EXPECT_EQ(d.writePolicy, row.policy);
        EXPECT_EQ(d.requiredForInitialFlow, row.first);
        // Only a negative number means no cadence; the loyalty program and the device id have
        // none.
        EXPECT_EQ(d.cadence, row.cadence < 0 ? std::nullopt : std::optional(seconds(row.cadence)));
        // Compares whole vectors, so the order of the names in the table has to match the registry
        // too.
        EXPECT_EQ(d.dependsOn, dependenciesOf(row.dependsOn));
        EXPECT_EQ(d.after, resourcesOf(row.after));
        // An absent permission and an empty gate text both become an empty string, which makes "no
        // gate" a match.
        EXPECT_EQ(d.permission ? d.permission->name : QString(), QString(row.gate));
        EXPECT_EQ(d.exclusive, row.exclusive);
        EXPECT_EQ(d.timeout, seconds(row.timeout));
        EXPECT_EQ(d.endpoint, QString(row.endpoint));
        // The rest follows from the write policy.
        EXPECT_EQ(d.oneShot, row.policy == P::bootstrap);
        EXPECT_EQ(d.watchProgress, row.policy == P::bootstrap);
        // Reconcile resources are not tried again after a failure; those with the other policies
        // get two more attempts.
        EXPECT_EQ(d.maxRetries, row.policy == P::reconcile ? 0 : 2);
        EXPECT_EQ(d.watermarkFromData, row.policy == P::delta);
        EXPECT_EQ(d.displayNameKey, InboundSyncResourceRegistry::displayNameKey(d.resource));
    }
    // Texts have to be loaded before has() can find them. Each resource then needs a display name
    // in every supported language, so a new resource fails here until it is translated.
    Localization::initialize();
    for (const auto& d : registry)
        for (const QString& locale : Localization::supportedLocales())
            EXPECT_TRUE(Localization::has(locale, d.displayNameKey)) << d.displayNameKey.toStdString() << " in " << locale.toStdString();
    // The loop above compares the registry with this same function and would not notice a wrong
    // key format. These literals pin it down: serverUtcTime becomes SYNC_OP_ plus SERVER_UTC_TIME.
    EXPECT_EQ(InboundSyncResourceRegistry::displayNameKey(SyncResource::serverUtcTime), "SYNC_OP_SERVER_UTC_TIME");
    EXPECT_EQ(InboundSyncResourceRegistry::displayNameKey(SyncResource::cashBoxes), "SYNC_OP_CASH_BOXES");
    EXPECT_EQ(InboundSyncResourceRegistry::displayNameKey(SyncResource::deletedProductsReconcile),
              "SYNC_OP_DELETED_PRODUCTS_RECONCILE");
}

TEST(InboundResourceRegistry, formsAGraphWithoutCyclesOverRegisteredResourcesOnly) {
    const auto registry = InboundSyncResourceRegistry::build();
    std::map<SyncResource, std::set<SyncResource>> edges;  // resource -> what must come before it
    // All resources are entered before any link is followed, because a resource may depend on one
    // that stands later in the registry.
    for (const auto& d : registry) {
        // emplace does not replace an existing entry and returns false for it, which exposes a
        // resource registered twice.
        EXPECT_TRUE(edges.emplace(d.resource, std::set<SyncResource>{}).second) << "twice: " << enumName(d.resource);
    }
    // With duplicates already ruled out, equal counts mean that none is missing.
    EXPECT_EQ(edges.size(), syncResourceCount);  // every value of the enumeration once
    for (const auto& d : registry) {
        for (const auto& dep : d.dependsOn) {
            EXPECT_TRUE(edges.contains(dep.resource)) << enumName(d.resource);
            EXPECT_NE(dep.resource, d.resource);
            // An age is present exactly when the freshness asks for one. Neither may occur without
            // the other.
            EXPECT_EQ(dep.maxAge.has_value(), dep.freshness == DependencyFreshness::maxAge);
            edges[d.resource].insert(dep.resource);
        }
        // These links are weaker than dependsOn but go into the same graph, so a cycle made of
        // both kinds is found as well.
        for (const auto r : d.after) {
            EXPECT_TRUE(edges.contains(r)) << enumName(d.resource);
            EXPECT_NE(r, d.resource);
            edges[d.resource].insert(r);
        }
    }
    // Peel off resources whose prerequisites are all placed; a cycle leaves some behind.
    std::set<SyncResource> placed;
    bool progress = true;
    // Each round but the last places at least one resource, so the loop ends. serverUtcTime goes
    // in during the first round, company can follow once it is there, and shops after company.
    while (progress) {
        progress = false;
        for (const auto& [r, before] : edges) {
            if (placed.contains(r)) continue;
            // True for an empty set, which is how resources without prerequisites get placed and
            // the process starts.
            if (std::all_of(before.begin(), before.end(), [&](SyncResource b) { return placed.contains(b); })) {
                placed.insert(r);
                progress = true;
            }
        }
    }
    // Two resources waiting for each other would never be placed and would leave the count short.
    // A prerequisite that is not registered has the same effect, but the checks above name it.
    EXPECT_EQ(placed.size(), edges.size()) << "the dependency graph has a cycle";
}

TEST(InboundPermissionGates, adminPassesAndOthersNeedAListedSlug) {
    struct Case {
        const char* name;
        // The arguments of SyncPermissionSnapshot::of are the slugs, the administrator flag and
        // whether permissions are loaded, which is true in all cases here.
        SyncPermissionSnapshot permissions;
        std::vector<bool> passes;  // products, orders, debts, catalog, categories, cashboxes
    };
    // One slug can open several gates: catalog-operations opens products, catalog and categories,
    // while product-list opens products and categories but not catalog.
    const Case cases[] = {
        {"administrator without slugs", SyncPermissionSnapshot::of({}, true, true), {1, 1, 1, 1, 1, 1}},
        {"product list only", SyncPermissionSnapshot::of({"product-list"}, false, true), {1, 0, 0, 0, 1, 0}},
        {"catalogue operations", SyncPermissionSnapshot::of({"catalog-operations"}, false, true), {1, 0, 0, 1, 1, 0}},
        {"sales, debts and shifts", SyncPermissionSnapshot::of({"order-return", "order-debt", "cashbox-shifts"}, false, true),
         {0, 1, 1, 0, 0, 1}},
        {"nothing", SyncPermissionSnapshot::of({}, false, true), {0, 0, 0, 0, 0, 0}},
    };
    // The order must match the passes lists, since both are read with the same index. Pointers are
    // used because an array cannot hold references.
    const SyncGate* gates[] = {&SyncGate::products(), &SyncGate::orders(), &SyncGate::debts(),
                               &SyncGate::catalog(), &SyncGate::categories(), &SyncGate::cashboxes()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < std::size(gates); ++i) EXPECT_EQ(gates[i]->allows(c.permissions), c.passes[i]) << i;
    }
    // Two dependencies built separately have to be equal by content, which the vector comparison
    // in the registry test relies on.
    EXPECT_EQ(SyncDependency({SyncResource::company, DependencyFreshness::maxAge, seconds(5)}),
              SyncDependency({SyncResource::company, DependencyFreshness::maxAge, seconds(5)}));
}

TEST(InboundPermissionRepository, readsActiveSlugsAndFailsClosedWhenTheTreeCannotBeRead) {
    Log::init();
    TempDatabase t;
    FakeSession session;
    // Set for the whole test, so each snapshot below also shows when the flag counts and when it
    // is dropped.
    session.admin = true;
    // The same object serves all three reads while the tables change underneath, so each read has
    // to go to the database again.
    SyncPermissionRepositoryImpl repository(*t.db, session);

    // No tree yet: not loaded, even for an administrator; no gate applies.
    EXPECT_EQ(runSync(repository.readSnapshot()), SyncPermissionSnapshot::of({}, false, false));

    // Every node is judged on its own. order-return is inactive and left out, and the node with an
    // empty slug adds nothing. product-list counts although its parent catalog is inactive. That
    // leaves orders and product-list.
    PermissionSectionSnapshot section;
    section.permissions = {node("orders", true, {node("", true), node("order-return", false)}),
                           node("catalog", false, {node("product-list", true)})};
    UserPermissionsSnapshot tree;
    tree.sections = {section};
    ASSERT_TRUE(runSync(t.db->dao<UserPermissionsDao>().replace(tree)));
    EXPECT_EQ(runSync(repository.readSnapshot()), SyncPermissionSnapshot::of({"orders", "product-list"}, true, true));

    // A tree that cannot be read keeps every gate shut instead of opening them all.
    t.exec("DROP TABLE permissions;");
    const auto broken = runSync(repository.readSnapshot());
    // The session still says administrator, but the flag is false here, as it would otherwise open
    // every gate. The snapshot counts as loaded, so the gates do apply, and without slugs they
    // refuse.
    EXPECT_EQ(broken, SyncPermissionSnapshot::of({}, false, true));
    EXPECT_FALSE(SyncGate::products().allows(broken));
    EXPECT_TRUE(logged("SyncPermissionRepositoryImpl: reading permissions failed — failing closed"));
}
