/*
 * Lets the user pick several options, shown as chips inside a text field, and offers the rest in
 * an overlay. `_chosen` is the working list: picking, removing and clearing change it at once and
 * tell the host through the callbacks, and `rebuild()` draws the chips and the end icon from it.
 * The overlay's rows are computed from the same list, so a change to it also needs a refresh of
 * the search. The host's later inputs come in through `update()`.
 */
#include "shared/presentation/text_fields/multi_selectable_search.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "shared/presentation/widgets/state_views.h"
#include "shared/presentation/widgets/wrap_box.h"

namespace marvo {
namespace {
// Gives rows that are already known in the task form the overlay's callback returns. They are
// taken by value so that the coroutine holds its own copy.
QCoro::Task<std::vector<Option>> ready(std::vector<Option> rows) { co_return rows; }

// A small square (or round) button with a white close mark on red, drawn `size` wide in the
// middle of a 44 × 44 touch target.
class CloseMark : public QWidget {
public:
    CloseMark(int size, int radius, std::function<void()> onTap)
        : _size(size), _radius(radius), _onTap(std::move(onTap)) {
        setFixedSize(std::max(size, AppStyle::minTouchTarget), std::max(size, AppStyle::minTouchTarget));
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("MultiSelectChipRemove"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::color(AppColors::error));
        // The mark is centred in the larger target: 22 wide in 44 leaves (44 - 22) / 2 = 11 on
        // each side.
        const QRectF mark(QPointF((width() - _size) / 2.0, (height() - _size) / 2.0), QSizeF(_size, _size));
        p.drawRoundedRect(mark, _radius, _radius);
        const QPixmap cross = AppIcons::close(Qt::white, _size / 2);
        // A pixmap's size counts device pixels; dividing by its ratio gives the logical size that
        // centring needs on a high-density screen.
        const QSizeF s = QSizeF(cross.size()) / cross.devicePixelRatio();
        p.drawPixmap(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), cross);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && _onTap) _onTap();
    }

private:
    int _size;
    int _radius;
    std::function<void()> _onTap;
};

// A chosen option: its name cut to fit, and the red button that removes it.
class Chip : public QWidget {
public:
    Chip(const QString& name, int maxWidth, std::function<void()> onRemove) : _name(name) {
        setObjectName(QStringLiteral("MultiSelectChip"));
        setAttribute(Qt::WA_StyledBackground);
        _label = new PlainLabel;
        _label->setObjectName(QStringLiteral("MultiSelectChipName"));
        _label->setFont(AppStyle::baseFont(14));
        // The remove target reaches the chip's edge: 44 high, so no padding above or below.
        layout::Row{_label, new CloseMark(22, 8, std::move(onRemove))}
            .margins(Space::s, Space::none, Space::none, Space::none)
            .spacing(Space::none)
            .attachTo(this);
        setMaxWidth(maxWidth);
    }
    // Cuts the full `_name`, not the label's present text, so a chip that gets wider shows more of
    // its name again. With a target of 44, a maximum of 200 leaves 200 - 8 - 44 = 148 for the
    // name.
    void setMaxWidth(int maxWidth) {
        setMaximumWidth(maxWidth);
        const int room = std::max(0, maxWidth - 8 - AppStyle::minTouchTarget);
        _label->setText(_label->fontMetrics().elidedText(_name, Qt::ElideRight, room));
    }

private:
    QString _name;
    QLabel* _label;
};
}  // namespace

std::vector<Option> multiSelectSuggestions(const std::vector<Option>& options, const std::vector<Option>& chosen,
                                           const QString& text, bool canCreate) {
    QSet<QString> chosenKeys;
    for (const Option& o : chosen) chosenKeys.insert(o.key);
    std::vector<Option> out;
    const QString needle = text.toLower();
    for (const Option& o : options)
        if (o.name.toLower().contains(needle) && !chosenKeys.contains(o.key)) out.push_back(o);
    const QString trimmed = text.trimmed();
    if (!canCreate || trimmed.isEmpty()) return out;
    // Chosen options count here too, though they were left out above: with Green already chosen,
    // typing "green" gives neither that option nor a create row.
    for (const Option& o : options)
        if (o.name.toLower() == trimmed.toLower()) return out;
    out.insert(out.begin(), Option{.key = createOptionKey, .name = trimmed});
    return out;
}

// `list` is called anew for each change instead of its result being kept, so the list it refers to
// must live as long as the picker can change it. No `onCreate` is set, so no create row is
// offered. The picker is returned without a parent, for the caller to place.
MultiSelectableSearch* MultiSelectableSearch::editing(QString label, QString hint, std::vector<Option> options,
                                                      std::function<std::vector<Option>&()> list,
                                                      std::function<void()> changed) {
    Params p;
    p.label = std::move(label);
    p.hint = std::move(hint);
    p.options = std::move(options);
    p.chosen = list();
    p.onSelect = [list, changed](const Option& o) {
        list().push_back(o);
        changed();
    };
    p.onRemove = [list, changed](int index) {
        auto& chosen = list();
        if (index >= 0 && index < int(chosen.size())) chosen.erase(chosen.begin() + index);
        changed();
    };
    p.onClearAll = [list, changed] {
        list().clear();
        changed();
    };
    return new MultiSelectableSearch(std::move(p));
}

MultiSelectableSearch::MultiSelectableSearch(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _chosen(_p.chosen), _chips(new WrapBox(8, 8)), _end(new QWidget) {
    auto* chipsBox = new QWidget;
    chipsBox->setObjectName(QStringLiteral("MultiSelectChips"));
    layout::Row{_chips}.margins(Space::xxs, Space::xxs, Space::s, Space::xxs).spacing(Space::xs).attachTo(chipsBox);
    layout::Row{}.spacing(Space::xs).attachTo(_end);
    _field = new CustomTextField({.label = _p.label,
                                  .suffixIcon = _end,
                                  .prefixIcon = chipsBox,
                                  .onSubmitted = [this](const QString&) { submitTypedText(); }});
    // Undoes the minimum of 48 that CustomTextField puts on its prefix, so it has to come after
    // the field's construction.
    chipsBox->setMinimumWidth(0);
    _search = new SearchFieldWithOverlay<Option>(
        _field, _field->lineEdit(),
        {.suggestionsCallback =
             [this](QString text) { return ready(multiSelectSuggestions(_p.options, _chosen, text, bool(_p.onCreate))); },
         .itemBuilder =
             [](const Option& o) -> QWidget* {
                 auto* row = new PlainLabel;
                 row->setFixedHeight(56);
                 row->setContentsMargins(px(Space::l), 0, px(Space::l), 0);
                 row->setFont(AppStyle::baseFont(16));
                 if (o.key == createOptionKey) {
                     row->setObjectName(QStringLiteral("CreateOptionTile"));
                     setTone(row, Tone::primary);
                     row->setText(QStringLiteral("+  ") + l10n("SHARED_CREATE_OPTION").replace(QStringLiteral("{name}"), o.name));
                 } else {
                     row->setText(o.name);
                 }
                 return row;
             },
         .onSelected =
             [this](const Option& o) {
                 if (o.key == createOptionKey) createOption(o.name);
                 else selectOption(o);
             },
         .loadingIndicator = [] { return new AppLoadingIndicator(24, AppColors::color(AppColors::primary)); },
         .hideOnUnfocus = true,
         .maxHeight = 200});
    _field->body()->installEventFilter(this);
    layout::Column{_search}.spacing(Space::xs).attachTo(this);
    rebuild();
}

int MultiSelectableSearch::chipsWidth() const {
    // The field less its side padding, the chips' inset and the end icon.
    return std::max(0, _field->body()->width() - 16 - 12 - 34);
}

// With a body 400 wide, chipsWidth() is 400 - 16 - 12 - 34 = 338, and one chip may take 338 - 48 =
// 290.
int MultiSelectableSearch::chipMaxWidth() const { return std::max(0, chipsWidth() - 48); }

// The working list is replaced when the host's list differs in length from the one in the last
// inputs, and cleared when both are empty, which drops picks the host did not keep. Inputs of the
// same non-zero length leave `_chosen` alone. The lengths are compared before the move overwrites
// the old inputs.
void MultiSelectableSearch::update(Params params) {
    const bool lengthChanged = params.chosen.size() != _p.chosen.size();
    const bool emptied = !lengthChanged && params.chosen.empty();
    _p = std::move(params);
    if (lengthChanged) _chosen = _p.chosen;
    else if (emptied) _chosen.clear();
    if (lengthChanged || emptied) dropSuggestionsCache();
    rebuild();  // the busy flag and the hint may have changed too
}

// An option whose key is already chosen changes nothing, not even the typed text. Otherwise
// `_chosen` grows before the refresh, so the overlay's new rows leave the option out.
void MultiSelectableSearch::selectOption(const Option& option) {
    for (const Option& o : _chosen)
        if (o.key == option.key) return;
    _chosen.push_back(option);
    _field->setText(QString());
    dropSuggestionsCache();
    _search->close();
    _field->lineEdit()->setFocus();
    if (_p.onSelect) _p.onSelect(option);
    rebuild();
}

// Hands the text to the host and adds nothing to `_chosen` itself; a chip appears once the host
// brings the new option in, for instance through update(). While busy, or without `onCreate`, the
// typed text stays in the field.
void MultiSelectableSearch::createOption(const QString& text) {
    if (!_p.onCreate || _p.isBusy) return;
    _field->setText(QString());
    _search->close();
    _field->lineEdit()->setFocus();
    _p.onCreate(text);
}

// Picks the first option whose whole name equals the trimmed text in any case, so "red " picks
// Red. Any other text goes to createOption(), which ignores it when creation is not possible.
void MultiSelectableSearch::submitTypedText() {
    const QString trimmed = _field->text().trimmed();
    if (trimmed.isEmpty()) return;
    for (const Option& o : _p.options)
        if (o.name.toLower() == trimmed.toLower()) {
            selectOption(o);
            return;
        }
    createOption(trimmed);
}

void MultiSelectableSearch::removeChip(int index) {
    if (index < 0 || index >= static_cast<int>(_chosen.size())) return;
    _chosen.erase(_chosen.begin() + index);
    // The host gets the index as it was before the removal, so a list kept in the same order loses
    // the same option.
    if (_p.onRemove) _p.onRemove(index);
    dropSuggestionsCache();
    rebuild();
}

void MultiSelectableSearch::clearAll() {
    _chosen.clear();
    dropSuggestionsCache();
    rebuild();
    if (_p.onClearAll) _p.onClearAll();
}

void MultiSelectableSearch::dropSuggestionsCache() { _search->refresh(); }

bool MultiSelectableSearch::eventFilter(QObject* watched, QEvent* event) {
    // The chips' room follows the field's body, which is laid out after this view's own resize.
    if (watched == _field->body() && event->type() == QEvent::Resize) fitChips();
    return QWidget::eventFilter(watched, event);
}

// Refits the existing chips without building new ones. The cast holds because rebuild() adds
// nothing but Chip objects to `_chips`.
void MultiSelectableSearch::fitChips() {
    if (chipsWidth() > 0) _chips->setMaximumWidth(chipsWidth());
    for (QWidget* w : _chips->items()) static_cast<Chip*>(w)->setMaxWidth(chipMaxWidth());
    _chips->updateGeometry();
}

void MultiSelectableSearch::rebuild() {
    _chips->clear();
    if (chipsWidth() > 0) _chips->setMaximumWidth(chipsWidth());
    // Each remove button captures its chip's position, which is right only until the list changes;
    // that is why a change to `_chosen` has to be followed by a rebuild.
    for (int i = 0; i < static_cast<int>(_chosen.size()); ++i)
        _chips->add(new Chip(_chosen[static_cast<std::size_t>(i)].name, chipMaxWidth(), [this, i] { removeChip(i); }));
    _chips->parentWidget()->setVisible(!_chosen.empty());
    _field->lineEdit()->setPlaceholderText(_chosen.empty() ? _p.hint : QString());

    auto* end = static_cast<QBoxLayout*>(_end->layout());
    // takeAt() hands over the layout item, and deleting that item does not delete its widget, so
    // both are disposed of here. The widget goes through deleteLater() because this may be running
    // inside the click handler of the very clear button being replaced.
    while (QLayoutItem* item = end->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    _clearAll = nullptr;
    // The busy indicator outranks the clear mark, so there is no clear button while the host
    // works, and `_clearAll` stays null. The arrow shows when nothing is chosen.
    if (_p.isBusy) {
        end->addWidget(new AppLoadingIndicator(18, AppColors::color(AppColors::primary)));
    } else if (!_chosen.empty()) {
        _clearAll = new CloseMark(18, 9, [this] { clearAll(); });
        _clearAll->setObjectName(QStringLiteral("MultiSelectClearAll"));
        end->addWidget(_clearAll);
    } else {
        auto* arrow = new PlainLabel;
        arrow->setPixmap(AppIcons::get(QStringLiteral("arrowDown")));
        end->addWidget(arrow);
    }
}

}  // namespace marvo
