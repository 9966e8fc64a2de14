/*
 * Works out what the client and discount sections of the quick sale show, and builds the widgets
 * that show it. The free functions turn state and typed text into slices, button texts and message
 * keys without changing any state. ClientResults and QuickDiscountRow build their frame once,
 * refill it in render and report presses through the callbacks given to their constructors. The
 * discount limits are applied at two points: clampedDiscountText corrects the text,
 * discountValueRefusal judges the value.
 */
#include "features/quick_sale/presentation/quick_sale_sections.h"

#include "features/quick_sale/presentation/grocery_cards.h"

#include <QBoxLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {

// Postponed cheques have their own message; every other type except a plain sale shares the return
// message.
std::optional<QString> clientChoiceRefusal(ChequeSaleType type) {
    if (type == ChequeSaleType::postponeSale) return QStringLiteral("GROCERY_POSTPONED_CLIENT_CHANGE_UNAVAILABLE");
    if (type != ChequeSaleType::sale) return QStringLiteral("GROCERY_RETURN_CLIENT_CHANGE_UNAVAILABLE");
    return std::nullopt;
}

std::optional<QString> chequeDiscountRefusal(const GroceryChequeEntity& cheque) {
    if (cheque.saleType == ChequeSaleType::postponeSale) return QStringLiteral("GROCERY_POSTPONED_DISCOUNT_CHANGE_UNAVAILABLE");
    // A return is refused only while it has no sale items; once `items` holds a line, the discount
    // is allowed.
    if (cheque.saleType == ChequeSaleType::returnSale && cheque.items.empty())
        return QStringLiteral("GROCERY_RETURN_DISCOUNT_CHANGE_UNAVAILABLE");
    return std::nullopt;
}

// The order of the tests sets the priority: a running search, then results, then the state of the
// search text. With no search running and no results, "ali" gives nothingFound, while an empty
// text gives the create offer or nothing.
ClientSectionSlice clientSectionOf(const GroceryClientSearchState& state, const QString& searchText, bool canCreate, const QString& currency) {
    using C = ClientSectionSlice::Content;
    ClientSectionSlice slice;
    slice.canCreate = canCreate;
    slice.query = searchText;
    slice.currency = currency;
    // Tested first, so results of an earlier search are not shown while a new one runs.
    if (state.clientSearchStatus == GroceryRequestStatus::inProgress) {
        slice.content = C::loading;
    } else if (!state.clientSearchResults.empty()) {
        slice.content = C::results;
        // Filled for this content alone; in the other cases the list stays empty and render adds
        // no rows.
        slice.found = state.clientSearchResults;
    } else if (searchText.isEmpty()) {
        slice.content = canCreate ? C::create : C::nothing;
    } else {
        slice.content = C::nothingFound;
    }
    return slice;
}

ClientResults::ClientResults(std::function<void(const CustomerEntity&)> chosen, std::function<void()> create, QWidget* parent)
    : Section(parent), _chosen(std::move(chosen)) {
    setObjectName(QStringLiteral("grocery_client_results"));
    // The layout is handed out through `into`, so render can refill the rows without rebuilding
    // the pages.
    auto* rows = layout::Column{}.spacing(Space::s).margins(Space::none).into(_rows).widget();
    auto* spinner = new AppLoadingIndicator(40, AppColors::color(AppColors::primary));
    auto* loading = layout::Column{layout::Cell{spinner, 0, Qt::AlignHCenter}, layout::stretch}.widget();
    auto* createButton = button(QStringLiteral("+  ") + l10n("GROCERY_CREATE_CLIENT"), ButtonKind::secondary, std::move(create));
    createButton->setObjectName(QStringLiteral("grocery_client_create_block"));
    auto* hint = styledText(l10n("GROCERY_CREATE_CLIENT_HINT"), TextStyle::body, Tone::hint);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    _createBlock = layout::Column{createButton, hint, layout::stretch}.spacing(Space::s).widget();
    auto* title = styledText(l10n("GROCERY_SEARCH_NOTHING_FOUND"), TextStyle::sectionTitle, Tone::strong);
    auto* text = styledText(l10n("GROCERY_SEARCH_TRY_OTHER_VALUES"), TextStyle::body, Tone::hint);
    for (auto* l : {title, text}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    auto* nothingFound = layout::Column{title, text, layout::stretch}.spacing(Space::s).widget();
    // The page names are shared with render, which selects by the same strings, and shownContent
    // returns them. Renaming one here means renaming it there too.
    _content = layout::stack({{QStringLiteral("nothing"), new QWidget},
                              {QStringLiteral("loading"), loading},
                              {QStringLiteral("create"), _createBlock},
                              {QStringLiteral("nothingFound"), nothingFound},
                              {QStringLiteral("results"), layout::Column{rows, layout::stretch}.widget()}});
    layout::Column{_content}.margins(Space::none).attachTo(this);
}

QString ClientResults::shownContent() const { return _content->currentName(); }

void ClientResults::render(const ClientSectionSlice& slice) {
    using C = ClientSectionSlice::Content;
    // Rows are rebuilt on each render, and the count starts again with them.
    layout::clear(_rows);
    _shown = 0;
    for (const auto& c : slice.found) {
        // The customer is captured by value, because the slice is only borrowed for this call and
        // a press comes later.
        auto* row = customerCard(c, slice.query, slice.currency, [this, c] { _chosen(c); });
        row->setObjectName(QStringLiteral("grocery_client_result"));
        _rows->addWidget(row);
        ++_shown;
    }
    switch (slice.content) {
    case C::nothing: _content->showPage(QStringLiteral("nothing")); break;
    case C::loading: _content->showPage(QStringLiteral("loading")); break;
    case C::create: _content->showPage(QStringLiteral("create")); break;
    case C::nothingFound: _content->showPage(QStringLiteral("nothingFound")); break;
    case C::results: _content->showPage(QStringLiteral("results")); break;
    }
}

// An empty list in the settings counts as no list and gives the default percentages.
std::vector<double> quickDiscountsOf(const GroceryState& state) {
    if (state.discountLimitSettings && !state.discountLimitSettings->quickDiscounts.empty())
        return state.discountLimitSettings->quickDiscounts;
    return {15, 30, 50, 75};
}

std::vector<QuickDiscountButton> quickDiscountButtons(const std::vector<double>& discounts, bool amount,
                                                      double totalBeforeDiscount, const QString& currency) {
    std::vector<QuickDiscountButton> out;
    out.reserve(discounts.size());
    for (const double q : discounts) {
        // As a percentage, 15 gives the label "15%" and the text "15"; the sign stays out of the
        // text meant for the field.
        if (!amount) {
            const QString text = FormatNumber::formatNumber(q);
            out.push_back({text + u'%', text});
            continue;
        }
        // The value is what remains to pay, not what is taken off: 15 percent on 200000 gives
        // 170000. The currency is added to the label only.
        const QString text = FormatNumber::formatNumber(totalBeforeDiscount - totalBeforeDiscount * q / 100);
        out.push_back({text + u' ' + currency, text});
    }
    return out;
}

QString clampedDiscountText(const QString& text, DiscountType kind, double totalBeforeDiscount) {
    // Read as the field reads it: "150,5" is 150.5, never the 1 505 its digits make.
    const double typed = ParseExtensions::readFieldNumber(text, -ParseExtensions::maxFieldNumber).value;
    // Exactly 100 is left as typed, and 120 becomes "100". There is no lower limit here, so a
    // negative number is returned unchanged.
    if (kind == DiscountType::percent && typed > 100) return QStringLiteral("100");
    // With a total of 50000, a typed 60000 is replaced by the formatted 50000.
    if (kind == DiscountType::amount && typed > totalBeforeDiscount) return FormatNumber::formatNumber(totalBeforeDiscount);
    return text;
}

// The limits themselves are accepted: 100 percent or the whole total passes. An amount of 150 on a
// total of 1000 passes too, but the same 150 read as a percentage is refused.
std::optional<QString> discountValueRefusal(double value, DiscountType kind, double totalBeforeDiscount) {
    if (kind == DiscountType::percent && value > 100) return QStringLiteral("GROCERY_DISCOUNT_OVER_100_PERCENT");
    if (kind == DiscountType::amount && value > totalBeforeDiscount) return QStringLiteral("GROCERY_DISCOUNT_OVER_CHEQUE_TOTAL");
    return std::nullopt;
}

QuickDiscountRow::QuickDiscountRow(std::function<void(const QString&)> picked, QWidget* parent)
    : Section(parent), _picked(std::move(picked)) {
    setObjectName(QStringLiteral("grocery_quick_discounts"));
    layout::Row{}.spacing(Space::s).margins(Space::none).into(_row).attachTo(this);
}

void QuickDiscountRow::render(const std::vector<QuickDiscountButton>& buttons) {
    // The old buttons go first, so the row holds just the buttons of this render.
    layout::clear(_row);
    for (const auto& b : buttons) {
        // The text is copied into the handler, since `b` refers to a list borrowed for this call.
        auto* pressed = button(b.label, ButtonKind::secondary, [this, text = b.text] { _picked(text); });
        pressed->setObjectName(QStringLiteral("grocery_quick_discount"));
        // The same stretch for each button lets them share the row's width.
        _row->addWidget(pressed, 1);
    }
}

}  // namespace marvo
