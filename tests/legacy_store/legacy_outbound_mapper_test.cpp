// The legacy queue entry as a SQLite queue record: typed kind, edges and failure class, and the
// entries that cannot be typed; plus the entry's round trip through a real store file.

#include <gtest/gtest.h>

#include "database/app_db/app_db.h"
#include "database/app_db/legacy_outbound_mapper.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::legacy;

namespace {

// Builds legacy queue entries with two small helpers and checks them along two paths. The first
// test feeds a table of entries to the mapper, expects no record where the kind or an edge cannot
// be typed, and then looks at the fields of accepted ones. The second puts entries into a store in
// a temporary folder and reads them back by the hash of their deduplication key. Both rest on the
// fixed values set in operation(), so a change there reaches the expectations below.
IsarOutboundDependency edge(std::optional<QString> type, std::optional<QString> entityType, std::optional<QString> entityId,
                            std::optional<QString> operationId) {
    return IsarOutboundDependency{std::move(type), std::move(entityType), std::move(entityId), std::move(operationId)};
}

// Two entries built here share one deduplication key whatever their kind and edges, which the
// second test needs to make one replace the other.
IsarOutboundOperation operation(QString kind, std::vector<IsarOutboundDependency> edges = {}) {
    IsarOutboundOperation op;
    op.operationId = QStringLiteral("op-1");
    op.deduplicationKey = QStringLiteral("order-1:create");
    op.companyId = QStringLiteral("company-1");
    op.kind = std::move(kind);
    op.entityId = QStringLiteral("order-1");
    op.dependencies = std::move(edges);
    op.status = QStringLiteral("running");
    op.attemptCount = 5;
    op.leaseOwner = QStringLiteral("device-a");
    op.lastFailureClass = QStringLiteral("offline");
    op.createdAtMs = 1000;
    return op;
}

const QString some = QStringLiteral("x-1");

}  // namespace

TEST(LegacyOutboundMapper, TypesTheKindEdgesAndFailureClassOrRefusesTheEntry) {
    struct Case {
        const char* name;
        IsarOutboundOperation op;
        bool maps;
    };
    // Rows are picked by position further down, cases[0] for the plain order and cases[4] for the
    // product edge, so new rows belong at the end. In an edge, {} is an absent value, while
    // QString() is a present but empty one, as in the "empty id" row.
    const Case cases[] = {
        {"order creation without edges", operation(QStringLiteral("orderCreate")), true},
        {"unknown kind", operation(QStringLiteral("orderPrint")), false},
        {"empty kind", operation(QString()), false},
        {"kind in another case", operation(QStringLiteral("OrderCreate")), false},
        {"product edge", operation(QStringLiteral("orderCreate"), {edge(QStringLiteral("entity"), QStringLiteral("product"), some, {})}), true},
        {"customer edge", operation(QStringLiteral("orderCreate"), {edge(QStringLiteral("entity"), QStringLiteral("customer"), some, {})}), true},
        {"entity edge, empty id", operation(QStringLiteral("orderCreate"), {edge(QStringLiteral("entity"), QStringLiteral("product"), QString(), {})}), false},
        {"entity edge with an operation id", operation(QStringLiteral("orderCreate"), {edge(QStringLiteral("entity"), QStringLiteral("product"), some, some)}), false},
        {"entity edge of another type", operation(QStringLiteral("orderCreate"), {edge(QStringLiteral("entity"), QStringLiteral("shop"), some, {})}), false},
        {"operation edge", operation(QStringLiteral("orderEdit"), {edge(QStringLiteral("operation"), {}, {}, some)}), true},
        {"operation edge with an entity type", operation(QStringLiteral("orderEdit"), {edge(QStringLiteral("operation"), QStringLiteral("product"), {}, some)}), false},
        {"operation edge with an entity id", operation(QStringLiteral("orderEdit"), {edge(QStringLiteral("operation"), {}, some, some)}), false},
        {"edge without a type", operation(QStringLiteral("orderEdit"), {edge({}, {}, {}, some)}), false},
        {"null edge", operation(QStringLiteral("orderEdit"), {IsarOutboundDependency{}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An edge that cannot be typed refuses the whole entry: the "null edge" row has the known
        // kind orderEdit, yet must give no record rather than one with the edge dropped.
        const auto record = LegacyOutboundOperationRecordMapper::toSqliteRecord(c.op);
        EXPECT_EQ(record.has_value(), c.maps);
    }

    const auto r = LegacyOutboundOperationRecordMapper::toSqliteRecord(cases[0].op);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, OutboundOperationKind::orderCreate);
    EXPECT_TRUE(r->dependencies.empty());
    EXPECT_EQ(r->status, OutboundOperationStatus::running);
    EXPECT_EQ(r->attemptCount, 5);
    EXPECT_EQ(r->leaseOwner, QStringLiteral("device-a"));
    EXPECT_EQ(r->lastFailureClass, OutboundFailureClass::offline);
    // operation() leaves the flags as constructed, so they must equal a default record.
    EXPECT_EQ(r->flags, OutboundFlagsRecord{});
    EXPECT_EQ(r->createdAtMs, 1000);

    const auto withEdge = LegacyOutboundOperationRecordMapper::toSqliteRecord(cases[4].op);
    ASSERT_TRUE(withEdge);
    ASSERT_EQ(withEdge->dependencies.size(), 1u);
    EXPECT_EQ(withEdge->dependencies[0], OutboundDependencyRecord(OutboundEntityDependencyRecord{OutboundEntityType::product, some}));

    // A failure class or status that names nothing reads as absent; the entry still maps.
    IsarOutboundOperation odd = operation(QStringLiteral("customerCreate"));
    odd.lastFailureClass = QStringLiteral("gone");
    odd.status = QStringLiteral("paused");
    // A set flag shows that the value is carried over, which the default flags above cannot.
    odd.flags = IsarOutboundFlags{true};
    const auto oddRecord = LegacyOutboundOperationRecordMapper::toSqliteRecord(odd);
    ASSERT_TRUE(oddRecord);
    EXPECT_FALSE(oddRecord->lastFailureClass);
    EXPECT_FALSE(oddRecord->status);
    EXPECT_EQ(oddRecord->flags.skipOfd, true);
}

TEST(LegacyOutboundMapper, AStoredEntryReadsBackWithItsEdgesAndOneEntryPerDeduplicationKey) {
    test::TempFolders folders;
    auto store = AppDB::getInstance(folders.documents());
    // The second edge is the empty one the mapper refuses; the store must still keep it, and the
    // comparison with the entry read back covers both edges.
    IsarOutboundOperation first = operation(QStringLiteral("orderCreate"), {edge(QStringLiteral("operation"), {}, {}, some), IsarOutboundDependency{}});
    store->put(first);
    const auto read = store->get<IsarOutboundOperation>(fastHash(first.deduplicationKey));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, first);
    IsarOutboundOperation second = operation(QStringLiteral("orderEdit"));
    store->put(second);  // same deduplication key: replaces the first
    // The count alone would also be 1 if the second put had changed nothing; the kind shows that
    // the newer entry won.
    EXPECT_EQ(store->count<IsarOutboundOperation>(), 1u);
    EXPECT_EQ(store->get<IsarOutboundOperation>(fastHash(first.deduplicationKey))->kind, QStringLiteral("orderEdit"));
}
