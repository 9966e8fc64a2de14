#pragma once

// Rules of the reference snapshot steps that guard the workstation against what the back office
// sends: the receipt-logo file name, the administrator flag of the signed-in user, and rows of a
// required resource that arrive without an id.

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

#include "core/services/logging/log.h"

namespace marvo::users {
struct UserDto;
}  // namespace marvo::users
namespace marvo::company {
struct CompanyPaymentTypesDto;
}  // namespace marvo::company
namespace marvo::price_tags {
struct PriceTagSummaryDto;
}  // namespace marvo::price_tags

namespace marvo {

class IdGenerator;

struct ChequeLogoFiles {
    // 64-bit FNV-1a of the bytes with the top bit cleared, lower-case hex without leading zeros.
    static QString digest(const QByteArray& bytes);
    // "cheque_logo_" + template id + "_" + digest. A template without an id (or an empty one) gets
    // a fresh UUID; an id with anything but letters, digits, "-" and "_" could leave the documents
    // folder, so it gets no file (logged): the template is then stored without a local logo.
    static std::optional<QString> fileName(const QByteArray& bytes, const std::optional<QString>& templateId,
                                           IdGenerator& ids);
    static bool isPlainFileNamePart(const QString& text);
};

// The signed-in user is an administrator when one of its roles is named exactly "Админ": neither
// the user record nor the permission tree carries an administrator flag.
struct SyncAdministratorRule {
    static bool isAdministrator(const users::UserDto& user);
};

// Drops rows without an id (absent or empty) from a list the store keys by id, logging how many
// were dropped: one such row must not fail the whole resource at every run.
template <class Row>
std::vector<Row> rowsWithIds(std::vector<Row> rows, const QString& what) {
    const auto before = rows.size();
    std::erase_if(rows, [](const Row& r) { return !r.id || r.id->isEmpty(); });
    if (rows.size() != before)
        Log::w(QStringLiteral("inbound sync: skipped %1 %2 without an id").arg(before - rows.size()).arg(what));
    return rows;
}

// The server clock's lead over ours, in whole seconds cut toward zero (negative when it lags),
// from the server's current-UTC-time text (blanks read as "T"); nothing when the text is unusable.
std::optional<qint64> serverUtcOffsetSeconds(const std::optional<QString>& serverText, const QDateTime& nowUtc);

// Payment types numbered 0, 1, 2, ... in answer order: the local order of the payment types.
std::vector<company::CompanyPaymentTypesDto> numberedPaymentTypes(std::vector<company::CompanyPaymentTypesDto> types);

// The order sequence to store after the server's answer: the server's when it is higher than the
// stored one; a local sequence is never lowered.
std::optional<qint64> orderSequenceToStore(qint64 stored, std::optional<qint64> answered);

// The price-tag templates whose layouts are fetched, in answer order: no empty id, each id once.
std::vector<price_tags::PriceTagSummaryDto> priceTagsToFetch(const std::vector<price_tags::PriceTagSummaryDto>& listed);

// The category list is read `categoryPageSize` at a time, at most `categoryMaxPages` pages, to its
// end as ListingWalk reads a listing; only a list read whole marks the categories it lacks deleted.
inline constexpr int categoryPageSize = 500;
inline constexpr int categoryMaxPages = 20;

}  // namespace marvo
