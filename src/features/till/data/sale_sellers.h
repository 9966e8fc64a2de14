#pragma once

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "core/async/stream.h"

namespace marvo {

class LocalStorage;
class UserDao;
struct UserSnapshot;

// The users that may be chosen as sellers: those named by the settings list "sellerUserIds" (all
// users while the key is absent; nobody for an empty list). When the list cannot be read the
// answer is empty and the error is logged: a failure never widens the choice to every user.
class SaleSellers {
public:
    using SellerIdsReader = std::function<std::optional<QStringList>()>;

    [[nodiscard]] static std::vector<UserSnapshot> filter(const std::vector<UserSnapshot>& users,
                                                          const SellerIdsReader& readSellerIds);
    // The sellers now and after every change of the users tables.
    [[nodiscard]] static Stream<std::vector<UserSnapshot>> watch(UserDao& users, const LocalStorage& storage);
};

}  // namespace marvo
