#include <gtest/gtest.h>

#include <QString>

#include "core/database_sqlite/models/outbound_entity_kind.h"
#include "core/database_sqlite/models/outbound_operation_kind.h"
#include "shared/domain/outbound_status.h"

using namespace marvo;

namespace {

// The queue works out an operation's entity kind in the database layer and the screens look the
// status up with the kind of what they show: both sides must mean the same kind by the same value.
TEST(OutboundEntityKindTest, anOperationsStatusIsFoundUnderTheKindOfWhatItCarries) {
    struct Case {
        OutboundOperationKind operation;
        OutboundEntityKind shownAs;
        const char* name;
    };
    const Case cases[] = {
        {OutboundOperationKind::productCreate, OutboundEntityKind::product, "product"},
        {OutboundOperationKind::orderCreate, OutboundEntityKind::order, "order"},
        {OutboundOperationKind::orderEdit, OutboundEntityKind::order, "order"},
        {OutboundOperationKind::customerCreate, OutboundEntityKind::customer, "customer"},
        {OutboundOperationKind::productImportAccept, OutboundEntityKind::productImport, "productImport"},
    };
    for (const auto& c : cases) {
        OutboundStatusSnapshot snapshot;
        snapshot.set(entityKind(c.operation), QStringLiteral("id-1"), OutboundEntityStatus::sending);
        EXPECT_EQ(snapshot.of(QStringLiteral("id-1"), OutboundEntityStatus::notQueued, c.shownAs), OutboundEntityStatus::sending)
            << c.name;
        EXPECT_STREQ(enumName(c.shownAs), c.name);
    }
    OutboundStatusSnapshot snapshot;
    snapshot.set(OutboundEntityKind::product, QStringLiteral("same-id"), OutboundEntityStatus::failed);
    EXPECT_EQ(snapshot.of(QStringLiteral("same-id"), OutboundEntityStatus::synced, OutboundEntityKind::order),
              OutboundEntityStatus::synced)
        << "a product's status must not show on an order with the same id";
}

// The names are the text form of the kind in log lines; pin them, and that each names one value.
TEST(OutboundEntityKindTest, namesArePinned) {
    EXPECT_EQ(enumText(OutboundEntityKind::product), QStringLiteral("OutboundEntityKind.product"));
    for (const char* name : {"product", "order", "customer", "productImport"}) {
        const auto kind = enumFromName<OutboundEntityKind>(QString::fromLatin1(name));
        ASSERT_TRUE(kind.has_value()) << name;
        EXPECT_STREQ(enumName(*kind), name);
    }
    EXPECT_EQ(EnumDescription<OutboundEntityKind>::values.size(), 4u);
}

}  // namespace
