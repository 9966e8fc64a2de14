/*
 * Wraps LegacyFilter::equalTo and LegacyFilter::isNull so that callers name a field through a
 * function instead of repeating its text. The field names are plain strings, and for orders they
 * must stay spelled as in Fields<IsarOrder>. The functions are static and keep no state.
 */
#pragma once

// The named equality filters the facade uses on the legacy collections. Each is one condition of a
// LegacyFilter query and joins others with &&, || and !.

#include <QString>

#include "database/legacy/legacy_filter.h"
#include "database/legacy/types/catalogue_types.h"

namespace marvo::legacy {

struct IsarOrderQueryFilter {
    static LegacyFilter companyIdEqualTo(const QString& v) { return LegacyFilter::equalTo("companyId", v); }
    static LegacyFilter syncStatusEqualTo(const QString& v) { return LegacyFilter::equalTo("syncStatus", v); }
    static LegacyFilter editStatusEqualTo(const QString& v) { return LegacyFilter::equalTo("editStatus", v); }
    static LegacyFilter deleteStatusEqualTo(const QString& v) { return LegacyFilter::equalTo("deleteStatus", v); }
    // An order without an error type is matched here and not with errorTypeEqualTo, which needs a
    // text to compare with.
    static LegacyFilter errorTypeIsNull() { return LegacyFilter::isNull("errorType"); }
    static LegacyFilter errorTypeEqualTo(const QString& v) { return LegacyFilter::equalTo("errorType", v); }
};

struct IsarCustomerQueryFilter {
    static LegacyFilter companyIdEqualTo(const QString& v) { return LegacyFilter::equalTo("companyId", v); }
    static LegacyFilter syncStatusEqualTo(const QString& v) { return LegacyFilter::equalTo("syncStatus", v); }
};

struct IsarCompanyBookmarkQueryFilter {
    static LegacyFilter companyIdEqualTo(const QString& v) { return LegacyFilter::equalTo("companyId", v); }
    static LegacyFilter syncStatusEqualTo(const QString& v) { return LegacyFilter::equalTo("syncStatus", v); }
};

// Takes the typed state rather than a QString, so a text cannot be passed by mistake.
struct IsarProductQueryFilter {
    static LegacyFilter outboundSyncStateEqualTo(OutboundProductSyncState v) { return LegacyFilter::equalTo("outboundSyncState", v); }
};

}  // namespace marvo::legacy
