/*
 * Creates customers on the server over HTTP and takes the verdict from the websocket, then helps
 * the user settle a refused one. A send reads the local customer, makes sure the websocket is up,
 * settles any doubt about an earlier attempt and only then posts. A phone conflict leaves its code
 * and data in the error, and the offer is later built from those saved fields and local data.
 * Resolving turns the user's choice into a changed copy of the operation, after rewriting local
 * data where the choice calls for it.
 */
#include "features/sync_engine/outbound_sync/data/repositories/customer_outbound_repository_impl.h"

#include "core/async/clock.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/http/http_types.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/logging/log.h"
#include "core/utils/ordered_json.h"
#include "features/sync_engine/core/listing_walk.h"
#include "features/sync_engine/outbound_sync/data/datasources/customer_outbound_local_data_source.h"
#include "features/sync_engine/outbound_sync/data/datasources/order_outbound_remote_data_source.h"
#include "features/sync_engine/outbound_sync/data/datasources/ws_answer.h"
#include "features/sync_engine/outbound_sync/data/mappers/outbound_operation_mappers.h"

namespace marvo {
namespace {

const QString tag = QStringLiteral("CustomerOutboundRepository: ");

OutboundError dangling(const QString& id) {
    return OutboundError::invariantViolation(QStringLiteral("dangling_source"),
                                             QStringLiteral("the customer %1 no longer exists locally").arg(id));
}

// Both other fields stay empty: a failure from this delivery carries nothing beside its error.
OutboundSendOutcome failed(OutboundError e) { return OutboundSendOutcome{OutboundFailed{std::move(e)}, std::nullopt, std::nullopt}; }

}  // namespace

CustomerOutboundRepositoryImpl::CustomerOutboundRepositoryImpl(CustomersApiClient& api, WsRpcClient& rpc,
                                                               std::shared_ptr<CustomerOutboundLocalDataSource> local,
                                                               Clock& clock)
    : _api(api), _rpc(rpc), _local(std::move(local)), _clock(clock) {}

QCoro::Task<std::optional<OutboundError>> CustomerOutboundRepositoryImpl::validate(OutboundOperation operation) {
    auto reading = _local->get(operation.entityId);
    const auto customer = co_await reading;
    // The customer's presence is the one thing checked here. The send reads the customer again,
    // since the row may go between the two calls.
    if (!customer) co_return dangling(operation.entityId);
    co_return std::nullopt;
}

QCoro::Task<OutboundSendOutcome> CustomerOutboundRepositoryImpl::send(OutboundOperation operation) {
    const QString id = operation.entityId;
    auto reading = _local->get(id);
    const auto customer = co_await reading;
    if (!customer) co_return failed(dangling(id));
    auto connecting = _rpc.awaitTransport();
    const bool up = co_await connecting;
    // This comes before the look-up and the post because the verdict arrives over the websocket: a
    // create posted without it could be made on the server with nobody hearing the answer. Nothing
    // has been sent at this point, so the failure is plainly offline and not an unknown outcome.
    if (!up) {
        Log::w(tag + QStringLiteral("the websocket is down, holding the create until it can carry the answer [customerId=%1]").arg(id));
        co_return failed(OutboundError{OutboundFailureClass::offline, QStringLiteral("no_network"), QStringLiteral("no network"),
                                       std::nullopt, std::nullopt});
    }
    if (operation.earlierAttemptMayHaveLanded()) {
        // Never a second card for one customer: what became of the earlier attempt is settled first.
        auto looking = heldByServer(operation);
        const std::variant<bool, OutboundError> held = co_await looking;
        // A look-up that could not tell ends the send here with its own error, before a request is
        // built.
        if (const auto* error = std::get_if<OutboundError>(&held)) co_return failed(*error);
        if (std::get<bool>(held)) {
            Log::i(tag + QStringLiteral("the backend already holds customer %1 from an earlier attempt whose answer was "
                                        "lost — its create is done")
                             .arg(id));
            // A default outcome means success, the same value the normal path returns at its end.
            co_return OutboundSendOutcome{};
        }
        Log::i(tag + QStringLiteral("the backend does not hold customer %1 after an earlier attempt — sending it again").arg(id));
    }
    customers::CreateCustomerRequest request;
    request.id = customer->id;
    request.dateOfBirth = customer->dateOfBirth;
    request.firstName = customer->firstName;
    request.lastName = customer->lastName;
    request.middleName = customer->middleName;
    request.gender = customer->gender;
    if (customer->phoneNumbers)
        request.phoneNumbers = std::vector<QString>(customer->phoneNumbers->begin(), customer->phoneNumbers->end());
    // A customer with no registered shop is sent with the fields of a default record. The shop id
    // goes out twice, on its own and inside registeredShop.
    const auto shop = customer->registeredShop.value_or(CustomerRegisteredShopRecord{});
    request.shopId = shop.id;
    request.registeredShop = customers::RegisteredShopDto{shop.id, shop.name};

    // The verdict and both handlers write to this one variable, and the exit at the end turns it
    // into the outcome. Empty there means the create is done.
    std::optional<OutboundError> error;
    try {
        auto sending = _api.createCustomer(std::move(request));
        const BaseResponse accepted = co_await sending;
        // The HTTP answer is not yet the result. Its message is handed on to the wait, which gives
        // back an error, or nothing when the create was accepted.
        auto verdict = awaitWsAnswer(_rpc, accepted.message, QStringLiteral("create/customer"),
                                     QStringLiteral("customer ") + id, verdictWait);
        error = co_await verdict;
        if (error) {
            const Json data = error->data ? error->data->json().value("data", Json()) : Json();
            // The whole error data is turned back into text because serverCustomerIdOf reads the
            // form that an operation keeps in lastErrorData; customerConflictOffer calls it on
            // that saved text.
            const std::optional<QString> holder =
                error->data ? std::optional<QString>(QString::fromStdString(error->data->json().dump())) : std::nullopt;
            // The narrower case has to come first, as both branches match a phone conflict.
            // Creating A and being told that A holds the phone is a success; being told that B
            // holds it falls to the next branch.
            if (CustomerPhoneConflict::matches(data, error->message) &&
                CustomerPhoneConflict::serverCustomerIdOf(holder) == id) {
                // The customer holding the phone is this one: an earlier send landed although its
                // answer was lost. The create is done.
                Log::i(tag + QStringLiteral("the backend already holds this customer [customerId=%1]").arg(id));
                error.reset();
            } else if (CustomerPhoneConflict::matches(data, error->message)) {
                Log::w(tag + QStringLiteral("the backend already holds this phone number [customerId=%1, message=%2]")
                                 .arg(id, error->message));
                // The error is rebuilt with the conflict code because customerConflictOffer
                // recognises a conflict by that code alone. The data is kept so that the holder's
                // id can still be read from it later.
                error = OutboundError{OutboundFailureClass::terminal, CustomerPhoneConflict::code, error->message, error->data,
                                      std::nullopt};
            }
        }
    } catch (const RequestFailure& f) {
        Log::e(tag + QStringLiteral("create failed [customerId=%1]").arg(id), f);
        error = OrderOutboundRemoteDataSource::fromDio(f);
    } catch (const std::exception& e) {
        Log::e(tag + QStringLiteral("create failed [customerId=%1]").arg(id), e);
        // An exception of another kind may come after the server took the request, so the outcome
        // is recorded as unknown and not as a refusal.
        error = OutboundError{OutboundFailureClass::unknownOutcome, QStringLiteral("transport"), QString::fromUtf8(e.what()),
                              std::nullopt, std::nullopt};
    }
    if (!error) co_return OutboundSendOutcome{};
    co_return failed(*error);
}

QCoro::Task<std::variant<bool, OutboundError>> CustomerOutboundRepositoryImpl::heldByServer(OutboundOperation operation) {
    const QString id = operation.entityId;
    // The time is written in UTC without a zone mark. An operation queued on Tuesday at 08:30:00
    // UTC gives Monday 08:30:00.
    const QString since = operation.createdAtUtc.toUTC().addDays(-1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    std::optional<OutboundError> error;
    try {
        // The back office can only list the customers changed since a time, so the window is read
        // to its end: a company changes more customers in a day than any fixed number of pages
        // holds, and where this one stands among them is the server's affair.
        ListingWalk walk(lookupPageLimit);
        // The loop has no bound of its own; the walk ends it. With 500 customers a page and 200
        // pages, a look-up covers at most 100,000 customers.
        for (qint64 page = 1;; ++page) {
            auto reading = _api.getCustomers(page, lookupPageSize, since);
            const customers::CustomersResponse answer = co_await reading;
            std::vector<QString> ids;
            ids.reserve(answer.customers.size());
            for (const auto& c : answer.customers) {
                // A match is returned before the page is given to the walk, so it counts even on a
                // page that repeats earlier customers or is the last one allowed.
                if (c.id == id) co_return true;
                // A customer without an id goes in as an empty string, so the list handed to the
                // walk has one entry for each customer of the page.
                ids.push_back(c.id.value_or(QString()));
            }
            const ListingWalk::Next next = walk.takePage(ids);
            // Only a window read to its end may answer false, because false makes the send post
            // the customer again.
            if (next == ListingWalk::Next::complete) co_return false;
            if (next == ListingWalk::Next::nextPage) continue;
            const QString why = walk.stop() == ListingWalk::Stop::repeated
                                    ? QStringLiteral("before page %1 brought back customers already read (the list "
                                                     "moved while it was read, or the server does not page)")
                                          .arg(page)
                                    : QStringLiteral("on its first %1 pages, the most a look-up reads").arg(page);
            error = OutboundError{OutboundFailureClass::unknownOutcome, QStringLiteral("lookup_incomplete"),
                                  QStringLiteral("customer %1 was not among the %2 customers changed since %3 that "
                                                 "the server listed %4")
                                      .arg(id)
                                      .arg(walk.idsSeen())
                                      .arg(since, why),
                                  std::nullopt, std::nullopt};
            break;
        }
    } catch (const RequestFailure& f) {
        Log::e(tag + QStringLiteral("looking for an earlier create failed [customerId=%1]").arg(id), f);
        error = OrderOutboundRemoteDataSource::fromDio(f);
        // Whatever the look-up met, the earlier attempt is still unsettled, and stays so for the
        // next one: never a create on a guess.
        error->failureClass = OutboundFailureClass::unknownOutcome;
    } catch (const std::exception& e) {
        Log::e(tag + QStringLiteral("looking for an earlier create failed [customerId=%1]").arg(id), e);
        error = OutboundError{OutboundFailureClass::unknownOutcome, QStringLiteral("transport"), QString::fromUtf8(e.what()),
                              std::nullopt, std::nullopt};
    }
    // The error is set on every path that gets here: the loop ends by returning or by setting it
    // before the break, and both handlers fill it. A new way out of the loop must do the same, or
    // this reads an empty optional.
    co_return std::move(*error);
}

QCoro::Task<std::optional<CustomerConflictOffer>> CustomerOutboundRepositoryImpl::conflictOffer(OutboundOperation operation) {
    auto offering = customerConflictOffer(*_local, std::move(operation));
    co_return co_await offering;
}

// The data source is held by reference across several suspensions, so the caller must keep it
// alive until the task has finished.
QCoro::Task<std::optional<CustomerConflictOffer>> customerConflictOffer(CustomerOutboundLocalDataSource& local,
                                                                        OutboundOperation operation) {
    if (operation.lastErrorCode != CustomerPhoneConflict::code) co_return std::nullopt;
    const QString localId = operation.entityId;
    std::optional<QString> serverId = CustomerPhoneConflict::serverCustomerIdOf(operation.lastErrorData);
    // The saved refusal is used when it names another customer. If it names none, or this very
    // one, the stored phone numbers are searched for in local data instead. A refusal of A that
    // names B gives B with no search.
    if (!serverId || *serverId == localId) {
        auto reading = local.get(localId);
        const auto stored = co_await reading;
        auto searching = local.serverCustomerByPhone(localId, stored ? stored->phoneNumbers : std::nullopt);
        const auto found = co_await searching;
        // When the search finds nothing the offer is still returned, without a server customer,
        // and accepting one is then not possible.
        serverId = found ? found->id : std::nullopt;
    }
    auto unsentReading = local.unsentOrdersOf(localId);
    const auto unsent = co_await unsentReading;
    CustomerConflictOffer offer;
    offer.operationId = operation.operationId;
    offer.localCustomerId = localId;
    offer.serverCustomerId = serverId;
    if (serverId) {
        auto known = local.get(*serverId);
        offer.serverCustomerKnownLocally = (co_await known).has_value();
    }
    // One unsent order that carries a debt with an amount is enough to rule out detaching, since a
    // sale on credit needs its customer.
    for (const auto& order : unsent)
        if (order.debt && order.debt->amount) offer.canDetach = false;
    co_return offer;
}

// The changes go into a copy. Getting the operation back as it came in means that the choice was
// not applied.
QCoro::Task<OutboundOperation> CustomerOutboundRepositoryImpl::resolveConflict(OutboundOperation operation,
                                                                              CustomerConflictResolution resolution) {
    const QDateTime now = _clock.nowUtc();
    const QString localId = operation.entityId;
    switch (resolution) {
        case CustomerConflictResolution::retryUnchanged: {
            OutboundOperationChanges c;
            c.status = OutboundOperationStatus::pending;
            c.updatedAtUtc = now;
            // Only the backoff counter is set to zero here; attemptCount is not among the changes.
            // Clearing the error also takes away the conflict code, so no offer is made for the
            // operation while it waits.
            c.backoffAttempt = 0;
            c.clearError = true;
            c.clearLease = true;
            c.clearNextAttempt = true;
            co_return operation.copyWith(c);
        }
        case CustomerConflictResolution::acceptServerCustomer: {
            // The offer is worked out again from the operation and local data, so the server
            // customer used is the one found now.
            auto offering = conflictOffer(operation);
            const auto offer = co_await offering;
            if (!offer || !offer->serverCustomerId) {
                Log::e(tag + QStringLiteral("no backend customer to accept [operationId=%1, customerId=%2]")
                                 .arg(operation.operationId, localId));
                co_return operation;
            }
            const QString serverId = *offer->serverCustomerId;
            OutboundOperationChanges c;
            c.status = OutboundOperationStatus::succeeded;
            // The operation moves to the server's id. The local id was taken before the switch
            // because the rewrite below needs both.
            c.entityId = serverId;
            c.updatedAtUtc = now;
            c.completedAtUtc = now;
            // The status says succeeded although the server refused the create, so the error
            // fields record that the user's decision closed it.
            c.lastErrorCode = QStringLiteral("duplicate_accepted_by_user");
            c.lastErrorMessage = QStringLiteral("the user accepted the backend customer ") + serverId;
            c.clearLease = true;
            c.clearNextAttempt = true;
            const OutboundOperation resolved = operation.copyWith(c);
            // The local source gets the resolved record together with both ids, and the same
            // operation is returned after it, so the caller saves what was handed over here.
            auto rewriting = _local->acceptServerCustomer(OutboundOperationRecordMapper::toRecord(resolved), localId, serverId);
            co_await rewriting;
            co_return resolved;
        }
        case CustomerConflictResolution::detachFromTransactions: {
            auto offering = conflictOffer(operation);
            const auto offer = co_await offering;
            if (offer && !offer->canDetach) {
                Log::w(tag + QStringLiteral("refusing to detach %1 — a sale of this customer was paid on credit").arg(localId));
                co_return operation;
            }
            // The orders are detached before the cancelled copy is made. If this throws, no
            // cancelled operation is returned.
            auto rewriting = _local->detachFromOrders(localId);
            co_await rewriting;
            OutboundOperationChanges c;
            c.status = OutboundOperationStatus::cancelled;
            c.updatedAtUtc = now;
            c.completedAtUtc = now;
            c.clearLease = true;
            c.clearNextAttempt = true;
            co_return operation.copyWith(c);
        }
    }
    co_return operation;
}

}  // namespace marvo
