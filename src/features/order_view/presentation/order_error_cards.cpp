/*
 * Turns what holds an order back into cards of plain data: a kind, a translated title, a table,
 * and buttons that carry an action. errorCardsOf is the entry; for a refusal it calls cardOf,
 * which picks the card by the text of the message. The small readers at the top take the refusal's
 * loosely shaped JSON apart and look the named ids up in the order, so a table can show the
 * order's own data beside the server's. Skip buttons carry a SkipFieldsEntity that holds what the
 * card concerns.
 */
#include "features/order_view/presentation/order_error_cards.h"

#include "core/services/localization/localization.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/ordered_json.h"

namespace marvo::order_view {

namespace {

using Json = nlohmann::ordered_json;

// Gives an empty string when the shape, the key or the type does not fit. The tests must stay
// before the read: on a const nlohmann json, operator[] with a missing key is undefined, and get
// throws on another type.
QString textOf(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
    return QString::fromStdString(j[key].get<std::string>());
}
// Returning nullopt instead of 0 leaves the meaning of a missing number to the caller: productCard
// counts it as 0 for stock, but passes it on as missing for a price.
std::optional<double> numberOf(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_number()) return std::nullopt;
    return j[key].get<double>();
}
// Elements that are not strings are dropped, so ["a", 5, "b"] gives a and b. Anything but an array
// gives an empty list.
QStringList idsOf(const Json& data) {
    QStringList out;
    if (!data.is_array()) return out;
    for (const auto& e : data)
        if (e.is_string()) out << QString::fromStdString(e.get<std::string>());
    return out;
}

// Returns the order's own vector by reference, without a copy, which is what lets lineOf hand out
// pointers into it. They hold only while the order lives and its lines stay unchanged. The static
// empty vector serves orders without lines.
const std::vector<OrderItemEntity>& linesOf(const OrderEntity& order) {
    static const std::vector<OrderItemEntity> none;
    return order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems : none;
}
// If the order holds a product twice, the first line wins. A line without a productId cannot
// match, since an empty optional never equals a string.
const OrderItemEntity* lineOf(const OrderEntity& order, const QString& productId) {
    for (const auto& l : linesOf(order))
        if (l.productId == productId) return &l;
    return nullptr;
}
const SellersEntity* sellerOf(const OrderEntity& order, const QString& sellerId) {
    for (const auto& l : linesOf(order))
        for (const auto& s : l.sellers.value_or(std::vector<SellersEntity>{}))
            if (s.sellerId == sellerId) return &s;
    return nullptr;
}
// Two payments of the same type give only the first. The result points into the order and must not
// outlive it.
const OrderPaymentEntity* paymentOf(const OrderEntity& order, const QString& typeId) {
    if (!order.orderDetail || !order.orderDetail->orderPayments) return nullptr;
    for (const auto& p : *order.orderDetail->orderPayments)
        if (p.companyPaymentTypeId == typeId) return &p;
    return nullptr;
}

// The order lines an error's product entries name, each with its entry.
std::vector<std::pair<const OrderItemEntity*, Json>> linesNamed(const OrderEntity& order, const Json& data) {
    std::vector<std::pair<const OrderItemEntity*, Json>> out;
    if (!data.is_array()) return out;
    for (const auto& entry : data) {
        // An entry with no product_id, or naming a product the order does not hold, is left out:
        // three entries with one unknown product give two pairs. The JSON entry is copied, but the
        // line is only pointed at.
        const QString id = textOf(entry, "product_id");
        if (id.isEmpty()) continue;
        if (const auto* line = lineOf(order, id)) out.emplace_back(line, entry);
    }
    return out;
}

QString quantity(const std::optional<Num>& n) { return n ? FormatNumber::formatNumber(n->toDouble()) : QString(); }
// Appends four cells in the order of productColumns, so the two have to change together. The
// line's own name, sku and barcode go before those of its product.
void productCells(const OrderItemEntity& l, QStringList& row) {
    row << l.name.value_or(l.product.name.value_or(QString())) << l.sku.value_or(l.product.sku.value_or(QString()))
        << l.barcode.value_or(l.product.barcode.value_or(QString())) << quantity(l.measurementValue);
}
QStringList productColumns() { return {l10n("NAME"), l10n("ARTICULE"), l10n("BARCODE"), l10n("ORDER_SOLD_QUANTITY")}; }

CardButton retry() { return {l10n("ORDER_PRODUCT_CONFLICT_RETRY"), RetrySync{}}; }
// Deleting the sale from a card is the order page's own deletion, with its right, lock and rules;
// errorCardsOf leaves the button off where the page offers no deletion.
CardButton deleteSale() { return {l10n("ORDER_PRODUCT_CONFLICT_DELETE_SALE"), RequestDelete{}}; }
// The back office settled the order itself: its verdict is taken and the order stays.
CardButton takeServerVerdict() { return {l10n("ORDER_PRODUCT_CONFLICT_DELETE_SALE"), SafeDelete{false}}; }
CardButton skip(SkipFieldsEntity fields) { return {l10n("ORDER_ERROR_SKIP"), SaveOrder{std::move(fields)}}; }
std::vector<QString> idList(const QStringList& ids) { return std::vector<QString>(ids.begin(), ids.end()); }

// A card without a table: columns and rows stay empty, leaving the title and the buttons.
ErrorCard plain(const char* kind, const char* titleKey, std::vector<CardButton> buttons) {
    return ErrorCard{QString::fromLatin1(kind), l10n(titleKey), {}, {}, std::move(buttons)};
}

ErrorCard technical(const QString& message) {
    ErrorCard c = plain("SomeErrorItem", "ORDER_ERROR_TECHNICAL", {retry()});
    // Replaces the title set by plain, because this text takes the server's message as a
    // parameter.
    c.title = Localization::text(QStringLiteral("ORDER_ERROR_TECHNICAL"), {{QStringLiteral("error"), message}});
    return c;
}

// Serves three refusals. Too little stock returns early and has no skip button; changed prices and
// archived products share the rest and differ in kind, title, skip field and the two price
// columns.
ErrorCard productCard(const OrderEntity& order, const QString& currency, const Json& data, const QString& message) {
    const auto named = linesNamed(order, data);
    QStringList ids;
    // The ids are taken from the matched lines and not from the raw data, so a skip lists just the
    // products the table shows.
    for (const auto& [line, entry] : named) ids << line->productId.value_or(QString());
    if (message == QStringLiteral("not enough product")) {
        ErrorCard c{QStringLiteral("NotEnoughProductItem"), l10n("ORDER_ERROR_NOT_ENOUGH_STOCK"), productColumns(), {},
                    {retry(), deleteSale()}};
        c.columns << l10n("ORDER_WEB_STOCK") << l10n("ORDER_STOCK_DIFFERENCE");
        for (const auto& [line, entry] : named) {
            QStringList row;
            productCells(*line, row);
            // A missing amount counts as no stock. With 3 on the server and 5 sold the two cells
            // are 3 and -2, so a negative difference is the shortfall.
            const double web = numberOf(entry, "active_measurement_value").value_or(0);
            const double sold = line->measurementValue ? line->measurementValue->toDouble() : 0;
            row << FormatNumber::formatNumber(web) << FormatNumber::formatNumber(web - sold);
            c.rows.push_back(row);
        }
        return c;
    }
    SkipFieldsEntity fields;
    const bool price = message == QStringLiteral("product retail price does not match");
    if (price) fields.price = idList(ids);
    else fields.archive = idList(ids);
    ErrorCard c{price ? QStringLiteral("PriceMissMatchItem") : QStringLiteral("ArchivedItem"),
                price ? l10n("ORDER_ERROR_PRICES_CHANGED") : l10n("ORDER_ERROR_PRODUCTS_ARCHIVED"), productColumns(), {},
                {skip(fields), retry(), deleteSale()}};
    if (price) c.columns << l10n("RETAIL_PRICE") << l10n("ORDER_WEB_PRICE");
    for (const auto& [line, entry] : named) {
        QStringList row;
        productCells(*line, row);
        // A missing price reaches the formatter as nullopt, so it is not mistaken for a price of
        // 0.
        if (price)
            row << FormatNumber::formatWithCurrency(line->price ? std::optional<double>(line->price->toDouble()) : std::nullopt,
                                                    currency)
                << FormatNumber::formatWithCurrency(numberOf(entry, "actual_price"), currency);
        c.rows.push_back(row);
    }
    return c;
}

QString roleText(const std::vector<const SellerEntity*>& sellers) {
    QStringList roles;
    // Gives one role per seller: the first in the list, in lower case, or the default word when
    // the list is empty. Roles {"Cashier", "Admin"} for one seller and none for the next give
    // "cashier, " and then the default word.
    for (const auto* s : sellers) {
        const auto& list = s->roles.value_or(std::vector<QString>{});
        roles << (list.empty() ? l10n("ORDER_SELLER_ROLE_DEFAULT") : list.front().toLower());
    }
    return roles.join(QStringLiteral(", "));
}

// The title names one role per seller, while the table lists all of them. The pointers in `shown`
// aim into the by-value parameter and are used only within this call.
ErrorCard sellerCard(std::vector<SellerEntity> sellers, QStringList ids) {
    std::vector<const SellerEntity*> shown;
    for (const auto& s : sellers) shown.push_back(&s);
    SkipFieldsEntity fields;
    fields.deletedUser = idList(ids);
    ErrorCard c{QStringLiteral("SellerDeletedItem"), Localization::text(QStringLiteral("ORDER_ERROR_SELLER_DELETED"), {{QStringLiteral("role"), roleText(shown)}}),
                {l10n("ORDER_SELLER_NAME"), l10n("ORDER_PHONE_NUMBER"), l10n("ORDER_ROLES")}, {}, {skip(fields), retry(), deleteSale()}};
    for (const auto& s : sellers) {
        QStringList roles;
        for (const auto& r : s.roles.value_or(std::vector<QString>{})) roles << r;
        c.rows.push_back({s.name.value_or(QString()), s.phoneNumber.value_or(QString()), roles.join(QStringLiteral(","))});
    }
    return c;
}

QString money(const QString& currency, std::optional<double> amount) {
    return FormatNumber::formatWithCurrency(amount, currency);
}

// The customer the back office already holds under another record: take the server's, take the
// customer off the order, or send it again.
ErrorCard customerCard(const OrderState& state, const QString& currency, bool applyWeb, bool unlink) {
    std::vector<CardButton> buttons;
    if (applyWeb) buttons.push_back({l10n("ORDER_ERROR_APPLY_WEB_CLIENT"), AcceptWebCustomer{}});
    if (unlink) buttons.push_back({l10n("ORDER_ERROR_UNLINK_CLIENT"), RemoveOrderCustomer{}});
    buttons.push_back(retry());
    ErrorCard c{QStringLiteral("CustomerCreatedItem"), l10n("ORDER_ERROR_CLIENT_CREATED_IN_WEB"),
                {l10n("ORDER_CLIENT_NAME"), l10n("ORDER_PHONE_NUMBER"), l10n("ORDER_PURCHASE_AMOUNT")}, {}, std::move(buttons)};
    // Without a customer in the state the card still gets its one row, filled from an empty
    // entity.
    const CustomerEntity cu = state.customer.value_or(CustomerEntity{});
    QStringList phones;
    for (const auto& p : cu.phoneNumbers.value_or(std::vector<QString>{})) phones << p;
    // trimmed removes the joining space when the first or last name is missing.
    c.rows.push_back({(cu.firstName.value_or(QString()) + QStringLiteral(" ") + cu.lastName.value_or(QString())).trimmed(),
                      phones.join(QStringLiteral(",")),
                      money(currency, cu.purchaseAmount ? std::optional<double>(cu.purchaseAmount->toDouble()) : std::nullopt)});
    return c;
}

// The product creations the back office refused, which hold the order back.
ErrorCard productConflictCard(const OrderState& state, const ConflictCardOffers& offers) {
    std::vector<CardButton> buttons{retry(), deleteSale()};
    ErrorCard c{QStringLiteral("ProductConflictItem"), l10n("ORDER_PRODUCT_CONFLICT_TITLE"),
                {l10n("NAME"), l10n("ARTICULE"), l10n("BARCODE")}, {}, std::move(buttons)};
    // Each conflict gets a row, even when no order line holds its product; the cells then show
    // only what the conflict itself carries.
    for (const auto& conflict : state.productConflicts) {
        const auto* line = lineOf(state.order, conflict.productId);
        auto valueOf = [line](const std::optional<QString>& own, const std::optional<QString>& ofLine,
                              const std::optional<QString>& ofProduct) {
            // The conflict's own value goes first, then the line's, then that of the line's
            // product. The optional is tested and not the text, so a value that is set but empty
            // still wins.
            if (own) return *own;
            if (!line) return QString();
            return ofLine.value_or(ofProduct.value_or(QString()));
        };
        c.rows.push_back({valueOf(conflict.name, line ? line->name : std::nullopt, line ? line->product.name : std::nullopt),
                          valueOf(conflict.sku, line ? line->sku : std::nullopt, line ? line->product.sku : std::nullopt),
                          valueOf(conflict.barcode, line ? line->barcode : std::nullopt,
                                  line ? line->product.barcode : std::nullopt)});
        // openProduct does not change during the loop, so rowProducts is either empty or matches
        // rows index by index.
        if (offers.openProduct) c.rowProducts.push_back(conflict.productId);
    }
    c.goToProducts = offers.goToProducts;
    return c;
}

// The cards that list the order's customer, payments or users.
std::optional<ErrorCard> peopleCard(const OrderState& state, const QString& currency, const QString& message,
                                    const Json& data) {
    const OrderEntity& order = state.order;
    if (message == QStringLiteral("customer deleted")) {
        SkipFieldsEntity fields;
        fields.deletedCustomer = true;
        const auto& customer = order.orderDetail && order.orderDetail->customer ? *order.orderDetail->customer : OrderCustomerEntity{};
        // The debt decides the title, the third column with its amount, and the first button
        // together. A debt of 500 shows 500 and offers to replace the customer; without a debt the
        // card shows the balance and offers to skip.
        const double debt = order.debt && order.debt->amount ? order.debt->amount->toDouble() : 0;
        QStringList phones;
        for (const auto& p : customer.phoneNumbers.value_or(std::vector<QString>{})) phones << p;
        // With a debt the customer cannot simply be skipped: the debt needs a debtor.
        ErrorCard c{QStringLiteral("CustomerDeletedItem"),
                    debt > 0 ? l10n("ORDER_ERROR_DEBT_CLIENT_DELETED") : l10n("ORDER_ERROR_CLIENTS_DELETED"),
                    {l10n("ORDER_CLIENT_NAME"), l10n("ORDER_PHONE_NUMBER"), debt > 0 ? l10n("DEBT_AMOUNT") : l10n("PAYMENT_BALANCE")},
                    {},
                    {debt > 0 ? CardButton{l10n("ORDER_REPLACE_CLIENT"), RequestReplaceCustomer{}} : skip(fields), retry(),
                     deleteSale()}};
        c.rows.push_back({customer.name.value_or(QString()), phones.join(QStringLiteral(",")),
                          money(currency, debt > 0 ? debt : customer.balance.value_or(0))});
        return c;
    }
    if (message == QStringLiteral("company payment type not found")) {
        QStringList ids;
        ErrorCard c{QStringLiteral("PaymentTypeDeletedItem"), l10n("ORDER_ERROR_PAYMENT_TYPES_DELETED"),
                    {l10n("APPLICATIONS_INFO_NAME"), l10n("ORDER_PAYMENT_TYPE")}, {}, {}};
        for (const auto& id : idsOf(data))
            if (const auto* p = paymentOf(order, id)) {
                ids << p->companyPaymentTypeId.value_or(QString());
                c.rows.push_back({p->companyPaymentType.name.value_or(QString()), l10n("ORDER_PAYMENT_TYPE_CUSTOM")});
            }
        SkipFieldsEntity fields;
        fields.deletedCompanyPaymentType = idList(ids);
        // Set last, because the skip button needs the ids collected by the loop.
        c.buttons = {skip(fields), retry(), deleteSale()};
        return c;
    }
    if (message == QStringLiteral("user not found")) {
        // Here the data is the user itself and not a list of ids, so the seller is built from the
        // JSON with no lookup in the order.
        SellerEntity s;
        s.name = textOf(data, "name");
        s.phoneNumber = textOf(data, "phone_number");
        std::vector<QString> roles;
        if (data.is_object() && data.contains("roles")) roles = idList(idsOf(data["roles"]));
        s.roles = roles;
        return sellerCard({s}, {textOf(data, "id")});
    }
    if (message == QStringLiteral("no accees to shop")) {
        SkipFieldsEntity fields;
        // The skip takes its ids from the refusal, while the rows come from state.errorSellers, so
        // the table can be empty although the skip lists ids.
        fields.sellerAccessToShop = idList(idsOf(data));
        ErrorCard c{QStringLiteral("NoAccessItem"), l10n("ORDER_ERROR_SELLER_NO_ACCESS"),
                    {l10n("ORDER_SELLER_NAME"), l10n("ORDER_PHONE_NUMBER"), l10n("SHOP")}, {}, {skip(fields), retry(), deleteSale()}};
        for (const auto& u : state.errorSellers)
            c.rows.push_back({u.name.value_or(QString()), u.phoneNumber.value_or(QString()), u.shopName.value_or(QString())});
        return c;
    }
    // With a customerConflict, errorCardsOf has already added the customer card. The refusal then
    // matches nothing further in cardOf and becomes a technical card, as it does when the state
    // has no customer.
    if (message == QStringLiteral("customer not found") && state.customer && !state.customerConflict)
        return customerCard(state, currency, true, true);
    // Tells cardOf to go on with its own tests.
    return std::nullopt;
}

// Chooses the card by message: whole texts are compared first, then two are searched for as part
// of a longer message. What matches nothing becomes a technical card with the message in its
// title, so each refusal yields exactly one card.
ErrorCard cardOf(const OrderState& state, const QString& currency, const ErrorEntity& error) {
    const OrderEntity& order = state.order;
    const QString message = error.message.value_or(QString());
    const Json& data = error.data.json();
    if (message == QStringLiteral("not enough product") || message == QStringLiteral("product retail price does not match") ||
        message == QStringLiteral("products archived"))
        return productCard(order, currency, data, message);
    if (auto card = peopleCard(state, currency, message, data)) return std::move(*card);
    if (message == QStringLiteral("not enough products for return"))
        return plain("ReturnedItem", "ORDER_ERROR_RETURNED_IN_WEB", {retry(), deleteSale()});
    if (message == QStringLiteral("seller deleted")) {
        std::vector<SellerEntity> sellers;
        QStringList ids;
        for (const auto& id : idsOf(data))
            if (const auto* s = sellerOf(order, id)) {
                sellers.push_back(s->seller);
                ids << s->sellerId.value_or(QString());
            }
        return sellerCard(sellers, ids);
    }
    // Accepting the server's order needs that order at hand; without webOrder this refusal ends as
    // a technical card.
    if (message == QStringLiteral("order is updated in online") && error.webOrder.has_value())
        return plain("EditedItem", "ORDER_ERROR_EDITED_WEB_AND_OFFLINE",
                     {{l10n("ORDER_ERROR_APPLY_WEB_CHANGES"), AcceptWebOrder{*error.webOrder}},
                      {l10n("ORDER_ERROR_APPLY_OFFLINE_CHANGES"), AcceptLocalOrder{}}});
    if (message == QStringLiteral("order is accepted"))
        return plain("PostponeFinishedItem", "ORDER_ERROR_POSTPONE_FINISHED_IN_WEB", {retry(), takeServerVerdict()});
    if (message == QStringLiteral("order has children"))
        return plain("EditedAfterReturnItem", "ORDER_ERROR_EDITED_AFTER_RETURN",
                     {retry(), {l10n("ORDER_ERROR_DISCARD_OFFLINE_CHANGES"), CancelDelete{}}});
    if (message.contains(QStringLiteral("wrong payment amount")))
        return plain("PaymentAmountDoesntMatchItem", "ORDER_ERROR_PAYMENT_AMOUNT_MISMATCH", {retry(), deleteSale()});
    if (!message.contains(QStringLiteral("error while creating debt"))) {
        return technical(message);
    }
    return plain("CreateDebtFailedItem", "ORDER_ERROR_CREATE_DEBT_FAILED", {retry(), deleteSale()});
}

}  // namespace

std::vector<ErrorCard> errorCardsOf(const OrderState& state, const QString& currency, ConflictCardOffers offers) {
    std::vector<ErrorCard> out;
    // The server's customer can be taken only when its id is known, and the customer taken off
    // only when the conflict allows it; sending again is offered either way.
    if (const auto& conflict = state.customerConflict)
        out.push_back(customerCard(state, currency, conflict->serverCustomerId.has_value(), conflict->canDetach));
    if (!state.productConflicts.empty()) out.push_back(productConflictCard(state, offers));
    const auto errors = state.order.errors.value_or(std::vector<ErrorEntity>{});
    for (const auto& e : errors) out.push_back(cardOf(state, currency, e));
    // While the lookup of product conflicts is unfinished, an empty list stays empty, because a
    // conflict may still turn up and explain the delay.
    if (out.empty() && state.productConflictsChecked) out.push_back(technical(QString()));
    // Done once over the finished cards, so the functions that build them need not know about the
    // right. The test goes by the action's type: buttons with SafeDelete or CancelDelete stay.
    if (!offers.deleteSale)
        for (auto& card : out)
            std::erase_if(card.buttons, [](const CardButton& b) { return std::holds_alternative<RequestDelete>(b.action); });
    return out;
}

}  // namespace marvo::order_view
