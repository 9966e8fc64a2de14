/*
 * Checks the mapping of a user record from the server's JSON to the stored snapshot and back,
 * including what is deliberately not carried over and how absent fields are represented.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/network/clients/users/users_dtos.h"
#include "shared/data/user_dto_snapshot_mapper.h"

using namespace marvo;

TEST(UserMappers, serverRecordToStoredUserAndBack) {
    const auto dto = fromJson<users::UserDto>(Json::parse(R"({
        "id": "u1", "external_id": 17, "company_id": "co", "first_name": "Алишер", "password": "s3cret",
        "num_of_devices": 2.0, "is_active": true, "current_shop_id": "s1", "deleted_at": 0, "telegram_id": 5,
        "shops": [{"id": "link-1", "shop_id": "s1", "shop": {"name": "Main"}}, {"id": "link-2", "shop_id": "s2"}],
        "roles": [{"id": "link-3", "role_id": "r1", "role": {"name": "Cashier"}}]})"));
    const auto snapshot = UserDtoSnapshotMapper::toSnapshot(dto);
    EXPECT_EQ(snapshot.numOfDevices, 2);
    // The shop's own id is kept and the link's id dropped; "s2" came without a nested shop, so its
    // detail stays unset.
    EXPECT_EQ(snapshot.shops, (std::vector<UserShopSnapshot>{{"s1", UserShopDetailSnapshot{"Main"}}, {"s2", std::nullopt}}));
    EXPECT_EQ(snapshot.roles, (std::vector<UserRoleSnapshot>{{"r1", UserRoleDetailSnapshot{"Cashier"}}}));

    // The way back equals the original except for what the snapshot does not keep: the password
    // and the link ids. The device count returns as the integer 2, not 2.0. The zero in deleted_at
    // must survive as a value.
    auto expected = dto;
    expected.password.reset();
    expected.numOfDevices = Num(qint64{2});
    for (auto& s : *expected.shops) s.id.reset();
    for (auto& r : *expected.roles) r.id.reset();
    EXPECT_EQ(UserSnapshotDtoMapper::toDto(snapshot), expected);
}

TEST(UserMappers, recordWithoutShopsStoresEmptyLists) {
    // Absent arrays become empty lists, while an absent external_id stays unset.
    const auto snapshot = UserDtoSnapshotMapper::toSnapshot(fromJson<users::UserDto>(Json::parse(R"({"id": "u"})")));
    EXPECT_TRUE(snapshot.shops.empty());
    EXPECT_TRUE(snapshot.roles.empty());
    EXPECT_FALSE(snapshot.externalId);
}
