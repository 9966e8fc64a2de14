// The customer form's request: a new customer, queued and delivered by the outbound engine.

#include "boundary/lost_answer_row.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/local_source/local_storage.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/product_card/data/create_customer_repository_impl.h"
#include "features/product_card/presentation/customer/create_customer_bloc.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_status_reader.h"
#include "outbound_deliveries/delivery_fixture.h"
#include "outbound_deliveries/keeping_back_office.h"

namespace marvo::test {
namespace customer_rows {

using namespace product_card;
using keeping_back_office::customerPath;
using keeping_back_office::KeepingBackOffice;

// The customer form's controller over the customer repository, which stores the customer and
// queues its creation in a real database file; the outbound engine over the real customer
// delivery (its schedule in virtual time) and the back office, which books a customer for every
// creation it carries out; the queue's status snapshot, as the screens read it.
struct CustomerWorld {
    EngineFixture f;
    std::shared_ptr<KeepingBackOffice> office = KeepingBackOffice::on(f.api.server);
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> settings;
    std::shared_ptr<CreateCustomerRepositoryImpl> repo;
    std::shared_ptr<CreateCustomerBloc> bloc;
    std::shared_ptr<OutboundStatusReader> statuses;
    Subscription effects;
    // What the form told, then the customer's status after the first pass and after the last.
    QStringList shown;

    CustomerWorld() {
        auto& table = f.d.db->dao<LocalStorageDao>();
        runSync(table.initialize());
        kv = std::make_unique<KeyValueStore>(table);
        settings = runSync(LocalStorage::create(*kv, secure));
        runSync(settings->setCompanyId(f.session.company));
        repo = std::make_shared<CreateCustomerRepositoryImpl>(*f.d.db, f.intents, *settings);
        bloc = std::make_shared<CreateCustomerBloc>(repo, QStringLiteral("shop-1"));
        statuses = std::make_shared<OutboundStatusReader>(
            std::make_shared<OutboundQueueRepositoryImpl>(f.d.queue(), f.d.db->dao<OutboundLeaseDao>()), f.time.clock(),
            [this] { return f.session.company; });
        effects = bloc->listenEffects([this](const CreateCustomerEffect& e) {
            if (std::holds_alternative<CustomerCreatedEffect>(e)) shown << QStringLiteral("created");
            if (const auto* refused = std::get_if<CustomerRefusedEffect>(&e)) shown << QStringLiteral("refused: ") + refused->message;
        });
    }
    [[nodiscard]] QString key() const { return QStringLiteral("customer:create:") + bloc->customerId(); }
    // The customer's delivery state as a screen shows it: the queue's while it holds the customer,
    // else what the stored customer records (synced once the back office confirmed it).
    [[nodiscard]] QString status() {
        runSync(statuses->refresh());
        const auto stored = runSync(f.d.db->dao<CustomerDao>().find(bloc->customerId()));
        const auto recorded = outbound::outboundStatusFromOrderOrigin(true, stored ? stored->serverConfirmedAtMs : std::nullopt);
        return QString::fromLatin1(enumName(statuses->read().of(bloc->customerId(), OutboundEntityKind::customer, recorded)));
    }
    // Add pressed on the form; the engine's pass sends the creation, and after the lost answer
    // passes follow as its schedule falls due, until the queue is done with it.
    void press() {
        bloc->add(CreateCustomerSubmitted{QStringLiteral("Zarina"), QStringLiteral("Karimova"), {}, {}, {}, {}, {},
                                          QStringLiteral("998901234567")});
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        f.pass();
        shown << status();
        for (int i = 0; i < 6 && !settled(); ++i) {
            f.time.advance(std::chrono::minutes(2));
            f.pass();
        }
        shown << status();
    }
    [[nodiscard]] bool settled() {
        const auto op = f.d.byKey(key());
        return !op || op->status == OutboundOperationStatus::succeeded || op->status == OutboundOperationStatus::failedPermanent;
    }
};

}  // namespace customer_rows

std::vector<LostAnswerRow> customerRows() {
    using customer_rows::CustomerWorld;
    return {
        // Stored and queued at once; while the creation's outcome is unknown the customer shows as
        // being sent, and the next attempt finds it on the back office instead of posting it again.
        lostAnswerRow<CustomerWorld>(
            "customerCreation", [](CustomerWorld& w) { w.f.api.server.dropAnswerNextOf("POST", customer_rows::customerPath); },
            [](CustomerWorld& w) { w.press(); }, [](CustomerWorld& w) { return static_cast<int>(w.office->customers.size()); },
            [](CustomerWorld& w) { return w.shown.join(QStringLiteral(" / ")); }, QStringLiteral("created / sending / synced")),
    };
}

}  // namespace marvo::test
