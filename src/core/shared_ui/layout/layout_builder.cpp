#include "core/shared_ui/layout/layout_builder.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QScrollArea>
#include <QWidget>

#include "core/services/logging/log.h"

namespace marvo::layout {

Item::Item(QWidget* widget) : _what(Cell{widget}) {}
Item::Item(Cell cell) : _what(cell) {}
Item::Item(Span span) : _what(span) {}
Item::Item(Stretch stretch) : _what(stretch) {}
Item::Item(Gap gap) : _what(gap) {}
Item::Item(const Row& row) : _what(row._node) {}
Item::Item(const Column& column) : _what(column._node) {}
Item::Item(const Grid& grid) : _what(grid._node) {}

namespace detail {

void Node::add(QBoxLayout& box, const Item& item) {
    std::visit(
        [&box](const auto& what) {
            using T = std::decay_t<decltype(what)>;
            if constexpr (std::is_same_v<T, Cell>) {
                if (what.widget) box.addWidget(what.widget, what.stretch, what.align);
            } else if constexpr (std::is_same_v<T, Span>) {
                if (what.widget) box.addWidget(what.widget, 0, what.align);
            } else if constexpr (std::is_same_v<T, Stretch>) {
                box.addStretch(what.factor);
            } else if constexpr (std::is_same_v<T, Gap>) {
                if (what.size != Space::none) box.addSpacing(px(what.size));
            } else {
                box.addLayout(what->build(), what->grow);
            }
        },
        item._what);
}

QLayout* Node::build() const {
    if (kind == Kind::grid) {
        auto* grid = new QGridLayout;
        grid->setContentsMargins(margins);
        grid->setHorizontalSpacing(px(spacing));
        grid->setVerticalSpacing(px(verticalSpacing));
        for (int row = 0; row < static_cast<int>(cells.size()); ++row) {
            int column = 0;
            for (const Item& item : cells[static_cast<std::size_t>(row)]) {
                std::visit(
                    [&](const auto& what) {
                        using T = std::decay_t<decltype(what)>;
                        if constexpr (std::is_same_v<T, Cell>) {
                            if (what.widget) grid->addWidget(what.widget, row, column, what.align);
                            ++column;
                        } else if constexpr (std::is_same_v<T, Span>) {
                            if (what.widget) grid->addWidget(what.widget, row, column, what.rows, what.columns, what.align);
                            column += what.columns;
                        } else if constexpr (std::is_same_v<T, Stretch>) {
                            grid->setColumnStretch(column, what.factor);
                            ++column;
                        } else if constexpr (std::is_same_v<T, Gap>) {
                            grid->setColumnMinimumWidth(column, px(what.size));
                            ++column;
                        } else {
                            grid->addLayout(what->build(), row, column);
                            ++column;
                        }
                    },
                    item._what);
            }
        }
        for (std::size_t i = 0; i < columnStretches.size(); ++i)
            grid->setColumnStretch(static_cast<int>(i), columnStretches[i]);
        if (gridOut) *gridOut = grid;
        return grid;
    }
    auto* box = kind == Kind::row ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    if (!styleMargins) box->setContentsMargins(margins);
    box->setSpacing(px(spacing));
    for (const Item& item : items) add(*box, item);
    if (boxOut) *boxOut = box;
    return box;
}

}  // namespace detail

namespace {
std::shared_ptr<detail::Node> linear(detail::Node::Kind kind, std::initializer_list<Item> items) {
    auto node = std::make_shared<detail::Node>();
    node->kind = kind;
    node->items.assign(items.begin(), items.end());
    return node;
}
QMargins all(Space space) { return {px(space), px(space), px(space), px(space)}; }
void install(const detail::Node& node, QWidget* widget) { widget->setLayout(node.build()); }
QWidget* holder(const detail::Node& node) {
    auto* w = new QWidget;
    install(node, w);
    return w;
}
}  // namespace

Row::Row(std::initializer_list<Item> items) : _node(linear(detail::Node::Kind::row, items)) {}
Row& Row::spacing(Space space) {
    _node->spacing = space;
    return *this;
}
Row& Row::margins(Space space) {
    _node->margins = all(space);
    return *this;
}
Row& Row::margins(Space horizontal, Space vertical) {
    _node->margins = {px(horizontal), px(vertical), px(horizontal), px(vertical)};
    return *this;
}
Row& Row::margins(Space left, Space top, Space right, Space bottom) {
    _node->margins = {px(left), px(top), px(right), px(bottom)};
    return *this;
}
Row& Row::margins(const QMargins& given) {
    _node->margins = given;
    return *this;
}
Row& Row::styleMargins() {
    _node->styleMargins = true;
    return *this;
}
Row& Row::grow(int factor) {
    _node->grow = factor;
    return *this;
}
Row& Row::into(QBoxLayout*& out) {
    _node->boxOut = &out;
    return *this;
}
void Row::attachTo(QWidget* widget) const { install(*_node, widget); }
QLayout* Row::build() const { return _node->build(); }
QWidget* Row::widget() const { return holder(*_node); }

Column::Column(std::initializer_list<Item> items) : _node(linear(detail::Node::Kind::column, items)) {}
Column& Column::spacing(Space space) {
    _node->spacing = space;
    return *this;
}
Column& Column::margins(Space space) {
    _node->margins = all(space);
    return *this;
}
Column& Column::margins(Space horizontal, Space vertical) {
    _node->margins = {px(horizontal), px(vertical), px(horizontal), px(vertical)};
    return *this;
}
Column& Column::margins(Space left, Space top, Space right, Space bottom) {
    _node->margins = {px(left), px(top), px(right), px(bottom)};
    return *this;
}
Column& Column::margins(const QMargins& given) {
    _node->margins = given;
    return *this;
}
Column& Column::styleMargins() {
    _node->styleMargins = true;
    return *this;
}
Column& Column::grow(int factor) {
    _node->grow = factor;
    return *this;
}
Column& Column::into(QBoxLayout*& out) {
    _node->boxOut = &out;
    return *this;
}
void Column::attachTo(QWidget* widget) const { install(*_node, widget); }
QLayout* Column::build() const { return _node->build(); }
QWidget* Column::widget() const { return holder(*_node); }

Grid::Grid(std::initializer_list<std::initializer_list<Item>> rows) : _node(std::make_shared<detail::Node>()) {
    _node->kind = detail::Node::Kind::grid;
    for (const auto& row : rows) _node->cells.emplace_back(row.begin(), row.end());
}
Grid& Grid::spacing(Space space) {
    _node->spacing = space;
    _node->verticalSpacing = space;
    return *this;
}
Grid& Grid::spacing(Space horizontal, Space vertical) {
    _node->spacing = horizontal;
    _node->verticalSpacing = vertical;
    return *this;
}
Grid& Grid::margins(Space left, Space top, Space right, Space bottom) {
    _node->margins = {px(left), px(top), px(right), px(bottom)};
    return *this;
}
Grid& Grid::grow(int factor) {
    _node->grow = factor;
    return *this;
}
Grid& Grid::columnStretches(std::initializer_list<int> factors) {
    _node->columnStretches.assign(factors.begin(), factors.end());
    return *this;
}
Grid& Grid::into(QGridLayout*& out) {
    _node->gridOut = &out;
    return *this;
}
Grid& Grid::margins(Space space) {
    _node->margins = all(space);
    return *this;
}
void Grid::attachTo(QWidget* widget) const { install(*_node, widget); }
QLayout* Grid::build() const { return _node->build(); }
QWidget* Grid::widget() const { return holder(*_node); }

}  // namespace marvo::layout

namespace marvo::layout {

NamedStack::NamedStack(QWidget* parent) : QStackedWidget(parent) {}

void NamedStack::addPage(const QString& name, QWidget* page) {
    if (!page || this->page(name)) return;
    _pages.emplace_back(name, page);
    addWidget(page);
}

void NamedStack::showPage(const QString& name) {
    QWidget* target = page(name);
    if (!target) {
        Log::e(QStringLiteral("NamedStack: no page named ") + name);
        return;
    }
    setCurrentWidget(target);
}

void NamedStack::removePage(const QString& name) {
    QWidget* target = page(name);
    if (!target) return;
    std::erase_if(_pages, [&](const auto& entry) { return entry.first == name; });
    removeWidget(target);
    delete target;
}

QString NamedStack::currentName() const {
    for (const auto& [name, page] : _pages)
        if (page == currentWidget()) return name;
    return {};
}

QWidget* NamedStack::page(const QString& name) const {
    for (const auto& [pageName, page] : _pages)
        if (pageName == name) return page;
    return nullptr;
}

NamedStack* stack(std::initializer_list<std::pair<QString, QWidget*>> pages) {
    auto* out = new NamedStack;
    for (const auto& [name, page] : pages) out->addPage(name, page);
    return out;
}

QScrollArea* scroll(QWidget* content, bool horizontal) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(content);
    // After setWidget, which turns the content's own fill on.
    content->setAutoFillBackground(false);
    return area;
}

void clear(QLayout* layout) {
    while (auto* item = layout->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        if (auto* inner = item->layout()) clear(inner);
        delete item;
    }
}

}  // namespace marvo::layout
