/*
 * Pins the value layer of the outbound engine: time conversion, the mapping between stored record
 * and domain operation, and the rules the operation answers about itself. Most cases start from a
 * record built by the test support and turned into an operation by the stored-operation mapper;
 * copyWith then varies one or two fields, so each expectation hangs on a small difference. The
 * last tests cover values that never touch a record, such as queue summaries, pass reports and the
 * texts printed for them.
 */
#include <QTimeZone>

#include <gtest/gtest.h>

#include "features/sync_engine/outbound_sync/data/mappers/outbound_operation_mappers.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_engine_values.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_error.h"
#include "outbound_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace outbound_operation_model_test {
using Status = OutboundOperationStatus;
using Kind = OutboundOperationKind;

namespace {

QDateTime utcMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()); }

// Times are compared as instants. Minus one is an ordinary time, one millisecond before the epoch,
// and must not be taken as a marker for "no time".
TEST(OutboundOperationModelTest, TimesRoundTripThroughMilliseconds) {
    EXPECT_EQ(outboundTimeToMs(utcMs(-1)), -1);
    EXPECT_EQ(outboundTimeFromMs(-1), utcMs(-1));
    // Noon at UTC+5 is 07:00 UTC; the conversion has to keep the instant and not the clock digits.
    const QDateTime tashkent(QDate(2024, 5, 1), QTime(12, 0), QTimeZone(5 * 3600));
    EXPECT_EQ(outboundTimeToMs(tashkent), tashkent.toMSecsSinceEpoch());
}

TEST(OutboundOperationModelTest, RecordAndOperationMapBothWays) {
    auto record = operation(QStringLiteral("o1"), Kind::orderCreate, Status::retryWait, {onProduct("p"), onOperation("x")});
    // The lease end and the flag are set so that the comparison after the round trip also covers
    // optional fields.
    record.leaseUntilMs = 77;
    record.flags.skipOfd = true;
    const auto op = StoredOutboundOperationMapper::toDomain(record);
    ASSERT_TRUE(op.has_value());
    EXPECT_EQ(op->dependencies,
              (std::vector<OutboundDependency>{EntityExistsDependency{OutboundEntityType::product, "p"},
                                               OperationSucceededDependency{"x"}}));
    EXPECT_EQ(dependencyKey(op->dependencies[0]), QStringLiteral("entity:product:p"));
    EXPECT_EQ(OutboundOperationRecordMapper::toRecord(*op), record);
    EXPECT_EQ(toString(*op), QStringLiteral("OutboundOperation(orderCreate, op-orderCreate-o1, retryWait, entity=o1)"));

    // Two kinds of bad record are kept apart: a missing status yields no operation, while a
    // dependency with an empty id throws.
    record.status.reset();
    EXPECT_FALSE(StoredOutboundOperationMapper::toDomain(record).has_value());
    record.status = Status::pending;
    record.dependencies = {onOperation("")};
    EXPECT_THROW((void)StoredOutboundOperationMapper::toDomain(record), OutboundFormatError);
}

TEST(OutboundOperationModelTest, CopyWithSwitchesWinOverValues) {
    OutboundOperation op = *StoredOutboundOperationMapper::toDomain(operation(QStringLiteral("o1")));
    op.lastErrorCode = QStringLiteral("500");
    op.lastErrorMessage = QStringLiteral("down");
    op.lastErrorData = QStringLiteral("{}");
    op.lastFailureClass = OutboundFailureClass::retryable;
    op.leaseOwner = QStringLiteral("outbound-1");
    op.leaseUntilUtc = utcMs(1000);
    // When a value and its clear switch are passed together the switch wins: 408 is dropped, and
    // the old 500 goes too. The failure class is cleared along with the error.
    const auto cleared = op.copyWith({.lastErrorCode = QStringLiteral("408"), .clearError = true});
    EXPECT_FALSE(cleared.lastErrorCode.has_value());
    EXPECT_FALSE(cleared.lastFailureClass.has_value());
    // This narrower switch removes the error data alone and leaves code and failure class in
    // place.
    const auto dataOnly = op.copyWith({.clearErrorData = true});
    EXPECT_EQ(dataOnly.lastErrorCode, QStringLiteral("500"));
    EXPECT_EQ(dataOnly.lastFailureClass, OutboundFailureClass::retryable);
    EXPECT_FALSE(dataOnly.lastErrorData.has_value());
    EXPECT_FALSE(op.copyWith({.nextAttemptAtUtc = utcMs(5), .clearNextAttempt = true}).nextAttemptAtUtc.has_value());
    EXPECT_FALSE(op.copyWith({.clearLease = true}).leaseOwner.has_value());
    // The lease end is exclusive: a lease until 1000 is still held at 999 and gone at 1000.
    EXPECT_TRUE(op.hasLease(utcMs(999)));
    EXPECT_FALSE(op.hasLease(utcMs(1000)));
}

TEST(OutboundOperationModelTest, InFlightAndConflictTests) {
    OutboundOperation op = *StoredOutboundOperationMapper::toDomain(operation(QStringLiteral("p"), Kind::productCreate));
    EXPECT_FALSE(op.mayBeInFlight());
    EXPECT_TRUE(op.copyWith({.status = Status::running}).mayBeInFlight());
    // An attempt without a recorded failure class has no known outcome, so the request may still
    // have reached the server. An unknown outcome counts the same; a terminal failure rules it
    // out.
    EXPECT_TRUE(op.copyWith({.attemptCount = 1}).mayBeInFlight());
    EXPECT_TRUE(op.copyWith({.attemptCount = 1, .lastFailureClass = OutboundFailureClass::unknownOutcome}).mayBeInFlight());
    EXPECT_FALSE(op.copyWith({.attemptCount = 1, .lastFailureClass = OutboundFailureClass::terminal}).mayBeInFlight());
    // The conflict is recognised by the error code, so a permanent failure with any other code,
    // such as 500 below, is not one.
    for (const char* code : {"135", "152", "local_duplicate_sku_barcode"})
        EXPECT_TRUE(op.copyWith({.status = Status::failedPermanent, .lastErrorCode = QString::fromLatin1(code)}).isProductConflict());
    EXPECT_FALSE(op.copyWith({.status = Status::failedPermanent, .lastErrorCode = QStringLiteral("500")}).isProductConflict());
    EXPECT_TRUE(op.copyWith({.status = Status::failedPermanent}).isUnresolved());
    EXPECT_EQ(toString(OutboundError::invariantViolation(QStringLiteral("dangling_source"), QStringLiteral("gone"))),
              QStringLiteral("OutboundError(dangling_source, OutboundFailureClass.terminal): gone"));
    // The missing part becomes an empty string and the given one is trimmed. The value passed
    // second comes out as the first field.
    EXPECT_EQ(OutboundProductIdentity::normalize(std::nullopt, QStringLiteral(" A1 ")),
              (OutboundProductIdentity{QStringLiteral("A1"), QString()}));
    EXPECT_FALSE(OutboundProductIdentity::normalize(std::nullopt, QStringLiteral("A1")).isComplete());
    EXPECT_EQ(OutboundDeduplicationKeys::productImportAccept(QStringLiteral("d")), QStringLiteral("product-import:accept:d"));
}

TEST(OutboundOperationModelTest, SummaryCountsOnlyOpenStatusesAndReportsPrintTheirDuration) {
    // Pending 2 plus failedPermanent 1 gives 3; the 7 succeeded operations are left out.
    const OutboundQueueSummary summary{{{Status::pending, 2}, {Status::failedPermanent, 1}, {Status::succeeded, 7}}, 1, 30};
    EXPECT_EQ(summary.unresolvedCount(), 3);
    EXPECT_EQ(OutboundQueueSummary{}.unresolvedCount(), 0);
    OutboundPassReport report;
    report.passId = QStringLiteral("outbound-4");
    // The printed duration is the finish minus the start: 1012 - 1000 = 12 ms.
    report.startedAt = utcMs(1000);
    report.finishedAt = utcMs(1012);
    report.sent = 2;
    report.succeeded = 1;
    EXPECT_EQ(toString(report),
              QStringLiteral("OutboundPassReport(outbound-4: considered=0 sent=2 ok=1 retry=0 parked=0 blocked=0 in 12ms)"));
    const OutboundBlockReason reason{OperationSucceededDependency{"x"}, OutboundBlockKind::waitingForEposLog, {}, "x"};
    EXPECT_EQ(toString(reason), QStringLiteral("waitingForEposLog(x)"));
}

}  // namespace

}  // namespace outbound_operation_model_test
