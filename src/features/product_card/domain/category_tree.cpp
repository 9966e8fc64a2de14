/*
 * Decides which categories of a flat list are shown, by a search text or by the expanded parents,
 * and whether one has children.
 */
#include "features/product_card/domain/category_tree.h"

#include <QHash>

namespace marvo::product_card {

namespace {

// Walks up from the category and gives up at the first collapsed ancestor.
bool isVisible(const CategoryNodeEntity& category, const QHash<QString, const CategoryNodeEntity*>& byId,
               const QSet<QString>& expanded) {
    QSet<QString> seen{category.id};
    const CategoryNodeEntity* node = &category;
    while (node->parentId) {
        const auto parent = byId.find(*node->parentId);
        if (parent == byId.end()) return true;
        // `seen` starts with the category itself, so the walk ends even when the ancestry loops:
        // with A under B and B under A, A is listed once B is expanded.
        if (seen.contains(*node->parentId)) return true;
        seen.insert(*node->parentId);
        if (!expanded.contains(*node->parentId)) return false;
        node = parent.value();
    }
    return true;
}

}  // namespace

std::vector<CategoryNodeEntity> filterVisibleCategories(const std::vector<CategoryNodeEntity>& categories,
                                                        const QSet<QString>& expanded, const QString& search) {
    std::vector<CategoryNodeEntity> out;
    if (!search.isEmpty()) {
        const QString needle = search.toLower();
        for (const auto& c : categories)
            if (c.name.toLower().contains(needle)) out.push_back(c);
        return out;
    }
    QHash<QString, const CategoryNodeEntity*> byId;
    // The hash points into `categories`, which must not change while it is in use; of two entries
    // with one id the later is kept.
    for (const auto& c : categories) byId.insert(c.id, &c);
    for (const auto& c : categories)
        if (isVisible(c, byId, expanded)) out.push_back(c);
    return out;
}

bool hasChildren(const std::vector<CategoryNodeEntity>& categories, const QString& id) {
    for (const auto& c : categories)
        if (c.parentId && *c.parentId == id) return true;
    return false;
}

}  // namespace marvo::product_card
