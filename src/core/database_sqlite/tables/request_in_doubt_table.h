#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// A request that changes the back office, written down before it goes out and kept while nobody
// knows whether the back office carried it out: its answer was lost (a time-out, a dropped
// connection, a gateway's or a proxy's page), or the program stopped before the answer came. The
// row stays until the back office's own records have settled it; the logout wipe leaves it, so it
// outlives a sign-out, a session end and a restart. It is the company's: a session of another
// company neither sees nor settles it. `record` is the request's own description (JSON) as the
// feature that sent it reads it.
struct RequestInDoubtTableData {
    QString companyId;
    QString requestKey;  // one per subject within the company: "debt:<id>", "customer:<id>", ...
    QString kind;        // RequestInDoubtKind
    std::optional<QString> userId;
    qint64 sentAtMs = 0;
    QString record;
};

// The kinds of request kept in doubt, as stored.
namespace RequestInDoubtKind {
inline constexpr const char* debtRepayment = "debtRepayment";
inline constexpr const char* bulkRepayment = "bulkRepayment";
inline constexpr const char* productCreate = "productCreate";
inline constexpr const char* barcodeLink = "barcodeLink";
}  // namespace RequestInDoubtKind

template <>
struct Fields<RequestInDoubtTableData> {
    using T = RequestInDoubtTableData;
    static constexpr auto name = "RequestInDoubtTableData";
    static constexpr auto fields = entries(
        field("companyId", &T::companyId),
        field("requestKey", &T::requestKey),
        field("kind", &T::kind),
        field("userId", &T::userId),
        field("sentAtMs", &T::sentAtMs),
        field("record", &T::record)
    );
};
template <>
struct TableOf<RequestInDoubtTableData> {
    using R = RequestInDoubtTableData;
    static constexpr const char* name = "requests_in_doubt";
    static constexpr auto columns = entries(
        col("company_id", &R::companyId, PrimaryKey),
        col("request_key", &R::requestKey, PrimaryKey),
        col("kind", &R::kind),
        col("user_id", &R::userId),
        col("sent_at_ms", &R::sentAtMs),
        col("record", &R::record)
    );
};

}  // namespace marvo
