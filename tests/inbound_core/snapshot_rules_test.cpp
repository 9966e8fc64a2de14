#include <gtest/gtest.h>

#include "core/async/id_generator.h"
#include "core/network/clients/cashbox/cashbox_dtos.h"
#include "core/network/clients/shops/shops_dtos.h"
#include "core/network/clients/users/users_dtos.h"
#include "features/sync_engine/inbound_sync/data/repositories/snapshot_persistence_rules.h"
#include "products/product_fixtures.h"

using namespace marvo;
using namespace marvo::test;

namespace {

class FixedIds : public IdGenerator {
public:
    QString next = "6f1c2d3e-0000-4000-8000-000000000001";
    QString newId() override { return next; }
};

}  // namespace

TEST(ChequeLogoFileName, onlyPlainTemplateIdsNameAFile) {
    Log::init();
    FixedIds ids;
    const QByteArray bytes = "a";
    const QString digest = "2f63dc4c8601ec8c";  // FNV-1a 64 of "a", top bit cleared
    struct Case {
        std::optional<QString> id;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {"tpl-1_A", "cheque_logo_tpl-1_A_" + digest},
        {std::nullopt, "cheque_logo_6f1c2d3e-0000-4000-8000-000000000001_" + digest},
        {"", "cheque_logo_6f1c2d3e-0000-4000-8000-000000000001_" + digest},
        {"../../.ssh/authorized_keys", std::nullopt},
        {"a/b", std::nullopt},
        {"..\\x", std::nullopt},
        {"x y", std::nullopt},
        {"шаблон", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.value_or("<absent>").toStdString());
        EXPECT_EQ(ChequeLogoFiles::fileName(bytes, c.id, ids), c.name);
    }
    EXPECT_TRUE(logged("inbound sync: a receipt template id is not a plain file name; its logo is not stored"));
    EXPECT_EQ(ChequeLogoFiles::digest(""), "4bf29ce484222325");
    EXPECT_EQ(ChequeLogoFiles::fileName("same", "t", ids), ChequeLogoFiles::fileName("same", "t", ids));
    EXPECT_NE(ChequeLogoFiles::fileName("same", "t", ids), ChequeLogoFiles::fileName("other", "t", ids));
}

TEST(SyncAdministratorRuleTest, onlyTheExactRoleNameMakesAnAdministrator) {
    struct Case {
        const char* json;
        bool admin;
    };
    const Case cases[] = {
        {R"({"id": "u", "roles": [{"role": {"name": "Админ"}}]})", true},
        {R"({"id": "u", "roles": [{"role": {"name": "Кассир"}}, {"role": {"name": "Админ"}}]})", true},
        {R"({"id": "u", "roles": [{"role": {"name": "админ"}}]})", false},
        {R"({"id": "u", "roles": [{"role": {"name": "Admin"}}]})", false},
        {R"({"id": "u", "roles": [{"role_id": "r"}]})", false},
        {R"({"id": "u"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(SyncAdministratorRule::isAdministrator(fromJson<users::UserDto>(Json::parse(c.json))), c.admin);
    }
}

TEST(SnapshotRowsWithIds, rowsWithoutAnIdAreSkippedAndLogged) {
    Log::init();
    const auto shops = rowsWithIds(listFromJson<shops::ShopDto>(Json::parse(R"([{"id": "s1"}, {"name": "no id"}, {"id": ""}])")),
                                   "shop(s)");
    ASSERT_EQ(shops.size(), 1U);
    EXPECT_EQ(shops[0].id, QString("s1"));
    EXPECT_TRUE(logged("inbound sync: skipped 2 shop(s) without an id"));
    const auto boxes = rowsWithIds(listFromJson<cashbox::CashBoxDto>(Json::parse(R"([{"name": "x"}, {"id": "b1"}])")),
                                   "cash box(es)");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_TRUE(logged("inbound sync: skipped 1 cash box(es) without an id"));
}
