#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "features/sync_engine/outbound_sync/domain/entities/outbound_engine_values.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

namespace marvo {

struct OutboundQueueItem;

// The texts of the outbound queue's screens, translated.
[[nodiscard]] QString outboundKindLabel(OutboundOperationKind kind);
[[nodiscard]] QString outboundStatusLabel(OutboundOperationStatus status);
[[nodiscard]] QString outboundFailureClassLabel(OutboundFailureClass failureClass);
[[nodiscard]] QString outboundRowTitle(OutboundOperationKind kind, const QString& title);
[[nodiscard]] QString outboundBlockText(const OutboundBlockReason& reason);
// None for a kind of dependency without a text.
[[nodiscard]] std::optional<QString> outboundDependencyLabel(const OutboundDependency& dependency);

// "in 59 seconds" … "1 day": the age of the oldest unresolved operation.
[[nodiscard]] QString outboundFormatAge(qint64 seconds);
// Local time, then the stored UTC time: "2025-03-07 14:05:09 (UTC 09:05:09)".
[[nodiscard]] QString outboundDateTime(const QDateTime& utc);
// A text decoded as JSON and written with two-space indentation; unchanged when it is no JSON.
[[nodiscard]] QString outboundPrettyJson(const QString& text);
// The server may already hold the operation: running, or attempted without a definite answer.
[[nodiscard]] bool outboundMayBeHeld(const OutboundOperation& operation);
// Every stored fact of a queue row, one "name: value" line each.
[[nodiscard]] QString outboundPlainText(const OutboundQueueItem& item);

}  // namespace marvo
