/*
 * Builds a form for a name and a shop and returns the two as the answer of an awaited modal sheet.
 * Edits to the name field and picks in the shop list both end in showSubmit(), which asks result()
 * whether the form is complete and sets the button to match. Submitting packs result() into a
 * QVariant and closes the sheet with it, while cancelling closes with no value. The coroutine
 * show() turns either outcome back into an optional ProductImportInfo.
 */
#include "features/product_import/presentation/widgets/product_import_info_sheet.h"

#include <QVariant>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/search_option.h"
#include "shared/presentation/widgets/custom_title_close.h"

namespace marvo {
namespace {

// An absent name and an empty one are treated alike: the id stands in, or an empty string when
// that is absent too.
QString shopNameOf(const ShopEntity& shop) {
    const QString name = shop.name.value_or(QString());
    return name.isEmpty() ? shop.id.value_or(QString()) : name;
}

// No id means no choice. An id that is not among the shops still gives an option, labelled with
// the id itself, so a document keeps its shop when the list lacks it.
std::optional<Option> chosenShop(const QString& shopId, const std::vector<ShopEntity>& shops) {
    if (shopId.isEmpty()) return std::nullopt;
    for (const auto& shop : shops)
        if (shop.id == shopId) return Option{shopId, shopNameOf(shop), std::nullopt};
    return Option{shopId, shopId, std::nullopt};
}

QWidget* labelled(const char* key, QWidget* control) {
    return layout::Column{styledText(l10n(key), TextStyle::bodySmall, Tone::normal), control}.spacing(Space::xs).widget();
}

// Does nothing when the content is not inside a modal sheet. An absent result means the sheet was
// dismissed.
void closeSheet(QWidget* content, std::optional<QVariant> result) {
    if (auto* sheet = ModalSheet::of(content)) sheet->close(std::move(result));
}

}  // namespace

// The shop id is read from _p, not from params, which has been moved from by then; this relies on
// _p being declared before _shopId.
ProductImportInfoSheet::ProductImportInfoSheet(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _shopId(_p.shopId) {
    setObjectName(QStringLiteral("product-import-info-sheet"));
    auto* head = new CustomTitleClose(_p.title, [this] { closeSheet(this, std::nullopt); });
    CustomTextField::Params name;
    name.hintText = l10n("PRODUCT_IMPORT_NAME_HINT");
    name.initialValue = _p.name;
    name.autofocus = true;
    name.onChanged = [this](const QString&) { showSubmit(); };
    name.onSubmitted = [this](const QString&) { submit(); };
    _name = new CustomTextField(std::move(name));
    _name->setObjectName(QStringLiteral("product-import-name-field"));
    std::vector<Option> options;
    for (const auto& shop : _p.shops) options.push_back({shop.id.value_or(QString()), shopNameOf(shop), std::nullopt});
    _shop = new SearchOption({.hint = l10n("FILTER_SHOP_HINT"),
                              .initial = chosenShop(_shopId, _p.shops),
                              .options = std::move(options),
                              .onSelect = [this](const Option& o) {
                                  // The key is the shop's id, empty for a shop without one, and
                                  // picking such a shop leaves the form incomplete.
                                  _shopId = o.key;
                                  showSubmit();
                              }});
    _shop->setObjectName(QStringLiteral("product-import-shop-field"));
    auto* cancel = button(l10n("CANCEL"), ButtonKind::secondary, [this] { closeSheet(this, std::nullopt); });
    cancel->setObjectName(QStringLiteral("product-import-info-cancel"));
    _submit = button(_p.submitLabel, ButtonKind::primary, [this] { submit(); });
    _submit->setObjectName(QStringLiteral("product-import-info-submit"));
    layout::Column{
        head,
        layout::Row{layout::Cell{labelled("NAME", _name), 1}, layout::Cell{labelled("SHOP", _shop), 1}}.spacing(Space::l),
        layout::stretch,
        layout::Row{layout::Cell{cancel, 1}, layout::Cell{_submit, 1}}.spacing(Space::l),
    }
        .margins(Space::xxl)
        .spacing(Space::xl)
        .attachTo(this);
    // Sets the button's first state, so it has to follow the creation of both _name and _submit.
    showSubmit();
}

std::optional<ProductImportInfo> ProductImportInfoSheet::result() const {
    const QString name = _name->text().trimmed();
    if (name.isEmpty() || _shopId.isEmpty()) return std::nullopt;
    return ProductImportInfo{name, _shopId};
}

// Enter in the name field arrives here whatever state the button is in, so completeness is checked
// again.
void ProductImportInfoSheet::submit() {
    if (const auto info = result()) closeSheet(this, QVariant::fromValue(*info));
}

// Changes one flag in a copy of the button's parameters, which keeps its label, kind and handler.
void ProductImportInfoSheet::showSubmit() {
    auto p = _submit->params();
    p.isDisabled = !result().has_value();
    _submit->setParams(p);
}

QCoro::Task<std::optional<ProductImportInfo>> ProductImportInfoSheet::show(QWidget* context, Params params) {
    auto* sheet = new ProductImportInfoSheet(std::move(params));
    auto showing = showModalSheet(context, sheet, {.side = Side::right, .width = 768, .fullHeight = true});
    const std::optional<QVariant> answer = co_await showing;
    if (!answer || !answer->canConvert<ProductImportInfo>()) co_return std::nullopt;
    co_return answer->value<ProductImportInfo>();
}

}  // namespace marvo
