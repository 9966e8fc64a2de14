#pragma once

#include <QString>

#include <utility>
#include <vector>

#include "core/database_sqlite/models/user_permissions_snapshot.h"

namespace marvo::test {

// The signed-in user's permissions as the sync stores them: one section whose "products" node
// holds each slug with its active flag.
using Grants = std::vector<std::pair<const char*, bool>>;
inline UserPermissionsSnapshot permissionsOf(const Grants& grants, const QString& userId = QStringLiteral("U1")) {
    PermissionNodeSnapshot products;
    products.id = QStringLiteral("products");
    products.slug = QStringLiteral("products");
    products.isActive = true;
    for (const auto& [slug, active] : grants) {
        PermissionNodeSnapshot p;
        p.id = QString::fromLatin1(slug);
        p.slug = QString::fromLatin1(slug);
        p.isActive = active;
        products.children.push_back(p);
    }
    PermissionSectionSnapshot section;
    section.id = QStringLiteral("sec-1");
    section.key = QStringLiteral("main");
    section.permissions.push_back(products);
    UserPermissionsSnapshot tree;
    tree.sections.push_back(section);
    tree.userId = userId;
    return tree;
}

}  // namespace marvo::test
