/*
 * Lets the user put together a filter for the list before it takes effect. The panel holds two
 * filters, the applied one and the pending one. A change in a control edits a copy of the pending
 * filter and passes it to pick, which stores it and has showPending write it back to all controls
 * and buttons. Only the apply and reset buttons report to the owner, and the filter then in force
 * comes back through setApplied.
 */
#include "features/product_import/presentation/widgets/product_import_filter_panel.h"

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/number_field_watch.h"
#include "shared/presentation/text_fields/search_option.h"

namespace marvo {
namespace {

// An absent bound becomes an empty field rather than a zero.
QString boundText(const std::optional<double>& value) { return value ? FormatNumber::formatNumber(*value) : QString(); }

std::vector<Option> shopOptions(const std::vector<ShopEntity>& shops) {
    std::vector<Option> out;
    for (const auto& shop : shops) {
        const QString id = shop.id.value_or(QString());
        // The id is the option's key, so a shop without one could not be selected.
        if (id.isEmpty()) continue;
        const QString name = shop.name.value_or(QString());
        out.push_back({id, name.isEmpty() ? id : name, std::nullopt});
    }
    return out;
}

// The pending shop as a choice: none for any shop; a shop no longer listed shows its id.
std::optional<Option> shopOption(const QString& shopId, const std::vector<ShopEntity>& shops) {
    if (shopId.isEmpty()) return std::nullopt;
    // Goes through shopOptions so that the selected shop has the same label as in the list,
    // including the id in place of a missing name.
    for (const auto& option : shopOptions(shops))
        if (option.key == shopId) return option;
    return Option{shopId, shopId, std::nullopt};
}

std::vector<Option> statusOptions() {
    // The keys are compared with productImportStatusName and read back by productImportStatusOf,
    // so a key changed here has to stay in step with both.
    return {{QStringLiteral("draft"), l10n("PRODUCT_IMPORT_STATUS_DRAFT"), std::nullopt},
            {QStringLiteral("accepted"), l10n("PRODUCT_IMPORT_STATUS_ACCEPTED"), std::nullopt}};
}

std::optional<Option> statusOption(const std::optional<ProductImportStatus>& status) {
    if (!status) return std::nullopt;
    for (const auto& option : statusOptions())
        if (option.key == productImportStatusName(*status)) return option;
    // A status that has no option is shown as no choice.
    return std::nullopt;
}

CustomTextField* boundField(const char* hintKey, const char* name, const std::optional<double>& value,
                            std::function<void()> onChanged) {
    CustomTextField::Params p;
    p.hintText = l10n(hintKey);
    p.initialValue = boundText(value);
    p.inputFormatters = {std::make_shared<SumTextInputFormatter>(false)};
    // The new text is ignored here because report reads both fields again and always passes on the
    // two bounds together.
    p.onChanged = [onChanged = std::move(onChanged)](const QString&) { onChanged(); };
    auto* field = new CustomTextField(std::move(p));
    field->setObjectName(QString::fromLatin1(name));
    // This guides input methods such as on-screen keyboards; typed text is the formatter's
    // concern.
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

}  // namespace

// ---- the sum range

std::optional<double> ProductImportSumRangeField::boundOf(const QString& text) {
    const FieldNumber read = ParseExtensions::readFieldNumber(text, 0);
    // Text that does not read as a number gives no bound. That alone would let a mistyped sum pass
    // for an absent one, which is why the apply button asks refusesAgain first.
    return read.isNumber() ? std::optional(read.value) : std::nullopt;
}

ProductImportSumRangeField::ProductImportSumRangeField(std::optional<double> from, std::optional<double> to,
                                                       OnChange onChange, QWidget* parent)
    : QWidget(parent), _onChange(std::move(onChange)) {
    _from = boundField("FILTER_FROM", "product-import-filter-sum-from", from, [this] { report(); });
    _to = boundField("FILTER_TO", "product-import-filter-sum-to", to, [this] { report(); });
    // The watches get the same 0 that boundOf passes when it reads the text; the two belong
    // together.
    _fromWatch = new NumberFieldWatch(_from, 0);
    _toWatch = new NumberFieldWatch(_to, 0);
    layout::Row{layout::Cell{_from, 1}, layout::Cell{_to, 1}}.spacing(Space::s).attachTo(this);
}

// The second field is asked only when the first does not refuse.
bool ProductImportSumRangeField::refusesAgain() { return _fromWatch->refusesAgain() || _toWatch->refusesAgain(); }

void ProductImportSumRangeField::report() {
    if (_onChange) _onChange(boundOf(_from->text()), boundOf(_to->text()));
}

void ProductImportSumRangeField::setBounds(std::optional<double> from, std::optional<double> to) {
    // Values are compared, not texts. A keystroke travels through report, pick and showPending
    // back to here, and rewriting text that already means the pending value would disturb the
    // typing. Half-typed text that is no number counts as no bound and stays while none is
    // pending.
    for (auto [field, value] : {std::pair{_from, from}, std::pair{_to, to}})
        if (boundOf(field->text()) != value) {
            // Without the block, setting the text would report a change and start another round
            // through pick.
            const QSignalBlocker quiet(field->lineEdit());
            field->setText(boundText(value));
        }
}

// ---- the list's filter panel

ProductImportListFilterPanel::ProductImportListFilterPanel(ProductImportListFilterEntity applied, std::vector<ShopEntity> shops,
                                                           OnApply onApply, QWidget* parent)
    : QWidget(parent), _applied(applied), _pending(std::move(applied)), _shops(std::move(shops)), _onApply(std::move(onApply)) {
    setObjectName(QStringLiteral("product-import-filter-panel"));
    auto* calendar = new PlainLabel;
    calendar->setPixmap(AppIcons::calendar());
    // The controls take their choices and callbacks from showPending.
    _dates = new DateSelectOverlay({.mode = DateSelectMode::range,
                                    .hint = l10n("PRODUCT_IMPORT_FILTER_DATE_HINT"),
                                    .prefix = calendar,
                                    .format = QStringLiteral("dd.MM.yyyy")});
    _dates->setObjectName(QStringLiteral("product-import-filter-date"));
    _shop = new SearchOption({.hint = l10n("PRODUCT_IMPORT_COLUMN_SHOP")});
    _shop->setObjectName(QStringLiteral("product-import-filter-shop"));
    _status = new SearchOption({.hint = l10n("PRODUCT_IMPORT_FILTER_STATUS_HINT")});
    _status->setObjectName(QStringLiteral("product-import-filter-status"));
    _sums = new ProductImportSumRangeField(_pending.supplySumFrom, _pending.supplySumTo,
                                           [this](std::optional<double> from, std::optional<double> to) {
                                               // Starts from the pending filter as it is now, so
                                               // the date, shop and status already chosen are kept.
                                               auto next = _pending;
                                               next.supplySumFrom = from;
                                               next.supplySumTo = to;
                                               pick(next);
                                           });
    _reset = button(l10n("FILTER_RESET_ALL"), ButtonKind::primary, [this] {
        // Reset takes effect at once, without the apply button. The applied filter is left alone
        // here and follows when the owner calls setApplied.
        _pending = {};
        showPending();
        if (_onApply) _onApply({});
    });
    _reset->setObjectName(QStringLiteral("product-import-filter-reset"));
    _apply = button(l10n("FILTER_APPLY"), ButtonKind::primary, [this] {
        if (_sums->refusesAgain()) return;  // a sum whose text is no amount is never applied as none
        // An unchanged filter is not reported again.
        if (_pending != _applied && _onApply) _onApply(_pending);
    });
    _apply->setObjectName(QStringLiteral("product-import-filter-apply"));
    layout::Column{
        layout::Row{layout::Cell{field("PRODUCT_IMPORT_COLUMN_DATE", _dates), 1},
                    layout::Cell{field("PRODUCT_IMPORT_COLUMN_SHOP", _shop), 1}}
            .spacing(Space::l),
        layout::Row{layout::Cell{field("PRODUCT_IMPORT_SUMMARY_SUPPLY_SUM", _sums), 1},
                    layout::Cell{field("PRODUCT_IMPORT_COLUMN_STATUS", _status), 1}}
            .spacing(Space::l),
        layout::Row{layout::Cell{_reset, 1}, layout::Cell{_apply, 1}}.spacing(Space::l),
    }
        .margins(Space::l)
        .spacing(Space::m)
        .attachTo(this);
    setSurface(this, Surface::card);
    // Comes last because it writes to every control and to both buttons. The two filters start out
    // equal, so the apply button starts disabled.
    showPending();
}

QWidget* ProductImportListFilterPanel::field(const char* labelKey, QWidget* control) const {
    return layout::Column{styledText(l10n(labelKey), TextStyle::bodySmall, Tone::normal), control}.spacing(Space::xs).widget();
}

void ProductImportListFilterPanel::setApplied(const ProductImportListFilterEntity& applied, const std::vector<ShopEntity>& shops) {
    // Taken on every call, so a renamed shop shows its new name even when the filter is the same.
    _shops = shops;
    // With "draft" picked but no filter applied, a newly loaded page passes the same empty filter
    // again and the pick survives. A different applied filter replaces it.
    if (applied != _applied) {
        _applied = applied;
        _pending = applied;
    }
    showPending();
}

// The shared way in for changes from the controls, so the stored filter and what they show do not
// drift apart.
void ProductImportListFilterPanel::pick(ProductImportListFilterEntity next) {
    _pending = std::move(next);
    showPending();
}

// The controls show the pending filter; the buttons follow what it differs from.
void ProductImportListFilterPanel::showPending() {
    // The filter holds plain dates while the control works with times, so each date goes in as the
    // start of its day, and only the date is taken back.
    _dates->update({.mode = DateSelectMode::range,
                    .hint = l10n("PRODUCT_IMPORT_FILTER_DATE_HINT"),
                    .startDate = _pending.createdFrom ? std::optional(_pending.createdFrom->startOfDay()) : std::nullopt,
                    .endDate = _pending.createdTo ? std::optional(_pending.createdTo->startOfDay()) : std::nullopt,
                    .onRangeChanged =
                        [this](QDateTime first, QDateTime last) {
                            auto next = _pending;
                            // An invalid time means that end of the range is open, so a range may
                            // have only a start or only an end.
                            next.createdFrom = first.isValid() ? std::optional(first.date()) : std::nullopt;
                            next.createdTo = last.isValid() ? std::optional(last.date()) : std::nullopt;
                            pick(next);
                        },
                    .format = QStringLiteral("dd.MM.yyyy")});
    // Built from empty parameters each time, so the hint and both callbacks have to be set again
    // along with the options.
    auto shop = SearchOption::Params{};
    shop.hint = l10n("PRODUCT_IMPORT_COLUMN_SHOP");
    shop.options = shopOptions(_shops);
    shop.initial = shopOption(_pending.shopId, _shops);
    shop.onSelect = [this](const Option& o) {
        // The callback reads the pending filter when it runs, not when it was made, so later
        // changes to other controls are not undone.
        auto next = _pending;
        next.shopId = o.key;
        pick(next);
    };
    shop.onClear = [this] {
        auto next = _pending;
        // An empty shop id stands for any shop.
        next.shopId.clear();
        pick(next);
    };
    _shop->update(std::move(shop));
    auto status = SearchOption::Params{};
    status.hint = l10n("PRODUCT_IMPORT_FILTER_STATUS_HINT");
    status.options = statusOptions();
    status.initial = statusOption(_pending.status);
    status.onSelect = [this](const Option& o) {
        auto next = _pending;
        next.status = productImportStatusOf(o.key);
        pick(next);
    };
    status.onClear = [this] {
        auto next = _pending;
        next.status.reset();
        pick(next);
    };
    _status->update(std::move(status));
    _sums->setBounds(_pending.supplySumFrom, _pending.supplySumTo);
    auto reset = _reset->params();
    // Stays enabled while either filter holds something: after an applied status is cleared by
    // hand, the pending filter is empty but the list is still filtered.
    reset.isDisabled = _pending.isEmpty() && _applied.isEmpty();
    _reset->setParams(reset);
    auto apply = _apply->params();
    // Picking a value and then returning to the applied one disables the button again.
    apply.isDisabled = _pending == _applied;
    _apply->setParams(apply);
}

}  // namespace marvo
