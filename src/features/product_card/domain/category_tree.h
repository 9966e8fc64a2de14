#pragma once

#include <QSet>
#include <QString>

#include <vector>

#include "features/product_card/domain/entities/product_card_entities.h"

namespace marvo::product_card {

// The categories the category box lists, in tree order. With a search text: every category whose
// name holds it (any case), at any depth. Without: those whose every ancestor is expanded; a
// parent missing from the list or a loop in the ancestry counts as the top.
[[nodiscard]] std::vector<CategoryNodeEntity> filterVisibleCategories(const std::vector<CategoryNodeEntity>& categories,
                                                                     const QSet<QString>& expanded, const QString& search);

// Whether some category of the list has `id` as its parent.
[[nodiscard]] bool hasChildren(const std::vector<CategoryNodeEntity>& categories, const QString& id);

}  // namespace marvo::product_card
