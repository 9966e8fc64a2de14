/*
 * Turns the quick sale's state into JSON text and back, and writes that text only when it differs
 * from the last one. A save encodes the changed cheques, splices their texts into the text of the
 * remaining values and passes the result to the writer, which numbers it and either starts a write
 * or keeps it waiting. When a write ends, the writer reports its number and then sends the form
 * still waiting. A restore reads the same key and lays the stored values over the seeds.
 */
#include "features/quick_sale/presentation/grocery_saved_state.h"

#include <string_view>

#include "core/async/detached.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/public/saved_open_cheques.h"
#include "shared/domain/record_json.h"

namespace marvo {

using Json = nlohmann::ordered_json;

// Filling the list already in the object keeps "cheques" as the first key, the same layout that
// save() builds from texts.
Json groceryStateToJson(const GroceryState& state, bool wholesale) {
    Json out = groceryStateWithoutCheques(state, wholesale);
    Json& cheques = out["cheques"];
    for (const auto& cheque : state.cheques) cheques.push_back(recordToJson(cheque));
    return out;
}

Json groceryStateWithoutCheques(const GroceryState& state, bool wholesale) {
    Json cashBoxes = Json::array();
    for (const auto& cashbox : state.cashBoxes) cashBoxes.push_back(recordToJson(cashbox));
    Json users = Json::array();
    for (const auto& user : state.users) users.push_back(recordToJson(user));
    // Null stands for no list at all, which differs from a list that is present but empty.
    Json sameBarcode = nullptr;
    if (state.productsWithSameBarcode) {
        sameBarcode = Json::array();
        for (const auto& product : *state.productsWithSameBarcode) sameBarcode.push_back(recordToJson(product));
    }
    Json out = Json::object();
    // Has to stay the first key and empty: the ordered JSON keeps insertion order, and save() cuts
    // the text right after this list's opening bracket.
    out["cheques"] = Json::array();
    // Selection, search, errors and payment types go out as constants, so a change in them gives
    // the same text and save() writes nothing.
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

// A key that is missing or holds another type gives the fallback; without the type check,
// get<bool>() would throw on such a value.
bool boolOr(const Json& json, const char* key, bool fallback) {
    const auto found = json.find(key);
    return found != json.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

}  // namespace

// Only the cheques, the two show flags and the same-barcode products are taken from the JSON.
// User, shop, loyalty program, cash boxes and the finances flag are stored too, but keep the
// values of `seeds` here.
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
            // Counts dropped cheques too, so the logged number is the place in the stored list: if
            // the second of three is unreadable, the log says 1 and the others end up at 0 and 1.
            ++position;
        }
    }
    state.showScreenKeyboard = boolOr(json, "showScreenKeyboard", true);
    state.showCheque = boolOr(json, "showCheque", true);
    const auto sameBarcode = json.find("productsWithSameBarcode");
    if (sameBarcode != json.end() && sameBarcode->is_array()) {
        try {
            // Collected aside first: one unreadable product gives up the whole stored list, and
            // the seeds' value stays instead of a half-filled one.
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

// The writes of the stored form, one under way at a time.
struct GrocerySavedState::Writer : std::enable_shared_from_this<Writer> {
    explicit Writer(HydratedStorage& s) : storage(s) {}
    // Held by reference, so the storage has to outlive this writer, which a running write can keep
    // alive after its GrocerySavedState is gone.
    HydratedStorage& storage;
    std::optional<std::string> waiting;  // the newest form not yet handed to the storage
    quint64 wanted = 0;                  // the number of the newest form
    // A count and not a flag, because flush() can start a write beside one already running.
    int underWay = 0;
    int writes = 0;
    std::function<void(quint64)> onStored;

    // A newer form replaces the waiting one. If form 1 is being written when 2 and 3 arrive, 2 is
    // never written: the next write carries 3, and its number covers both.
    void want(std::string text) {
        ++wanted;
        waiting = std::move(text);
        if (underWay == 0) handOver();
    }
    // Does not look at `underWay` itself; want() and write() check it first, while flush() relies
    // on going ahead regardless.
    void handOver() {
        if (!waiting) return;
        ++writes;
        ++underWay;
        // The exchange empties `waiting`, which a plain move would leave set, so no form is sent
        // twice. The waiting form is the newest one, hence `wanted` is its number.
        startDetached(write(shared_from_this(), std::exchange(waiting, std::nullopt).value(), wanted),
                      QStringLiteral("GroceryBloc: saving state"));
    }
    // Static with `self` by value, so that the coroutine itself owns the writer until it ends.
    static QCoro::Task<> write(std::shared_ptr<Writer> self, std::string text, quint64 number) {
        try {
            auto writing = self->storage.writeText(QString::fromLatin1(kGroceryStateKey), std::move(text));
            co_await std::move(writing);
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("GroceryBloc: state could not be saved"), e);
        }
        {
            // What this write holds is told before the next one leaves, and a form saved while it
            // is told waits: whatever stops the program after that finds stored at least all that
            // was told.
            struct Ended {
                Writer& writer;
                // Runs after the callback returns or throws, so a throwing callback cannot leave
                // the count raised and hold back later forms.
                ~Ended() { --writer.underWay; }
            } ended{*self};
            if (self->onStored) self->onStored(number);
        }
        // With two writes running after a flush, the first to end leaves the count at 1 and sends
        // nothing; the last one does.
        if (self->underWay == 0) self->handOver();
    }
};

GrocerySavedState::GrocerySavedState(HydratedStorage& storage, GroceryState seeds, std::function<bool()> wholesale)
    : _seeds(std::move(seeds)), _wholesale(std::move(wholesale)), _writer(std::make_shared<Writer>(storage)) {}

GrocerySavedState::~GrocerySavedState() {
    // Cleared before the flush, since the writer may outlive this object and would otherwise call
    // back into a listener that may be gone.
    _writer->onStored = nullptr;
    flush();
}

void GrocerySavedState::flush() { _writer->handOver(); }

int GrocerySavedState::writes() const { return _writer->writes; }

// A save that changes nothing keeps the number, so it may belong to a write that has already
// ended.
quint64 GrocerySavedState::wanted() const { return _writer->wanted; }

void GrocerySavedState::setOnStored(std::function<void(quint64)> onStored) { _writer->onStored = std::move(onStored); }

// Leaves `_lastRest` unset, so the first save after a restore writes even if nothing changed.
std::optional<GroceryState> GrocerySavedState::restore() {
    const auto json = _writer->storage.read(QString::fromLatin1(kGroceryStateKey));
    if (!json) return std::nullopt;
    return groceryStateFromJson(*json, _seeds, _wholesale());
}

void GrocerySavedState::save(const GroceryState& state) {
    // A scan changes one cheque: the others keep the text they were stored as, and the stored text
    // is put together from the cheques' texts and the few values beside them, so that neither the
    // unchanged cheques are encoded again nor the whole stored form is compared.
    bool chequesChanged = state.cheques.size() != _cheques.size();
    std::vector<std::pair<GroceryChequeEntity, std::string>> cheques;
    cheques.reserve(state.cheques.size());
    std::string rest;
    try {
        for (std::size_t i = 0; i < state.cheques.size(); ++i) {
            const auto& cheque = state.cheques[i];
            if (i < _cheques.size() && _cheques[i].first == cheque) {
                cheques.push_back(std::move(_cheques[i]));
                continue;
            }
            std::string text = recordToJson(cheque).dump();
            // A cheque can differ from the kept one and still encode to the same text; that alone
            // causes no write.
            if (i >= _cheques.size() || _cheques[i].second != text) chequesChanged = true;
            cheques.emplace_back(cheque, std::move(text));
        }
        rest = groceryStateWithoutCheques(state, _wholesale()).dump();
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("GroceryBloc: state could not be saved"), e);
        // Some kept texts may have been taken: the next save writes everything again.
        _cheques.clear();
        // Needed when the next state has no cheques: its count then matches the emptied list, and
        // only the missing rest forces the write.
        _lastRest.reset();
        return;
    }
    // Comes before the early return because unchanged entries were moved out of the old list.
    _cheques = std::move(cheques);
    if (!chequesChanged && _lastRest && *_lastRest == rest) return;
    // The cheques come first in the stored form: their texts go into its empty list.
    static constexpr std::string_view head = R"({"cheques":[)";
    std::string text;
    std::size_t size = rest.size();
    for (const auto& cheque : _cheques) size += cheque.second.size() + 1;
    text.reserve(size);
    text.append(head);
    for (std::size_t i = 0; i < _cheques.size(); ++i) {
        if (i > 0) text.push_back(',');
        text.append(_cheques[i].second);
    }
    // Drops the 12 characters of `head` from the rest, which then starts at the closing bracket:
    // head, A, comma, B, then `],"activeChequeIndex":0` and so on.
    text.append(std::string_view(rest).substr(head.size()));
    _lastRest = std::move(rest);
    _writer->want(std::move(text));
}

// Looks at the raw JSON, so a cheque that could not be restored still counts. One without a text
// id adds an empty string, keeping one entry per cheque with lines.
QStringList savedChequesWithLines(HydratedStorage& storage) {
    QStringList ids;
    const std::optional<Json> saved = storage.read(QString::fromLatin1(kGroceryStateKey));
    if (!saved || !saved->is_object()) return ids;
    const auto cheques = saved->find("cheques");
    if (cheques == saved->end() || !cheques->is_array()) return ids;
    const auto holds = [](const Json& cheque, const char* key) {
        const auto lines = cheque.find(key);
        return lines != cheque.end() && lines->is_array() && !lines->empty();
    };
    for (const auto& cheque : *cheques) {
        if (!cheque.is_object() || (!holds(cheque, "items") && !holds(cheque, "returnItems"))) continue;
        const auto id = cheque.find("chequeId");
        ids << (id != cheque.end() && id->is_string() ? QString::fromStdString(id->get<std::string>()) : QString());
    }
    return ids;
}

}  // namespace marvo
