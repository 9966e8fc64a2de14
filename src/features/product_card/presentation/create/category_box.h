#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

#include <vector>

#include "features/product_card/domain/entities/product_card_entities.h"

class QBoxLayout;

namespace marvo {
class CustomTextField;
}

namespace marvo::product_card {

// The category box of the product form: a search over the company's category tree and the
// categories it shows as rows with a tick box, an arrow that opens a parent, and the name indented
// by its level. The ticked ids are the form's input, as a text field's text is.
class CategoryBox : public QWidget {
public:
    explicit CategoryBox(QWidget* parent = nullptr);

    void setCategories(std::vector<CategoryNodeEntity> categories, bool loading);
    void setSelected(QSet<QString> ids);
    [[nodiscard]] std::vector<QString> selectedIds() const;

    // As the cashier types, clicks or ticks.
    void search(const QString& text);
    void toggleSelected(const QString& id);
    void toggleExpanded(const QString& id);

    [[nodiscard]] CustomTextField* searchField() const { return _search; }
    // The ids of the rows shown now, top to bottom.
    [[nodiscard]] std::vector<QString> shownIds() const { return _shown; }

private:
    void rebuild();
    QWidget* rowOf(const CategoryNodeEntity& category);

    std::vector<CategoryNodeEntity> _categories;
    bool _loading = false;
    QSet<QString> _selected;
    QSet<QString> _expanded;
    QString _searchText;
    std::vector<QString> _shown;
    CustomTextField* _search = nullptr;
    QWidget* _list = nullptr;
    QBoxLayout* _rows = nullptr;
};

}  // namespace marvo::product_card
