/*
 * Shows the category tree as a searchable list of tickable rows. Categories, ticks, opened parents
 * and the search text are kept as plain data, and a change to one of them rebuilds the rows from
 * scratch, so the row widgets hold no state of their own. Ticks and openings are stored by id and
 * therefore outlive a rebuild, a search that hides the row and a new category list.
 */
#include "features/product_card/presentation/create/category_box.h"

#include <QBoxLayout>
#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/product_card/domain/category_tree.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::product_card {

namespace {

constexpr int indentPerLevel = 20;
constexpr int arrowWidth = 44;
constexpr int listHeight = 264;

}  // namespace

CategoryBox::CategoryBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productCategoryBox"));
    CustomTextField::Params p;
    p.hintText = l10n("SEARCH_CATEGORIES");
    p.onChanged = [this](const QString& text) { search(text); };
    _search = new CustomTextField(p);
    // The column's inner layout is kept in _rows, which rebuild empties and refills.
    auto* content = layout::Column{}.spacing(Space::none).into(_rows).widget();
    _list = layout::scroll(content);
    auto* box = layout::Column{_search, _list}.margins(Space::m).spacing(Space::s).widget();
    setSurface(box, Surface::panel);
    layout::Column{styledText(l10n("CATEGORY"), TextStyle::bodySmall, Tone::normal), box}.spacing(Space::s).attachTo(this);
    // Runs last, as it needs both _rows and _list.
    rebuild();
}

void CategoryBox::setCategories(std::vector<CategoryNodeEntity> categories, bool loading) {
    // An unchanged answer is dropped, which spares the rows a rebuild when the same data is passed
    // again.
    if (categories == _categories && loading == _loading) return;
    _categories = std::move(categories);
    _loading = loading;
    rebuild();
}

void CategoryBox::setSelected(QSet<QString> ids) {
    _selected = std::move(ids);
    rebuild();
}

// Walks the categories, so the ids come out in tree order rather than in the set's arbitrary
// order. A ticked id the tree lacks is left out but stays in the set, and is reported once a list
// containing it arrives.
std::vector<QString> CategoryBox::selectedIds() const {
    std::vector<QString> out;
    for (const auto& c : _categories)
        if (_selected.contains(c.id)) out.push_back(c.id);
    return out;
}

void CategoryBox::search(const QString& text) {
    // Trimmed and lower-cased before comparing, so adding a blank at the end or changing case
    // rebuilds nothing.
    const QString wanted = text.trimmed().toLower();
    if (wanted == _searchText) return;
    _searchText = wanted;
    rebuild();
}

void CategoryBox::toggleSelected(const QString& id) {
    // remove returns false when the id was not in the set, which is the case where it has to be
    // added.
    if (!_selected.remove(id)) _selected.insert(id);
    rebuild();
}

void CategoryBox::toggleExpanded(const QString& id) {
    if (!_expanded.remove(id)) _expanded.insert(id);
    rebuild();
}

QWidget* CategoryBox::rowOf(const CategoryNodeEntity& category) {
    auto* tick = new TouchCheckBox;
    // Set before the signal is connected; otherwise a ticked row would toggle itself off while
    // being built and start another rebuild.
    tick->setChecked(_selected.contains(category.id));
    // The handlers capture a copy of the id, since the category reference need not outlive this
    // call.
    const QString id = category.id;
    QObject::connect(tick, &QCheckBox::toggled, this, [this, id] { toggleSelected(id); });
    QWidget* arrow = nullptr;
    if (hasChildren(_categories, id)) {
        arrow = button(_expanded.contains(id) ? QStringLiteral("▾") : QStringLiteral("▸"), ButtonKind::quiet,
                       [this, id] { toggleExpanded(id); }, {.width = arrowWidth, .height = arrowWidth});
        arrow->setObjectName(QStringLiteral("categoryArrow_") + id);
    } else {
        // A blank of the arrow's width keeps the names of leaves in line with those of parents on
        // the same level.
        arrow = new QWidget;
        arrow->setFixedWidth(arrowWidth);
    }
    auto* indent = new QWidget;
    // A category of level 2 is moved in by 40 pixels, one of level 0 not at all.
    indent->setFixedWidth(indentPerLevel * category.level);
    auto* name = styledText(category.name, TextStyle::body, Tone::normal);
    auto* row = layout::Row{indent, tick, arrow, layout::Cell{name, 1}}.spacing(Space::xs).widget();
    row->setObjectName(QStringLiteral("categoryRow_") + id);
    return row;
}

// Takes the old rows out, then shows one of three things: a spinner, the notice that nothing was
// found, or the visible rows. _shown is refilled alongside, so it matches what is displayed.
void CategoryBox::rebuild() {
    while (QLayoutItem* item = _rows->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            // A rebuild can be started by a tick or arrow inside the very row being removed, so
            // the widget is hidden now and deleted after its signal has returned.
            item->widget()->deleteLater();
        }
        delete item;
    }
    _shown.clear();
    // The spinner appears only while there is nothing to show; a reload keeps the earlier rows on
    // screen.
    if (_loading && _categories.empty()) {
        _rows->addWidget(new AppLoadingIndicator(24, AppColors::color(AppColors::primary)));
    } else if (const auto visible = filterVisibleCategories(_categories, _expanded, _searchText); visible.empty()) {
        _rows->addWidget(styledText(l10n("NOTHING_FOUND"), TextStyle::body, Tone::hint));
    } else {
        for (const auto& category : visible) {
            _shown.push_back(category.id);
            _rows->addWidget(rowOf(category));
        }
    }
    // The list is as tall as its rows up to a limit, then scrolls.
    _list->setFixedHeight(std::min(listHeight, _rows->sizeHint().height()));
}

}  // namespace marvo::product_card
