/*
 * Converts user records between the server's form and the stored form, in both directions. The
 * user mappers hand each shop and role link to the link mappers, and pass some numeric fields
 * through asInteger on the way in and asNumber on the way back. A field added to one direction
 * needs its counterpart in the other, or it is lost on a round trip.
 */
#include "shared/data/user_dto_snapshot_mapper.h"

#include "core/database_sqlite/models/user_snapshot.h"
#include "core/network/clients/users/users_dtos.h"
#include "shared/data/mapper_numbers.h"

namespace marvo {

UserShopSnapshot UserShopsDtoSnapshotMapper::toSnapshot(const users::ShopsDto& dto) {
    std::optional<UserShopDetailSnapshot> detail;
    // The detail is created only when the server sent one, which keeps a link without a shop apart
    // from a shop without a name.
    if (dto.shop) detail = UserShopDetailSnapshot{dto.shop->name};
    return UserShopSnapshot{dto.shopId, detail};
}

UserRoleSnapshot UserRolesDtoSnapshotMapper::toSnapshot(const users::RolesDto& dto) {
    std::optional<UserRoleDetailSnapshot> detail;
    // As with shops, a role id without role details is stored with the detail absent.
    if (dto.role) detail = UserRoleDetailSnapshot{dto.role->name};
    return UserRoleSnapshot{dto.roleId, detail};
}

UserSnapshot UserDtoSnapshotMapper::toSnapshot(const users::UserDto& d) {
    UserSnapshot s;
    s.id = d.id;
    // The same conversion serves numOfDevices, deletedAt and telegramId; toDto reverses the four
    // with asNumber.
    s.externalId = asInteger(d.externalId);
    s.companyId = d.companyId;
    s.phoneNumber = d.phoneNumber;
    s.firstName = d.firstName;
    s.lastName = d.lastName;
    s.birthDate = d.birthDate;
    s.gender = d.gender;
    s.canLoginFromMobileApp = d.canLoginFromMobileApp;
    s.canLoginFromMultipleDevices = d.canLoginFromMultipleDevices;
    s.numOfDevices = asInteger(d.numOfDevices);
    s.statusId = d.statusId;
    s.isActive = d.isActive;
    s.image = d.image;
    s.imageUrl = d.imageUrl;
    s.isImageAvatar = d.isImageAvatar;
    s.language = d.language;
    s.theme = d.theme;
    s.currentCashboxId = d.currentCashboxId;
    s.currentShopId = d.currentShopId;
    // An absent list leaves the snapshot's own default in place, so the stored user does not
    // record whether the server left the list out or sent it empty.
    if (d.shops) s.shops = mapAll<UserShopSnapshot>(*d.shops, &UserShopsDtoSnapshotMapper::toSnapshot);
    if (d.roles) s.roles = mapAll<UserRoleSnapshot>(*d.roles, &UserRolesDtoSnapshotMapper::toSnapshot);
    s.createdAt = d.createdAt;
    s.updatedAt = d.updatedAt;
    s.deletedAt = asInteger(d.deletedAt);
    s.telegramId = asInteger(d.telegramId);
    return s;
}

users::ShopsDto UserShopSnapshotDtoMapper::toDto(const UserShopSnapshot& s) {
    users::ShopsDto dto;
    dto.shopId = s.shopId;
    // The test guards the dereference; a link stored without details goes back without them.
    if (s.shop) dto.shop = users::ShopDto{s.shop->name};
    return dto;
}

users::RolesDto UserRoleSnapshotDtoMapper::toDto(const UserRoleSnapshot& s) {
    users::RolesDto dto;
    dto.roleId = s.roleId;
    if (s.role) dto.role = users::RoleDto{s.role->name};
    return dto;
}

users::UserDto UserSnapshotDtoMapper::toDto(const UserSnapshot& s) {
    users::UserDto d;
    d.id = s.id;
    d.externalId = asNumber(s.externalId);
    d.companyId = s.companyId;
    d.phoneNumber = s.phoneNumber;
    d.firstName = s.firstName;
    d.lastName = s.lastName;
    d.birthDate = s.birthDate;
    d.gender = s.gender;
    d.canLoginFromMobileApp = s.canLoginFromMobileApp;
    d.canLoginFromMultipleDevices = s.canLoginFromMultipleDevices;
    d.numOfDevices = asNumber(s.numOfDevices);
    d.statusId = s.statusId;
    d.isActive = s.isActive;
    d.image = s.image;
    d.imageUrl = s.imageUrl;
    d.isImageAvatar = s.isImageAvatar;
    d.language = s.language;
    d.theme = s.theme;
    d.currentCashboxId = s.currentCashboxId;
    d.currentShopId = s.currentShopId;
    // Both lists are set unconditionally. A user that arrived without a shop list therefore goes
    // back with an empty one, not an absent one.
    d.shops = mapAll<users::ShopsDto>(s.shops, &UserShopSnapshotDtoMapper::toDto);
    d.roles = mapAll<users::RolesDto>(s.roles, &UserRoleSnapshotDtoMapper::toDto);
    d.createdAt = s.createdAt;
    d.updatedAt = s.updatedAt;
    d.deletedAt = asNumber(s.deletedAt);
    d.telegramId = asNumber(s.telegramId);
    return d;
}

}  // namespace marvo
