/*
 * Builds three widgets from shared parts: a search field beside a filter button, tabs in one row
 * or in wrapping lines, and a framed search field with an optional icon and suffix. Typing and
 * taps are reported through the callbacks given in each Params. The tabs keep no chosen index: a
 * tap only calls the owner, and the look changes when select() is called. The framed field watches
 * its inner edit for focus events and passes the state on to its frame.
 */
#include "shared/presentation/text_fields/page_search_bar.h"

#include <QEvent>
#include <QBoxLayout>
#include <QLabel>
#include <QTimer>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

namespace {

// Tabs left to right, going on in a further line when the width runs out. Its preferred size is
// one line; its least width is the widest tab.
class WrappingTabs final : public QLayout {
public:
    explicit WrappingTabs(QWidget* parent) : QLayout(parent) { setContentsMargins(QMargins()); }
    // The layout owns its items, so it deletes them here; a QWidgetItem does not own its widget,
    // which stays with its parent. takeAt answers null once the list is empty, and that ends the
    // loop.
    ~WrappingTabs() override {
        while (QLayoutItem* item = WrappingTabs::takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { _items << item; }
    [[nodiscard]] int count() const override { return int(_items.size()); }
    // QLayout walks its items until itemAt answers null, which value() gives for an index out of
    // range.
    [[nodiscard]] QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override { return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr; }
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Measures with the same arrange() that places the tabs, so the height promised for a width is
    // the height they then take.
    [[nodiscard]] int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    [[nodiscard]] QSize sizeHint() const override {
        QSize line;
        for (const QLayoutItem* item : _items) {
            const QSize hint = item->sizeHint();
            line = QSize(line.width() + hint.width() + (line.width() > 0 ? spacing() : 0), std::max(line.height(), hint.height()));
        }
        return line;
    }
    [[nodiscard]] QSize minimumSize() const override {
        QSize widest;
        // Width and height grow separately: tabs of 90x40 and 120x36 give 120x40.
        for (const QLayoutItem* item : _items) widest = widest.expandedTo(item->sizeHint());
        return widest;
    }

private:
    // Places the tabs in `rect` (only measures without `apply`); answers the height taken.
    int arrange(const QRect& rect, bool apply) const {
        int x = rect.x();
        int y = rect.y();
        int line = 0;
        for (QLayoutItem* item : _items) {
            const QSize hint = item->sizeHint();
            // At a width of 300 without spacing, tabs 120 wide stand at 0 and 120; the third would
            // end at 360, so it starts a new line. The first tab of a line is not moved on, so one
            // wider than the rectangle leaves no empty line above it.
            if (x > rect.x() && x + hint.width() > rect.x() + rect.width()) {
                x = rect.x();
                y += line + spacing();
                line = 0;
            }
            if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            line = std::max(line, hint.height());
        }
        // y moves only when a line is broken, so the last line's height is added here: two lines
        // of 40 without spacing answer 80.
        return y + line - rect.y();
    }
    QList<QLayoutItem*> _items;
};

}  // namespace

PageSearchBar::PageSearchBar(Params params, QWidget* parent) : QWidget(parent) {
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::search());
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedWidth(48);
    _field = new CustomTextField({.onChanged = params.onChanged,
                                  .hintText = params.hintText,
                                  .prefixIcon = icon,
                                  .inputFormatters = params.inputFormatters},
                                 this);
    _filter = new FilterButton(params.onFilterTap, params.isFilterOpen, this);
    layout::Row{layout::Cell{_field, 1}, _filter}.spacing(Space::s).attachTo(this);
}

// Exactly one of `row` and `lines` is set, by `wrap`, and the tabs built in the loop go into that
// one.
PageTabSelection::PageTabSelection(Params params, QWidget* parent) : QWidget(parent) {
    QBoxLayout* row = nullptr;
    WrappingTabs* lines = nullptr;
    if (params.wrap) {
        lines = new WrappingTabs(this);
        lines->setSpacing(px(Space::none));
    } else {
        layout::Row{}.spacing(Space::none).into(row).attachTo(this);
    }
    for (int i = 0; i < params.tabs.size(); ++i) {
        const bool selected = i == params.selectedIndex;
        QLabel* warn = nullptr;
        if (params.warningIndex == i) {
            warn = new PlainLabel;
            warn->setObjectName(QStringLiteral("TabWarning"));
            warn->setPixmap(AppIcons::warningTriangular(std::nullopt, 20));
        }
        auto* text = new PlainLabel(params.tabs[i]);
        text->setFont(AppStyle::baseFont());
        setTone(text, selected ? Tone::normal : Tone::hint);
        auto* content = layout::Row{warn, text}.spacing(Space::s).widget();
        auto onTap = params.onTabSelected;
        // The tap holds its own copy of the callback and of the index, since `params` ends with
        // the constructor.
        auto* tab = new WidgetButton(content, {.onTap = [onTap, i] { if (onTap) onTap(i); },
                                              .color = selected ? std::optional<QColor>() : QColor(Qt::transparent),
                                              .padding = {16, 8, 16, 8}});
        if (lines) lines->addWidget(tab);
        else row->addWidget(tab);
        // Both lists grow together, because select() uses one index for the two.
        _tabs << tab;
        _labels << text;
    }
    // Takes up the width left over, so the tabs stay side by side at the row's start.
    if (row) row->addStretch();
}

// Changes the look only: onTabSelected is not called, and an index that matches no tab, such as
// -1, leaves none chosen.
void PageTabSelection::select(int index) {
    for (int i = 0; i < _tabs.size(); ++i) {
        const bool selected = i == index;
        // The cast holds because only the constructor fills `_tabs`, and only with WidgetButton.
        auto* tab = static_cast<WidgetButton*>(_tabs[i]);
        auto p = tab->params();
        p.color = selected ? std::optional<QColor>() : QColor(Qt::transparent);
        tab->setParams(std::move(p));
        setTone(_labels[i], selected ? Tone::normal : Tone::hint);
    }
}

// `_body` is declared before `_edit` in the class and so is built first, which lets it be the
// parent of `_edit`.
GrocerySearchField::GrocerySearchField(Params params, QWidget* parent)
    : QWidget(parent), _body(new TextFieldBody(this)), _edit(new FormattedLineEdit(_body)) {
    setFixedHeight(56);
    _body->setLook(params.fillColor, params.borderRadius, params.borderColor);
    layout::Row{_body}.spacing(Space::xs).attachTo(this);
    layout::Row{
        params.prefixIcon,
        layout::Gap{params.prefixIcon ? Space::l : Space::none},
        layout::Cell{_edit, 1},
        params.suffix,
    }
        .margins(Space::l, Space::none)
        .spacing(Space::none)
        .attachTo(_body);
    _edit->setFont(AppStyle::baseFont());
    _edit->setFrame(false);
    _edit->setInputFormatters(params.inputFormatters);
    if (params.hintText) _edit->setPlaceholderText(*params.hintText);
    _edit->installEventFilter(this);
    connect(_edit, &FormattedLineEdit::valueEdited, this, [cb = params.onChanged](const QString& t) {
        if (cb) cb(t);
    });
    connect(_edit, &QLineEdit::returnPressed, this, [this, cb = params.onSubmitted] {
        if (cb) cb(_edit->text());
    });
    // Waits for the event loop, when the owner has finished building the page. With `_edit` as the
    // context, the call is dropped if the field is gone by then.
    if (params.autofocus) QTimer::singleShot(0, _edit, [e = _edit] { e->setFocus(); });
}

// Focus events go to the inner edit and not to this widget, hence the filter. It only takes note
// of them and lets the edit handle them as usual.
bool GrocerySearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        _hasFocus = event->type() == QEvent::FocusIn;
        _body->setFocused(_hasFocus);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace marvo
