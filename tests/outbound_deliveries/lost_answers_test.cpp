#include <gtest/gtest.h>

#include "delivery_fixture.h"
#include "keeping_back_office.h"
#include "outbound/outbound_test_support.h"

namespace marvo::test::lost_answers_test {
namespace {

using Kind = OutboundOperationKind;
using Status = OutboundOperationStatus;
using Class = OutboundFailureClass;

using keeping_back_office::customerPath;
using keeping_back_office::eposPath;
using keeping_back_office::KeepingBackOffice;
using keeping_back_office::offlinePath;
using keeping_back_office::orderPath;
using keeping_back_office::outcomePath;

// One kind of queued work: where its delivery sends it, and where its next attempt asks first.
struct KindCase {
    const char* name;
    Kind kind;
    QByteArray method;
    QString path;
    QByteArray retryMethod;  // the first request of an attempt after one whose answer was lost
    QString retryPath;
};

const KindCase kinds[] = {
    {"order create", Kind::orderCreate, "POST", offlinePath, "POST", offlinePath},
    {"order edit", Kind::orderEdit, "PUT", orderPath, "PUT", orderPath},
    {"order delete", Kind::orderDelete, "DELETE", orderPath, "DELETE", orderPath},
    {"fiscal receipt log", Kind::eposLogUpload, "POST", eposPath, "POST", eposPath},
    {"customer create", Kind::customerCreate, "POST", customerPath, "GET", customerPath},
    {"product create", Kind::productCreate, "POST", importPath, "POST", importPath},
    {"goods receipt", Kind::productImportAccept, "POST", importPath, "GET", outcomePath},
};

// Queues one operation of the kind and returns its key. An edit or a deletion is of a sale the
// back office already holds.
QString queueOne(EngineFixture& f, Kind kind) {
    switch (kind) {
        case Kind::orderCreate: f.complete(aSale(QStringLiteral("o-1"))); return QStringLiteral("order:create:o-1");
        case Kind::orderEdit:
        case Kind::orderDelete: {
            f.complete(aSale(QStringLiteral("o-1")));
            f.pass();
            EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::succeeded);
            if (kind == Kind::orderEdit) {
                runSync(f.intents.enqueueOrderEdit(f.session.company, QStringLiteral("o-1")));
                return QStringLiteral("order:edit:o-1");
            }
            runSync(f.intents.enqueueOrderDelete(f.session.company, QStringLiteral("o-1")));
            return QStringLiteral("order:delete:o-1");
        }
        case Kind::eposLogUpload: {
            OrderSnapshot sale = aSale(QStringLiteral("o-1"));
            sale.eposInfo = OrderEposInfoRecord{QStringLiteral("https://ofd/qr/1"), QStringLiteral("sign"), QStringLiteral("t-1"),
                                                QStringLiteral("7"), QStringLiteral("2026-12-17 14:30:00")};
            f.complete(sale);
            return QStringLiteral("epos:log:o-1");
        }
        case Kind::customerCreate:
            runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(QStringLiteral("c-1"), {QStringLiteral("555")})));
            return QStringLiteral("customer:create:c-1");
        case Kind::productCreate:
            EXPECT_TRUE(runSync(f.intents.createOfflineProduct(
                                    f.session.company, aProduct(QStringLiteral("p-1"), QStringLiteral("A"), QStringLiteral("111")),
                                    QStringLiteral("shop-1")))
                            .product);
            return QStringLiteral("product:create:p-1");
        case Kind::productImportAccept: {
            auto& imports = f.d.db->dao<ProductImportDao>();
            runSync(imports.createDraft(header(QStringLiteral("r-1"), f.session.company)));
            EXPECT_TRUE(runSync(imports.addToLine(line(QStringLiteral("r-1"), QStringLiteral("p-a"), 3, 10.0, 15.0), at(1))));
            EXPECT_TRUE(runSync(imports.acceptDraft(QStringLiteral("r-1"), at(2))));
            runSync(f.intents.productImportAccepted(QStringLiteral("r-1")));
            return QStringLiteral("product-import:accept:r-1");
        }
    }
    return {};
}

// What the back office holds of the kind's one operation: 1 when it was carried out once.
int bookings(const KeepingBackOffice& office, Kind kind, const QString& operationId) {
    const QString order = QStringLiteral("o-1");
    switch (kind) {
        case Kind::orderCreate: return office.orders.contains(order) ? office.orders.at(order) : 0;
        case Kind::orderEdit: return office.payments.contains(order) ? int(office.payments.at(order).size()) : 0;
        case Kind::orderDelete: return office.deletions.contains(order) ? office.deletions.at(order) : 0;
        case Kind::eposLogUpload: return int(office.eposLogs.size());
        case Kind::customerCreate: return int(office.customers.size());
        case Kind::productCreate: return office.products.contains(QStringLiteral("p-1")) ? office.products.at(QStringLiteral("p-1")) : 0;
        case Kind::productImportAccept: return office.receipts.contains(operationId) ? office.receipts.at(operationId) : 0;
    }
    return 0;
}

qint64 failedForGood(EngineFixture& f) {
    return f.d.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations WHERE status = 'failedPermanent'"));
}

// Passes a couple of minutes apart, so that whatever backs off is due again, until `done`.
void passUntil(EngineFixture& f, const std::function<bool()>& done, int passes = 6) {
    for (int i = 0; i < passes && !done(); ++i) {
        f.time.advance(std::chrono::minutes(2));
        f.pass();
    }
}

// A proxy in front of the back office refuses a customer's creation with its own page. That page
// is no verdict of the back office: the creation is tried again (looked for first, as it may have
// landed), and the sale that waits for the customer follows. Each reaches the back office once.
void customerBehindAProxysPage(int status) {
    EngineFixture f;
    const auto office = KeepingBackOffice::on(f.api.server);
    runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(QStringLiteral("c-1"), {QStringLiteral("555")})));
    f.complete(aSale(QStringLiteral("o-1"), {saleLine(QStringLiteral("p-1"))}, QStringLiteral("c-1")));
    office->pageNext("POST", customerPath, status);
    f.pass();
    const auto refused = f.d.byKey(QStringLiteral("customer:create:c-1"));
    EXPECT_EQ(refused->status, Status::retryWait);
    EXPECT_EQ(refused->lastFailureClass, Class::unknownOutcome);
    EXPECT_EQ(refused->lastErrorCode, QString::number(status));

    passUntil(f, [&] { return f.d.byKey(QStringLiteral("order:create:o-1"))->status == Status::succeeded; });
    EXPECT_EQ(f.d.byKey(QStringLiteral("customer:create:c-1"))->status, Status::succeeded);
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::succeeded);
    EXPECT_EQ(office->customers.size(), 1u) << "the customer is booked once";
    EXPECT_EQ(office->orders[QStringLiteral("o-1")], 1) << "the sale is booked once";
    const auto sales = f.api.server.requests(offlinePath);
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales.front().json()["orders"][0]["customer_id"], "c-1");
    EXPECT_EQ(failedForGood(f), 0);
}

TEST(LostAnswers, aProxysPageOnACustomersCreationIsTriedAgainAndItsSaleArrivesOnce) {
    for (const int status : {413, 404, 400}) {
        SCOPED_TRACE(status);
        customerBehindAProxysPage(status);
    }
}

enum class Answer { proxyPage413, proxyPage404, proxyPage400, ownRefusal };


// Passes until the operation succeeds: the back office then holds the work once and nothing of
// the queue ended for good.
void expectDoneOnce(EngineFixture& f, KeepingBackOffice& office, const KindCase& k, const QString& key) {
    passUntil(f, [&] { return f.d.byKey(key)->status == Status::succeeded; });
    const auto done = f.d.byKey(key);
    EXPECT_EQ(done->status, Status::succeeded) << done->lastErrorCode.value_or(QString()).toStdString() << " "
                                               << done->lastErrorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(bookings(office, k.kind, done->operationId), 1);
    EXPECT_EQ(failedForGood(f), 0);
}

void firstAnswered(const KindCase& k, Answer answer) {
    EngineFixture f;
    const auto office = KeepingBackOffice::on(f.api.server);
    const QString key = queueOne(f, k.kind);
    switch (answer) {
        case Answer::proxyPage413: office->pageNext(k.method, k.path, 413); break;
        case Answer::proxyPage404: office->pageNext(k.method, k.path, 404); break;
        case Answer::proxyPage400: office->pageNext(k.method, k.path, 400); break;
        case Answer::ownRefusal:
            f.api.server.failNext(k.path, 400, 1, R"({"error": {"message": "validation failed", "code": "400"}})");
            break;
    }
    f.pass();
    const auto first = f.d.byKey(key);
    ASSERT_TRUE(first);
    if (answer == Answer::ownRefusal) {
        EXPECT_EQ(first->status, Status::failedPermanent);
        EXPECT_EQ(bookings(*office, k.kind, first->operationId), 0);
        return;
    }
    EXPECT_EQ(first->status, Status::retryWait);
    EXPECT_EQ(first->lastFailureClass, Class::unknownOutcome);
    expectDoneOnce(f, *office, k, key);
}

// The same rule for every kind the queue sends: an answer that carries no verdict of the back
// office (a proxy's page, whatever its status) is tried again until the work is done once; only
// the back office's own refusal ends it.
TEST(LostAnswers, onlyTheBackOfficesOwnRefusalEndsAnOperationOfAnyKind) {
    const std::pair<Answer, const char*> answers[] = {
        {Answer::proxyPage413, "a proxy's 413 page"},
        {Answer::proxyPage404, "a proxy's 404 page"},
        {Answer::proxyPage400, "a proxy's 400 page"},
        {Answer::ownRefusal, "the back office's own 400"},
    };
    for (const auto& k : kinds) {
        for (const auto& [answer, answerName] : answers) {
            SCOPED_TRACE(std::string(k.name) + ", " + answerName);
            firstAnswered(k, answer);
        }
    }
}

enum class Loss { connectionDrops, gatewayAnswers504, dropsThenBusyOnce, dropsThenProxyPage };

void answerLost(const KindCase& k, Loss loss) {
    EngineFixture f;
    const auto office = KeepingBackOffice::on(f.api.server);
    const QString key = queueOne(f, k.kind);
    if (loss == Loss::gatewayAnswers504)
        f.api.server.loseAnswerNext(k.method, k.path, 504);
    else
        f.api.server.dropAnswerNext(k.path);
    f.pass();
    const auto lost = f.d.byKey(key);
    ASSERT_TRUE(lost);
    EXPECT_EQ(bookings(*office, k.kind, lost->operationId), 1) << "the back office carried the first one out";
    EXPECT_EQ(lost->status, Status::retryWait);
    EXPECT_EQ(lost->lastFailureClass, Class::unknownOutcome);
    if (loss == Loss::dropsThenBusyOnce || loss == Loss::dropsThenProxyPage) {
        if (loss == Loss::dropsThenBusyOnce)
            f.api.server.failNext(k.retryPath, 500, 1, R"({"error": {"message": "internal error"}})");
        else
            office->pageNext(k.retryMethod, k.retryPath, 404);
        f.time.advance(std::chrono::minutes(2));
        f.pass();
        EXPECT_EQ(f.d.byKey(key)->status, Status::retryWait) << "the answer in between settles nothing";
    }
    expectDoneOnce(f, *office, k, key);
}

// The back office carries the request out and its answer is lost on the way back. The next
// attempt of every kind settles what became of it (a key the back office keeps, or a look-up
// before anything is sent again), also when an attempt in between met a passing refusal of the
// back office's own or a proxy's page: the work is booked once and the operation ends succeeded.
TEST(LostAnswers, workWhoseAnswerIsLostAfterTheBackOfficeBookedItIsBookedOnce) {
    const std::pair<Loss, const char*> losses[] = {
        {Loss::connectionDrops, "the connection drops before the answer"},
        {Loss::gatewayAnswers504, "a gateway answers 504 for it"},
        {Loss::dropsThenBusyOnce, "the connection drops, then the back office answers its own 500 once"},
        {Loss::dropsThenProxyPage, "the connection drops, then a proxy's 404 page answers the next attempt"},
    };
    for (const auto& k : kinds) {
        for (const auto& [loss, lossName] : losses) {
            SCOPED_TRACE(std::string(k.name) + ", " + lossName);
            answerLost(k, loss);
        }
    }
}

}  // namespace
}  // namespace marvo::test::lost_answers_test
