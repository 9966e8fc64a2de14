#pragma once

#include <QMargins>
#include <QStackedWidget>
#include <QString>
#include <Qt>

#include <initializer_list>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "core/shared_ui/styles/app_tokens.h"

class QBoxLayout;
class QGridLayout;
class QLayout;
class QWidget;

namespace marvo::layout {

class Row;
class Column;
class Grid;

// Space that takes what is left (a factor for several of them).
struct Stretch {
    int factor = 1;
};
inline constexpr Stretch stretch{};
// A fixed gap from the spacing scale; Gap{Space::none} adds nothing.
struct Gap {
    Space size;
};
// A widget with a stretch factor and an alignment in its cell.
struct Cell {
    QWidget* widget = nullptr;
    int stretch = 0;
    Qt::Alignment align = {};
};
// Spans several grid cells.
struct Span {
    QWidget* widget = nullptr;
    int columns = 1;
    int rows = 1;
    Qt::Alignment align = {};
};

namespace detail {
struct Node;
}

// One entry of a row, column or grid row: a widget, a nested row/column/grid, a stretch or a gap.
// A null widget is left out (a grid keeps its cell empty), so optional parts read as
// `Row{icon, title}` with `icon` null when there is none.
class Item {
public:
    Item(QWidget* widget);  // NOLINT: lists read as plain lists of widgets
    Item(Cell cell);
    Item(Span span);
    Item(Stretch stretch);
    Item(Gap gap);
    Item(const Row& row);
    Item(const Column& column);
    Item(const Grid& grid);

private:
    friend struct detail::Node;
    friend class Grid;
    std::variant<Cell, Span, Stretch, Gap, std::shared_ptr<detail::Node>> _what;
};

namespace detail {
// What Row, Column and Grid describe before they build a layout.
struct Node {
    enum class Kind { row, column, grid } kind;
    std::vector<Item> items;                // row, column
    std::vector<std::vector<Item>> cells;   // grid rows
    Space spacing = Space::m;
    Space verticalSpacing = Space::m;  // grid rows
    QMargins margins;
    bool styleMargins = false;          // keep the style's margins instead of `margins`
    int grow = 0;                       // stretch factor when nested in a row or column
    QBoxLayout** boxOut = nullptr;      // where into() keeps the built layout
    QGridLayout** gridOut = nullptr;
    std::vector<int> columnStretches;   // grid
    [[nodiscard]] QLayout* build() const;
    static void add(QBoxLayout& box, const Item& item);
};
}  // namespace detail

// A declarative layout: children in reading order, spacing and margins from the scale.
//
//     Column{
//         styledText(title, TextStyle::pageTitle),
//         Row{search, stretch, addButton}.spacing(Space::s),
//         Cell{list, 1},
//     }.margins(Space::xxl).attachTo(this);
//
// Nothing is built until attachTo() (or build()); a nested Row/Column/Grid becomes a nested layout.
class Row {
public:
    Row(std::initializer_list<Item> items);
    Row& spacing(Space space);
    Row& margins(Space all);
    Row& margins(Space horizontal, Space vertical);
    Row& margins(Space left, Space top, Space right, Space bottom);
    // The style's own margins (9 inside a widget, 11 on a window), for controls drawn with them.
    Row& styleMargins();
    // Margins a caller chose (a control's padding parameter), not from the scale.
    Row& margins(const QMargins& given);
    // The stretch factor of this layout inside the row or column it is nested in.
    Row& grow(int factor);
    // Keeps the built layout in `out`, for code that adds or removes children later.
    Row& into(QBoxLayout*& out);
    // Builds the layout and installs it on `widget` (which must have none).
    void attachTo(QWidget* widget) const;
    [[nodiscard]] QLayout* build() const;
    // A plain widget holding the layout.
    [[nodiscard]] QWidget* widget() const;

private:
    friend class Item;
    std::shared_ptr<detail::Node> _node;
};

class Column {
public:
    Column(std::initializer_list<Item> items);
    Column& spacing(Space space);
    Column& margins(Space all);
    Column& margins(Space horizontal, Space vertical);
    Column& margins(Space left, Space top, Space right, Space bottom);
    // The style's own margins (9 inside a widget, 11 on a window), for controls drawn with them.
    Column& styleMargins();
    // Margins a caller chose (a control's padding parameter), not from the scale.
    Column& margins(const QMargins& given);
    // The stretch factor of this layout inside the row or column it is nested in.
    Column& grow(int factor);
    // Keeps the built layout in `out`, for code that adds or removes children later.
    Column& into(QBoxLayout*& out);
    void attachTo(QWidget* widget) const;
    [[nodiscard]] QLayout* build() const;
    [[nodiscard]] QWidget* widget() const;

private:
    friend class Item;
    std::shared_ptr<detail::Node> _node;
};

// Rows of cells; a Span covers several; a Stretch in a row leaves its cell empty.
class Grid {
public:
    Grid(std::initializer_list<std::initializer_list<Item>> rows);
    Grid& spacing(Space space);
    Grid& spacing(Space horizontal, Space vertical);
    Grid& margins(Space all);
    Grid& margins(Space left, Space top, Space right, Space bottom);
    Grid& grow(int factor);
    Grid& into(QGridLayout*& out);
    // How the grid's width is shared among its columns, first column first.
    Grid& columnStretches(std::initializer_list<int> factors);
    void attachTo(QWidget* widget) const;
    [[nodiscard]] QLayout* build() const;
    [[nodiscard]] QWidget* widget() const;

private:
    friend class Item;
    std::shared_ptr<detail::Node> _node;
};

}  // namespace marvo::layout

class QScrollArea;

namespace marvo::layout {

// Named pages shown one at a time: the views of one state (content, empty, loading, failure).
//     _views = stack({{"list", list}, {"empty", emptyView}});
//     ...render: _views->showPage(state.items.empty() ? "empty" : "list");
class NamedStack : public QStackedWidget {
public:
    explicit NamedStack(QWidget* parent = nullptr);
    // Adds `page` under `name` (a second page of one name replaces nothing: the first is kept).
    void addPage(const QString& name, QWidget* page);
    // Shows the page of that name; an unknown name is a fault, logged, and changes nothing.
    void showPage(const QString& name);
    // Takes the page of that name out and deletes it; an unknown name changes nothing.
    void removePage(const QString& name);
    [[nodiscard]] QString currentName() const;
    [[nodiscard]] QWidget* page(const QString& name) const;

private:
    std::vector<std::pair<QString, QWidget*>> _pages;
};

[[nodiscard]] NamedStack* stack(std::initializer_list<std::pair<QString, QWidget*>> pages);

// `content` in a frameless scroll area that resizes it to its width (vertical scrolling only
// unless `horizontal`). The area keeps the page's background.
[[nodiscard]] QScrollArea* scroll(QWidget* content, bool horizontal = false);

// Empties `layout`, nested layouts included. Its widgets leave the page at once (hidden and
// unparented, so nothing taken out shows beside what replaces it) and are deleted once their
// pending events are done.
void clear(QLayout* layout);

}  // namespace marvo::layout
