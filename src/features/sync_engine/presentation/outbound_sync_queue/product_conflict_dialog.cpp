/*
 * Leads the user through a product conflict reported by the server and hands the outcome to the
 * bloc as one decision. showProductConflictDialog reads the queued sales that need the product,
 * lets conflictChoice offer the ways out, and passes the answer to decisionFor, which runs the
 * follow-up questions. A branch yields a decision or none, and only a decision reaches the bloc.
 * The queue can change while a question is open, so it is read again before a server product is
 * accepted or a local one deleted. The guarded context pointer is checked after awaits, because
 * its widget may be gone by then.
 */
#include "features/sync_engine/presentation/outbound_sync_queue/product_conflict_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QBoxLayout>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/ordered_json.h"
#include "features/sync_engine/outbound_sync/presentation/blocs/outbound_sync_bloc/outbound_sync_bloc.h"
#include "features/sync_engine/presentation/outbound_sync_queue/queue_dialog_kit.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

namespace {

// The answers of the first question's buttons. none is 0, the result a QDialog gives when it is
// dismissed without a button, and showProductConflictDialog treats it like close.
enum Choice { none = 0, retry = 1, edit = 2, accept = 3, remove = 4, close = 5 };

// A missing value stands for a field left blank; editDecision passes it on as missing, not as an
// empty text.
struct ProductCardEdit {
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
};

std::optional<QString> trimmedOrNull(const QString& text) {
    // Blank input counts as no input: "  A1 " gives "A1", and three spaces give none.
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

QString withArgs(const char* key, const QHash<QString, QString>& args) { return Localization::text(QString::fromLatin1(key), args); }

// The sales among the operations, as "count" and "numbers" of a text.
QCoro::Task<QHash<QString, QString>> salesNamed(std::vector<OutboundOperation> operations, OutboundQueueLookups lookups) {
    // Several operations can belong to one sale, so each number is listed once: a creation and an
    // edit of sale 17 plus an edit of sale 18 give the count 2 and "17, 18". Without a number
    // lookup the entity id takes the number's place.
    QStringList numbers;
    for (const auto& o : operations) {
        QString number = o.entityId;
        if (lookups.saleNumber) {
            auto reading = lookups.saleNumber(o.entityId);
            number = co_await reading;
        }
        if (!numbers.contains(number)) numbers << number;
    }
    co_return QHash<QString, QString>{{QStringLiteral("count"), QString::number(numbers.size())},
                                      {QStringLiteral("numbers"), numbers.join(QStringLiteral(", "))}};
}

bool isSale(const OutboundOperation& o) {
    return o.kind == OutboundOperationKind::orderCreate || o.kind == OutboundOperationKind::orderEdit ||
           o.kind == OutboundOperationKind::orderDelete;
}

QCoro::Task<std::optional<ProductCardEdit>> askForEdit(QPointer<QWidget> context, std::optional<ProductConflictServerCard> card) {
    // The answers 1 and 2 belong to this dialog alone and have nothing to do with Choice.
    auto* dialog = new QueueChoiceDialog(context ? context->window() : nullptr, QStringLiteral("PRODUCT_CONFLICT_EDIT_TITLE"),
                                         {{QStringLiteral("COMMON_CANCEL"), 1}, {QStringLiteral("COMMON_CONFIRM"), 2}});
    dialog->addText(l10n(msgKey("PRODUCT_CONFLICT_EDIT_DESCRIPTION")));
    auto* form = new QFormLayout();
    QPointer<QLineEdit> fields[3];
    const char* labels[3] = {"PRODUCT_CONFLICT_FIELD_NAME", "PRODUCT_CONFLICT_FIELD_SKU", "PRODUCT_CONFLICT_FIELD_BARCODE"};
    const std::optional<QString> hints[3] = {card ? card->name : std::nullopt, card ? card->sku : std::nullopt,
                                             card ? card->barcode : std::nullopt};
    for (int i = 0; i < 3; ++i) {
        // The server's values are only hints: the fields start empty.
        auto* field = new QLineEdit(dialog);
        field->setObjectName(QString::fromLatin1(labels[i]));
        if (hints[i]) field->setPlaceholderText(*hints[i]);
        form->addRow(l10n(labels[i]), field);
        fields[i] = field;
    }
    dialog->body()->addLayout(form);
    // The texts are read while the dialog still exists; awaitDialog deletes it later.
    ProductCardEdit values;
    // finished also fires when the dialog is cancelled, so values can be filled in then as well;
    // the check of the answer below discards them.
    QObject::connect(dialog, &QDialog::finished, dialog, [&values, fields] {
        if (fields[0]) values.name = trimmedOrNull(fields[0]->text());
        if (fields[1]) values.sku = trimmedOrNull(fields[1]->text());
        if (fields[2]) values.barcode = trimmedOrNull(fields[2]->text());
    });
    auto showing = awaitDialog(dialog);
    const int answer = co_await showing;
    if (answer != 2) co_return std::nullopt;
    co_return values;
}

}  // namespace

// Each step that does not fit gives none. A refusal of {"existing_product": {"id": " p7 "}} gives
// p7, while a numeric id, a blank one or an id at the top level gives none.
std::optional<QString> serverProductIdOf(const OutboundOperation& operation) {
    if (!operation.lastErrorData || operation.lastErrorData->isEmpty()) return std::nullopt;
    // With exceptions switched off, a text that is no JSON comes back as a discarded value, tested
    // on the next line, instead of throwing.
    const auto parsed = nlohmann::ordered_json::parse(operation.lastErrorData->toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    // Only the product the refusal names as existing; a top-level id may be anything else (the
    // local product's own id among them).
    const auto existing = parsed.find("existing_product");
    if (existing == parsed.end() || !existing->is_object()) return std::nullopt;
    const auto id = existing->find("id");
    if (id == existing->end() || !id->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(id->get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::vector<OutboundOperation> operationsNeedingProduct(const std::vector<OutboundOperation>& unresolved,
                                                        const QString& productId) {
    // Only dependencies on a product entity with this id count, and resolved operations are passed
    // over. Leaving the inner loop at the first match keeps an operation from being listed twice.
    std::vector<OutboundOperation> out;
    for (const auto& o : unresolved) {
        if (!o.isUnresolved()) continue;
        for (const auto& d : o.dependencies) {
            const auto* e = std::get_if<EntityExistsDependency>(&d);
            if (e && e->entityType == OutboundEntityType::product && e->entityId == productId) {
                out.push_back(o);
                break;
            }
        }
    }
    return out;
}

namespace {

// The sales still queued that wait for the product: they are never deleted with it.
QCoro::Task<std::vector<OutboundOperation>> queuedSalesWith(QString productId, OutboundQueueLookups lookups) {
    std::vector<OutboundOperation> sales;
    // Without a queue to read the result is empty, which the first question takes as no sale
    // holding the product.
    if (!lookups.unresolved) co_return sales;
    auto reading = lookups.unresolved();
    const std::vector<OutboundOperation> queued = co_await reading;
    for (const auto& o : operationsNeedingProduct(queued, productId))
        if (isSale(o)) sales.push_back(o);
    co_return sales;
}

// The first question: what the conflict is and the ways out this product allows.
QueueChoiceDialog* conflictChoice(QWidget* window, const OutboundQueueItem& item, const std::optional<ProductConflictServerCard>& card,
                                  bool serverProductKnown, bool heldBySales, const QHash<QString, QString>& salesArgs) {
    const OutboundOperation& op = item.operation;
    // Deleting is withheld while an import or a queued sale holds the product; the texts added at
    // the end say which of them it is. This reflects the queue as read before the dialog opened,
    // so deleteDecision checks again after the confirmation.
    const bool mayDelete = !item.heldByProductImport && !heldBySales;
    std::vector<QueueChoiceDialog::Button> buttons{{QStringLiteral("PRODUCT_CONFLICT_RETRY"), retry},
                                                   {QStringLiteral("PRODUCT_CONFLICT_EDIT"), edit}};
    // Taking the server's product needs to know which one it is.
    if (card && serverProductKnown) buttons.push_back({QStringLiteral("PRODUCT_CONFLICT_ACCEPT"), accept});
    if (mayDelete) buttons.push_back({QStringLiteral("PRODUCT_CONFLICT_DELETE"), remove});
    buttons.push_back({QStringLiteral("PRODUCT_CONFLICT_CLOSE"), close});
    auto* choice = new QueueChoiceDialog(window, QStringLiteral("PRODUCT_CONFLICT_TITLE"), buttons);
    // A missing or empty stored message is replaced by a general text, so the dialog does not open
    // without an explanation.
    choice->addText(op.lastErrorMessage && !op.lastErrorMessage->isEmpty() ? *op.lastErrorMessage
                                                                            : l10n(msgKey("PRODUCT_CONFLICT_FALLBACK")),
                    QStringLiteral("message"));
    // The card can be shown though the accept button is missing, namely when the refusal carries
    // no product id. Fields absent from the card appear blank.
    if (card) {
        choice->addText(l10n(msgKey("PRODUCT_CONFLICT_SERVER_CARD")), QStringLiteral("serverCardHeading"));
        choice->addText(card->name.value_or(QString()) + u'\n' + l10n(msgKey("PRODUCT_CONFLICT_FIELD_SKU")) +
                            QStringLiteral(": ") + card->sku.value_or(QString()) + u'\n' +
                            l10n(msgKey("PRODUCT_CONFLICT_FIELD_BARCODE")) + QStringLiteral(": ") +
                            card->barcode.value_or(QString()),
                        QStringLiteral("serverCard"));
    }
    if (item.heldByProductImport)
        choice->addText(l10n(msgKey("PRODUCT_CONFLICT_DELETE_HELD_BY_IMPORT")), QStringLiteral("heldByImport"));
    if (heldBySales)
        choice->addText(withArgs("PRODUCT_CONFLICT_DELETE_HELD_BY_SALES", salesArgs), QStringLiteral("heldBySales"));
    return choice;
}

// Correcting the local product: what the user typed, none when nothing was.
QCoro::Task<std::optional<ProductConflictDecision>> editDecision(QPointer<QWidget> context,
                                                                  std::optional<ProductConflictServerCard> card) {
    auto asking = askForEdit(context, card);
    const std::optional<ProductCardEdit> values = co_await asking;
    // Cancelling and losing the context end the same way: no decision, so nothing is sent.
    if (!values || !context) co_return std::nullopt;
    // Confirming three blank fields yields no decision either. One filled field is enough, and the
    // other two stay missing in the decision.
    if (!values->name && !values->sku && !values->barcode) co_return std::nullopt;
    ProductConflictDecision decision;
    decision.resolution = ProductConflictResolution::editedLocally;
    decision.name = values->name;
    decision.sku = values->sku;
    decision.barcode = values->barcode;
    co_return decision;
}

// Taking the server's product, once confirmed and while the conflict is still the one shown.
QCoro::Task<std::optional<ProductConflictDecision>> acceptDecision(QPointer<QWidget> context, OutboundOperation op,
                                                                    ProductConflictServerCard card, QString serverId,
                                                                    OutboundQueueLookups lookups) {
    auto confirming = confirmQueueAction(context, withArgs("PRODUCT_CONFLICT_ACCEPT_DESCRIPTION",
                                                           {{QStringLiteral("name"), card.name.value_or(serverId)}}),
                                         QStringLiteral("PRODUCT_CONFLICT_ACCEPT_TITLE"));
    const bool confirmed = co_await confirming;
    if (!confirmed || !context) co_return std::nullopt;
    // The engine takes the product its stored refusal names: send only while that is still
    // the one the user saw and confirmed.
    if (lookups.byId) {
        // The refusal can change while the question is open. If the user confirmed p7 and the
        // stored refusal now names p9, or the operation is gone or no longer permanently failed,
        // nothing is sent and a warning is shown.
        auto reading = lookups.byId(op.operationId);
        const std::optional<OutboundOperation> stored = co_await reading;
        if (!context) co_return std::nullopt;
        if (!stored || stored->status != OutboundOperationStatus::failedPermanent || serverProductIdOf(*stored) != serverId) {
            Log::w(QStringLiteral("ProductConflictDialog: not accepting ") + serverId + QStringLiteral(" for ") +
                   op.operationId + QStringLiteral(" — the conflict changed meanwhile"));
            AppFlashBar::show(context, l10n(msgKey("PRODUCT_CONFLICT_CHANGED")), FlashBarType::warning);
            co_return std::nullopt;
        }
    }
    ProductConflictDecision decision;
    decision.resolution = ProductConflictResolution::acceptServerProduct;
    // The id the user confirmed goes along with the card's values as they were shown.
    decision.serverProductId = serverId;
    decision.name = card.name;
    decision.sku = card.sku;
    decision.barcode = card.barcode;
    co_return decision;
}

// Deleting the local product, once confirmed and while no queued operation needs it.
QCoro::Task<std::optional<ProductConflictDecision>> deleteDecision(QPointer<QWidget> context, OutboundQueueItem item,
                                                                    OutboundQueueLookups lookups) {
    // A reference into the coroutine's own copy of the item, so it stays valid across the awaits.
    const OutboundOperation& op = item.operation;
    auto confirming = confirmQueueAction(
        context, withArgs("PRODUCT_CONFLICT_DELETE_DESCRIPTION", {{QStringLiteral("name"), item.title}}),
        QStringLiteral("PRODUCT_CONFLICT_DELETE_TITLE"));
    const bool confirmed = co_await confirming;
    if (!confirmed || !context) co_return std::nullopt;
    // A sale queued meanwhile keeps the product.
    if (lookups.unresolved) {
        auto reading = lookups.unresolved();
        const std::vector<OutboundOperation> queued = co_await reading;
        // Wider than the check behind the button: any kind of unresolved operation that needs the
        // product stops the deletion here, not only a sale.
        const auto needing = operationsNeedingProduct(queued, op.entityId);
        if (!context) co_return std::nullopt;
        if (!needing.empty()) {
            Log::w(QStringLiteral("ProductConflictDialog: not deleting ") + op.entityId + QStringLiteral(" — ") +
                   QString::number(needing.size()) + QStringLiteral(" queued operation(s) need it"));
            AppFlashBar::show(context, l10n(msgKey("PRODUCT_CONFLICT_CHANGED")), FlashBarType::warning);
            co_return std::nullopt;
        }
    }
    ProductConflictDecision decision;
    decision.resolution = ProductConflictResolution::deleteLocalProduct;
    // Nothing depends on the product (checked above), and unsent sales are never
    // cancelled with it.
    decision.cancelDependentTransactions = false;
    co_return decision;
}

// What the chosen way out comes to: none when the user stepped back from it.
QCoro::Task<std::optional<ProductConflictDecision>> decisionFor(int answer, QPointer<QWidget> context, OutboundQueueItem item,
                                                                 std::optional<ProductConflictServerCard> card,
                                                                 std::optional<QString> serverId, OutboundQueueLookups lookups) {
    // A retry needs no second question; edit, accept and remove each ask again before they yield a
    // decision.
    switch (answer) {
        case retry: {
            ProductConflictDecision decision;
            decision.resolution = ProductConflictResolution::retryUnchanged;
            co_return decision;
        }
        case edit: {
            auto editing = editDecision(context, card);
            co_return co_await editing;
        }
        case accept: {
            // Offered only with the server's card and product id.
            auto accepting = acceptDecision(context, item.operation, *card, *serverId, lookups);
            co_return co_await accepting;
        }
        case remove: {
            auto deleting = deleteDecision(context, item, lookups);
            co_return co_await deleting;
        }
        // none and close would end here as well, though the caller has already returned for them.
        default: co_return std::nullopt;
    }
}

}  // namespace

// The arguments are taken by value, as the coroutine may run on after the row that started it is
// gone. The bloc is shared and can outlive the queue dialog, which closes it on destruction; hence
// the isClosed check at the end.
QCoro::Task<> showProductConflictDialog(std::shared_ptr<OutboundSyncBloc> bloc, QPointer<QWidget> context,
                                        OutboundQueueItem item, OutboundQueueLookups lookups) {
    const std::optional<ProductConflictServerCard> card = item.serverCard();
    const std::optional<QString> serverId = serverProductIdOf(item.operation);

    // Read before the dialog opens, because the result decides whether deleting is offered and
    // which sales the text names.
    auto finding = queuedSalesWith(item.operation.entityId, lookups);
    const std::vector<OutboundOperation> sales = co_await finding;
    if (!context) co_return;
    auto naming = salesNamed(sales, lookups);
    const QHash<QString, QString> salesArgs = co_await naming;
    if (!context) co_return;

    auto choosing = awaitDialog(conflictChoice(context->window(), item, card, serverId.has_value(), !sales.empty(), salesArgs));
    const int answer = co_await choosing;
    // Dismissing the question leaves the operation untouched.
    if (!context || answer == none || answer == close) co_return;

    auto deciding = decisionFor(answer, context, item, card, serverId, lookups);
    const std::optional<ProductConflictDecision> decision = co_await deciding;
    // The bloc gets the operation's id together with the decision, which ties the answer to the
    // conflict that was shown even if the list has changed since.
    if (decision && bloc && !bloc->isClosed()) bloc->add(OutboundSyncConflictResolved{item.operation.operationId, *decision});
}

}  // namespace marvo
