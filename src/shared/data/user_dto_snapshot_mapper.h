#pragma once

namespace marvo {

struct UserSnapshot;
struct UserShopSnapshot;
struct UserRoleSnapshot;
namespace users {
struct UserDto;
struct ShopsDto;
struct RolesDto;
}  // namespace users

// The server's user record to the stored user. The password is never carried over, and the link
// records' own ids are dropped.
struct UserDtoSnapshotMapper {
    [[nodiscard]] static UserSnapshot toSnapshot(const users::UserDto& dto);
};
struct UserShopsDtoSnapshotMapper {
    [[nodiscard]] static UserShopSnapshot toSnapshot(const users::ShopsDto& dto);
};
struct UserRolesDtoSnapshotMapper {
    [[nodiscard]] static UserRoleSnapshot toSnapshot(const users::RolesDto& dto);
};

// The stored user back to the server's record; the password and link ids stay empty.
struct UserSnapshotDtoMapper {
    [[nodiscard]] static users::UserDto toDto(const UserSnapshot& snapshot);
};
struct UserShopSnapshotDtoMapper {
    [[nodiscard]] static users::ShopsDto toDto(const UserShopSnapshot& snapshot);
};
struct UserRoleSnapshotDtoMapper {
    [[nodiscard]] static users::RolesDto toDto(const UserRoleSnapshot& snapshot);
};

}  // namespace marvo
