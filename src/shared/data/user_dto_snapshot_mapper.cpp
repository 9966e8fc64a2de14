#include "shared/data/user_dto_snapshot_mapper.h"

#include "core/database_sqlite/models/user_snapshot.h"
#include "core/network/clients/users/users_dtos.h"

namespace marvo {

namespace {

std::optional<qint64> integerOf(const std::optional<Num>& n) {
    if (!n) return std::nullopt;
    return n->toInt();
}

std::optional<Num> numberOf(const std::optional<qint64>& n) {
    if (!n) return std::nullopt;
    return Num(*n);
}

template <typename Out, typename In, typename F>
std::vector<Out> mapAll(const std::vector<In>& in, F f) {
    std::vector<Out> out;
    out.reserve(in.size());
    for (const auto& item : in) out.push_back(f(item));
    return out;
}

}  // namespace

UserShopSnapshot UserShopsDtoSnapshotMapper::toSnapshot(const users::ShopsDto& dto) {
    std::optional<UserShopDetailSnapshot> detail;
    if (dto.shop) detail = UserShopDetailSnapshot{dto.shop->name};
    return UserShopSnapshot{dto.shopId, detail};
}

UserRoleSnapshot UserRolesDtoSnapshotMapper::toSnapshot(const users::RolesDto& dto) {
    std::optional<UserRoleDetailSnapshot> detail;
    if (dto.role) detail = UserRoleDetailSnapshot{dto.role->name};
    return UserRoleSnapshot{dto.roleId, detail};
}

UserSnapshot UserDtoSnapshotMapper::toSnapshot(const users::UserDto& d) {
    UserSnapshot s;
    s.id = d.id;
    s.externalId = integerOf(d.externalId);
    s.companyId = d.companyId;
    s.phoneNumber = d.phoneNumber;
    s.firstName = d.firstName;
    s.lastName = d.lastName;
    s.birthDate = d.birthDate;
    s.gender = d.gender;
    s.canLoginFromMobileApp = d.canLoginFromMobileApp;
    s.canLoginFromMultipleDevices = d.canLoginFromMultipleDevices;
    s.numOfDevices = integerOf(d.numOfDevices);
    s.statusId = d.statusId;
    s.isActive = d.isActive;
    s.image = d.image;
    s.imageUrl = d.imageUrl;
    s.isImageAvatar = d.isImageAvatar;
    s.language = d.language;
    s.theme = d.theme;
    s.currentCashboxId = d.currentCashboxId;
    s.currentShopId = d.currentShopId;
    if (d.shops) s.shops = mapAll<UserShopSnapshot>(*d.shops, &UserShopsDtoSnapshotMapper::toSnapshot);
    if (d.roles) s.roles = mapAll<UserRoleSnapshot>(*d.roles, &UserRolesDtoSnapshotMapper::toSnapshot);
    s.createdAt = d.createdAt;
    s.updatedAt = d.updatedAt;
    s.deletedAt = integerOf(d.deletedAt);
    s.telegramId = integerOf(d.telegramId);
    return s;
}

users::ShopsDto UserShopSnapshotDtoMapper::toDto(const UserShopSnapshot& s) {
    users::ShopsDto dto;
    dto.shopId = s.shopId;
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
    d.externalId = numberOf(s.externalId);
    d.companyId = s.companyId;
    d.phoneNumber = s.phoneNumber;
    d.firstName = s.firstName;
    d.lastName = s.lastName;
    d.birthDate = s.birthDate;
    d.gender = s.gender;
    d.canLoginFromMobileApp = s.canLoginFromMobileApp;
    d.canLoginFromMultipleDevices = s.canLoginFromMultipleDevices;
    d.numOfDevices = numberOf(s.numOfDevices);
    d.statusId = s.statusId;
    d.isActive = s.isActive;
    d.image = s.image;
    d.imageUrl = s.imageUrl;
    d.isImageAvatar = s.isImageAvatar;
    d.language = s.language;
    d.theme = s.theme;
    d.currentCashboxId = s.currentCashboxId;
    d.currentShopId = s.currentShopId;
    d.shops = mapAll<users::ShopsDto>(s.shops, &UserShopSnapshotDtoMapper::toDto);
    d.roles = mapAll<users::RolesDto>(s.roles, &UserRoleSnapshotDtoMapper::toDto);
    d.createdAt = s.createdAt;
    d.updatedAt = s.updatedAt;
    d.deletedAt = numberOf(s.deletedAt);
    d.telegramId = numberOf(s.telegramId);
    return d;
}

}  // namespace marvo
