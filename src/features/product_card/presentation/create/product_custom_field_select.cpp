/*
 * Shows one custom field as a label over a search field, with the chosen value drawn as a chip
 * inside that field. A picked suggestion and a submitted text both end in acceptValue, which lets
 * _choices decide, redraws and then tells the owner. The known values come from outside: the first
 * focus asks for them through onOpen, and setOptions delivers them, refreshing the list if it is
 * open. The search reads _options and _loading each time it runs, so it works on what was
 * delivered last.
 */
#include "features/product_card/presentation/create/product_custom_field_select.h"

#include <QLabel>
#include <QTimer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "shared/presentation/tool_tips/custom_tool_tip.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::product_card {

namespace {

// Wraps rows that are already known in a task, because the overlay expects an asynchronous
// callback. The rows are taken by value so that they live in the coroutine's frame.
QCoro::Task<std::vector<Option>> ready(std::vector<Option> rows) { co_return rows; }

// The registry's codes carry a word on what they are.
bool hasTooltip(const QString& systemName) {
    return systemName == QStringLiteral("CLASS_CODE") || systemName == QStringLiteral("PACKAGE_CODE_OFD");
}

// The row that offers to add the typed text is told apart by its key, not its name, and puts that
// name into the translated phrase in place of {value}.
QWidget* suggestionRow(const Option& option) {
    const bool create = option.key == customFieldCreateKey;
    auto* row = styledText(create ? QStringLiteral("+  ") + l10n("ADD_OPTION").replace(QStringLiteral("{value}"), option.name)
                                  : option.name,
                           TextStyle::body, create ? Tone::primary : Tone::normal);
    row->setObjectName(create ? QStringLiteral("CreateOptionTile") : QStringLiteral("customFieldOption"));
    row->setMinimumHeight(48);
    return layout::Row{row}.margins(Space::l, Space::none).widget();
}

}  // namespace

// _choices starts from _p.value, not from params, which has been moved from by then; this relies
// on _p being declared before _choices.
ProductCustomFieldSelect::ProductCustomFieldSelect(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _choices(_p.value) {
    setObjectName(QStringLiteral("custom_field_") + _p.field.id);
    // The fiscal fields carry the till's own name for them in the cashier's language; the name
    // the company gave (often in another language) for every other field.
    auto* name = styledText(hasTooltip(_p.field.systemName) ? l10n(_p.field.systemName.toUtf8().constData()) : _p.field.name,
                            TextStyle::bodySmall, Tone::normal);
    QLabel* mark = nullptr;
    if (hasTooltip(_p.field.systemName)) {
        mark = styledText(QStringLiteral("?"), TextStyle::bodySmall, Tone::primary);
        CustomToolTip::attach(mark, l10n((_p.field.systemName + QStringLiteral("_TOOLTIP")).toUtf8().constData()), false);
    }
    _chipText = styledText(QString(), TextStyle::body, Tone::strong);
    _clear = button(QStringLiteral("✕"), ButtonKind::quiet, [this] { clearSelection(); }, {.width = 44, .height = 44});
    _clear->setObjectName(QStringLiteral("customFieldClear"));
    // The chip and the arrow are built before the field because they are handed to it as its
    // prefix and suffix.
    _chip = layout::Row{_chipText, _clear}.margins(Space::s, Space::none, Space::none, Space::none).spacing(Space::xs).widget();
    setSurface(_chip, Surface::panel);
    _arrow = new PlainLabel;
    _arrow->setPixmap(AppIcons::get(QStringLiteral("arrowDown")));
    _field = new CustomTextField({.onFocusGained =
                                      [this] {
                                          // Set before the timer runs, so a second focus in the
                                          // same turn cannot ask twice. It is never reset: later
                                          // focuses do not load again.
                                          if (_asked) return;
                                          _asked = true;
                                          // On the next turn: the focus may come while the sheet
                                          // renders, which sends nothing.
                                          QTimer::singleShot(0, this, [this] {
                                              if (_p.onOpen) _p.onOpen();
                                          });
                                      },
                                  .suffixIcon = _arrow,
                                  .prefixIcon = _chip,
                                  .onSubmitted = [this](const QString& text) { acceptValue(text); }});
    // Plain and create rows alike are accepted by name, the same path as a typed text, so the key
    // matters only for drawing the row.
    _search = new SearchFieldWithOverlay<Option>(
        _field, _field->lineEdit(),
        {.suggestionsCallback = [this](QString text) { return ready(_choices.search(text, _options, _loading)); },
         .itemBuilder = [](const Option& o) { return suggestionRow(o); },
         .onSelected = [this](const Option& o) { acceptValue(o.name); },
         .loadingIndicator = [] { return new AppLoadingIndicator(24, AppColors::color(AppColors::primary)); },
         .emptyView =
             [this]() -> QWidget* {
                 // While values are loading, an empty result means not known yet, so it shows a
                 // spinner and not the "nothing found" text.
                 if (_loading) return new AppLoadingIndicator(24, AppColors::color(AppColors::primary));
                 return styledText(l10n("NOTHING_FOUND"), TextStyle::body, Tone::hint);
             },
         .hideOnUnfocus = true,
         .maxHeight = 240});
    layout::Column{layout::Row{name, mark, layout::stretch}.spacing(Space::xs), _search}.spacing(Space::s).attachTo(this);
    redraw();
}

// Replaces the whole list and leaves the chosen value alone, even if the new options do not
// contain it.
void ProductCustomFieldSelect::setOptions(std::vector<Option> options, bool loading) {
    _options = std::move(options);
    _loading = loading;
    if (_search->isOpen()) _search->refresh();
}

// When _choices gives no value back, nothing changes: the typed text stays in the field and the
// owner hears nothing.
void ProductCustomFieldSelect::acceptValue(const QString& text) {
    const std::optional<QString> chosen = _choices.accept(text, _options);
    if (!chosen) return;
    // The typed text goes because the chip now shows the value.
    _field->setText(QString());
    _search->close();
    redraw();
    // Told last, so an owner that calls value() from here already reads the new choice.
    if (_p.onChanged) _p.onChanged(*chosen);
}

// Reports an empty string even if nothing was chosen before, so the owner may hear of a clear that
// changes nothing.
void ProductCustomFieldSelect::clearSelection() {
    _choices.clear();
    redraw();
    if (_p.onChanged) _p.onChanged(QString());
}

// Brings the field in line with _choices and has to follow every change to it. Chip and arrow
// exclude each other, and the hint is blanked while a chip stands there, so the two do not read as
// one text.
void ProductCustomFieldSelect::redraw() {
    const bool chosen = _choices.selected().has_value();
    _chipText->setText(_choices.selected().value_or(QString()));
    _chip->setVisible(chosen);
    _arrow->setVisible(!chosen);
    _field->lineEdit()->setPlaceholderText(chosen ? QString() : l10n("ENTER_VALUE"));
}

}  // namespace marvo::product_card
