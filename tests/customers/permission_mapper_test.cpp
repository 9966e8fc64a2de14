/*
 * Checks how a tree of permission sections is flattened into a map keyed by slug, which keeps
 * insertion order. Both tests map the same constant tree, once with the direct children of
 * top-level nodes alone and once with the top-level nodes added.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"

using namespace marvo;

namespace {

// Without a slug, the name is unset too and the id is a null string.
PermissionNodeSnapshot node(std::optional<QString> slug, std::optional<bool> active = true,
                            std::vector<PermissionNodeSnapshot> children = {}) {
    PermissionNodeSnapshot n;
    n.id = slug ? "id-" + *slug : QString();
    n.name = slug;
    n.slug = slug;
    n.isActive = active;
    n.children = std::move(children);
    return n;
}

std::vector<QString> slugsOf(const PermissionsBySlug& map) {
    std::vector<QString> out;
    for (const auto& [slug, _] : map) out.push_back(slug);
    return out;
}

// "discount" occurs in both sections, "sale" is both a parent and its own inactive child, and two
// children have no slug.
const UserPermissionsSnapshot tree{
    {PermissionSectionSnapshot{"s1", "k", 1,
                               {node("sale", true, {node("discount", std::nullopt, {node("deep")}), node("sale", false),
                                                    node(std::nullopt), node(std::nullopt, false)}),
                                node("lonely")}},
     PermissionSectionSnapshot{"s2", "k", 2, {node("catalog", true, {node("discount", true), node("edit")})}}},
    "u"};

}  // namespace

TEST(PermissionMapper, childrenOfTopLevelNodesByFirstPositionLastValue) {
    const auto map = UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(tree);
    // "deep" is missing because it lies one level below the direct children.
    EXPECT_EQ(slugsOf(map), (std::vector<QString>{"discount", "sale", "", "edit"}));
    EXPECT_TRUE(map.at("discount").isActive);  // the later section's entry replaced the value in place
    EXPECT_FALSE(map.at("sale").isActive);
    // The two children without a slug share one key, and the later, inactive one wins.
    EXPECT_EQ(map.at(""), (PermissionEntity{"", "", false, ""}));
}

TEST(PermissionMapper, withTopLevelTheNodeWinsOverAChildOfTheSameSlug) {
    const auto map = UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(tree, true);
    // A node is entered after its children: "sale" keeps the place its child took, and "catalog"
    // follows "edit".
    EXPECT_EQ(slugsOf(map), (std::vector<QString>{"discount", "sale", "", "lonely", "edit", "catalog"}));
    // Both "sale" nodes have the same id, so the active flag is what shows that the parent won.
    EXPECT_TRUE(map.at("sale").isActive);
    EXPECT_EQ(map.at("sale").id, "id-sale");
}
