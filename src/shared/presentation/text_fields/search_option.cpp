/*
 * Joins a text field and a suggestion list into a picker of one option from a fixed set. Focus or
 * typing makes the overlay ask for suggestions, which are filtered from the options in memory; a
 * tap on a row ends in select(). The choice, the field's text and the clear mark are separate
 * state, so the methods that change the choice also bring the mark up to date. The owner's
 * callbacks run last.
 */
#include "shared/presentation/text_fields/search_option.h"

#include <QLabel>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "shared/presentation/widgets/pressable_picture.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {
namespace {
// Wraps rows that are already known in the task type the overlay awaits. They are taken by value,
// so the coroutine keeps its own copy.
QCoro::Task<std::vector<Option>> ready(std::vector<Option> rows) { co_return rows; }
}  // namespace

// While the text is still the chosen name, the whole list is offered, so that another option can
// be picked without erasing first. Otherwise a name matches if it contains the text in any letter
// case: "te" finds "Tea" and "Latte". An empty text is contained in every name and so offers all
// options.
std::vector<Option> SearchOption::suggestions(const std::vector<Option>& options, const std::optional<Option>& selected,
                                              const QString& text, bool enabled) {
    if (!enabled) return {};
    if (selected && selected->name == text) return options;
    std::vector<Option> out;
    const QString needle = text.toLower();
    for (const Option& o : options)
        if (o.name.toLower().contains(needle)) out.push_back(o);
    return out;
}

SearchOption::SearchOption(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _selected(_p.initial) {
    auto* arrow = new PlainLabel;
    arrow->setPixmap(AppIcons::get(QStringLiteral("arrowDown")));
    auto* clearMark = new PressablePicture;
    clearMark->setObjectName(QStringLiteral("SearchOptionClear"));
    clearMark->setFixedSize(18, 18);
    clearMark->setAlignment(Qt::AlignCenter);
    clearMark->setPixmap(AppIcons::close(AppColors::color(AppColors::disabledGrey), 14));
    clearMark->onTap = [this] { clear(); };
    _clear = clearMark;
    QWidget* trailing = layout::Row{_clear, arrow}.spacing(Space::s).widget();
    _field = new CustomTextField({.label = _p.label,
                                  .hintText = _p.hint,
                                  .readOnly = !_p.enabled,
                                  .suffixIcon = trailing,
                                  .initialValue = _selected ? _selected->name : QString()});
    // The trailing marks stand within the text line: the picker is as tall as a plain text field.
    arrow->setAlignment(Qt::AlignCenter);
    arrow->setFixedHeight(_field->lineEdit()->maximumHeight());
    _search = new SearchFieldWithOverlay<Option>(
        _field, _field->lineEdit(),
        {.suggestionsCallback =
             [this](QString text) {
                 // Typing over the chosen name drops the choice.
                 if (_selected && _selected->name != text) {
                     // Dropped before the suggestions are built, so they are filtered by the new
                     // text. The text being typed stays as it is.
                     _selected.reset();
                     showClear();
                 }
                 return ready(suggestions(_p.options, _selected, text, _p.enabled));
             },
         .itemBuilder =
             [](const Option& o) -> QWidget* {
                 auto* row = new PlainLabel(o.name);
                 // A fixed row height lets the overlay work out the list's height: four rows take
                 // 224, more than the 200 allowed below, so the list scrolls.
                 row->setFixedHeight(56);
                 row->setContentsMargins(px(Space::l), 0, px(Space::l), 0);
                 row->setFont(AppStyle::baseFont(16));
                 return row;
             },
         .onSelected = [this](const Option& o) { select(o); },
         .loadingIndicator = [] { return new AppLoadingIndicator(24, AppColors::color(AppColors::primary)); },
         .hideOnUnfocus = true,
         .maxHeight = 200});
    layout::Column{_search}.margins(Space::none).attachTo(this);
    showClear();
}

// Depends on the callback, the choice and the enabled state, so it has to be called after a change
// to any of them.
void SearchOption::showClear() { _clear->setVisible(_p.onClear && _selected && _p.enabled); }

void SearchOption::clear() {
    if (!_selected || !_p.enabled) return;
    _selected.reset();
    _field->setText(QString());
    showClear();
    // Called once the choice, text and mark agree, so the owner finds the picker already empty.
    if (_p.onClear) _p.onClear();
}

void SearchOption::select(const Option& option) {
    _selected = option;
    _field->setText(option.name);
    _search->close();
    showClear();
    if (_p.onSelect) _p.onSelect(option);
}

// Compares the new initial key with the previous initial key, not with the current choice. If the
// initial was "a" and the cashier picked "b", an update with "a" again keeps "b", while one with
// "c" switches to "c". The old key has to be read before `_p` is replaced.
void SearchOption::update(Params params) {
    const std::optional<QString> oldKey = _p.initial ? std::optional(_p.initial->key) : std::nullopt;
    const std::optional<QString> newKey = params.initial ? std::optional(params.initial->key) : std::nullopt;
    _p = std::move(params);
    _field->lineEdit()->setReadOnly(!_p.enabled);
    if (oldKey != newKey) {
        _selected = _p.initial;
        _field->setText(_selected ? _selected->name : QString());
    }
    showClear();
}

}  // namespace marvo
