#include "features/quick_sale/presentation/grocery_saved_state.h"

#include "core/async/detached.h"
#include "core/services/logging/log.h"
#include "shared/domain/record_json.h"

namespace marvo {

using Json = nlohmann::ordered_json;

Json groceryStateToJson(const GroceryState& state, bool wholesale) {
    return groceryStateToJson(state, wholesale, [](const GroceryChequeEntity& cheque, std::size_t) { return recordToJson(cheque); });
}

Json groceryStateToJson(const GroceryState& state, bool wholesale,
                        const std::function<Json(const GroceryChequeEntity&, std::size_t)>& chequeJson) {
    Json cheques = Json::array();
    for (std::size_t i = 0; i < state.cheques.size(); ++i) cheques.push_back(chequeJson(state.cheques[i], i));
    Json cashBoxes = Json::array();
    for (const auto& cashbox : state.cashBoxes) cashBoxes.push_back(recordToJson(cashbox));
    Json users = Json::array();
    for (const auto& user : state.users) users.push_back(recordToJson(user));
    Json sameBarcode = nullptr;
    if (state.productsWithSameBarcode) {
        sameBarcode = Json::array();
        for (const auto& product : *state.productsWithSameBarcode) sameBarcode.push_back(recordToJson(product));
    }
    Json out = Json::object();
    out["cheques"] = std::move(cheques);
    out["activeChequeIndex"] = 0;
    out["selectedItemIndex"] = 0;
    out["user"] = state.user ? recordToJson(*state.user) : Json(nullptr);
    out["shop"] = recordToJson(state.shop);
    out["loyaltyProgram"] = recordToJson(state.loyaltyProgram);
    out["cashBoxes"] = std::move(cashBoxes);
    out["users"] = std::move(users);
    out["userId"] = state.userId.toStdString();
    out["financesEnabled"] = state.financesEnabled;
    out["cartSectionIndex"] = 0;
    out["searchItems"] = Json::array();
    out["grocceryCartStatus"] = "initial";
    out["error"] = "none";
    out["action"] = "none";
    out["showScreenKeyboard"] = state.showScreenKeyboard;
    out["paymentTypes"] = Json::array();
    out["optionalPaymentTypes"] = Json::array();
    out["selectedPaymentIndex"] = 0;
    out["bookmarkedProducts"] = Json::array();
    out["wholeSaleEnabled"] = wholesale;
    out["errorProduct"] = nullptr;
    out["productsWithSameBarcode"] = std::move(sameBarcode);
    out["quantityErrorProducts"] = Json::object();
    out["showCheque"] = state.showCheque;
    return out;
}

namespace {

bool boolOr(const Json& json, const char* key, bool fallback) {
    const auto found = json.find(key);
    return found != json.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

}  // namespace

std::optional<GroceryState> groceryStateFromJson(const Json& json, GroceryState seeds, bool wholesale) {
    if (!json.is_object()) {
        Log::w(QStringLiteral("GroceryBloc: saved state is not an object, nothing restored"));
        return std::nullopt;
    }
    GroceryState state = std::move(seeds);
    state.cheques.clear();
    const auto cheques = json.find("cheques");
    if (cheques != json.end() && cheques->is_array()) {
        int position = 0;
        for (const auto& stored : *cheques) {
            try {
                state.cheques.push_back(recordFromJson<GroceryChequeEntity>(stored));
            } catch (const std::exception& e) {
                // The message names the key, never a value: cheques carry customers.
                Log::w(QStringLiteral("GroceryBloc: dropping saved cheque %1, it cannot be read").arg(position), e);
            }
            ++position;
        }
    }
    state.showScreenKeyboard = boolOr(json, "showScreenKeyboard", true);
    state.showCheque = boolOr(json, "showCheque", true);
    const auto sameBarcode = json.find("productsWithSameBarcode");
    if (sameBarcode != json.end() && sameBarcode->is_array()) {
        try {
            std::vector<SaleProductEntity> products;
            for (const auto& product : *sameBarcode) products.push_back(recordFromJson<SaleProductEntity>(product));
            state.productsWithSameBarcode = std::move(products);
        } catch (const std::exception& e) {
            Log::w(QStringLiteral("GroceryBloc: saved same-barcode products cannot be read"), e);
        }
    }
    state.activeChequeIndex = 0;
    state.selectedItemIndex = 0;
    state.quantityErrorProducts.clear();
    state.wholeSaleEnabled = wholesale;
    return state;
}

std::optional<GroceryState> GrocerySavedState::restore() {
    const auto json = _storage.read(QString::fromLatin1(kGroceryStateKey));
    if (!json) return std::nullopt;
    return groceryStateFromJson(*json, _seeds, _wholesale());
}

void GrocerySavedState::save(const GroceryState& state) {
    // A scan changes one cheque: the others keep the stored form they had, and whether anything
    // must be written is told by that cheque and the few values beside the cheques, never by
    // comparing the whole stored form.
    bool chequesChanged = state.cheques.size() != _cheques.size();
    Json json;
    std::vector<std::pair<GroceryChequeEntity, Json>> cheques;
    cheques.reserve(state.cheques.size());
    try {
        json = groceryStateToJson(state, _wholesale(), [&](const GroceryChequeEntity& cheque, std::size_t i) {
            if (i < _cheques.size() && _cheques[i].first == cheque) {
                cheques.push_back(std::move(_cheques[i]));
            } else {
                Json form = recordToJson(cheque);
                if (i >= _cheques.size() || _cheques[i].second != form) chequesChanged = true;
                cheques.emplace_back(cheque, std::move(form));
            }
            return cheques.back().second;
        });
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("GroceryBloc: state could not be saved"), e);
        // Some kept forms may have been taken: the next save writes everything again.
        _cheques.clear();
        _lastRest.reset();
        return;
    }
    _cheques = std::move(cheques);
    Json rest = Json::object();
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key() != "cheques") rest[it.key()] = it.value();
    if (!chequesChanged && _lastRest && *_lastRest == rest) return;
    _lastRest = std::move(rest);
    ++_writes;
    startDetached(_storage.write(QString::fromLatin1(kGroceryStateKey), std::move(json)),
                  QStringLiteral("GroceryBloc: saving state"));
}

}  // namespace marvo
