#pragma once

#include <QDateTime>

#include "core/database_sqlite/daos/device_settings_daos.h"

namespace marvo::price_tags {
struct PriceTagSummaryDto;
struct PriceTagDto;
}  // namespace marvo::price_tags

namespace marvo {

// A listed template whose layout could not be downloaded: id and name only.
struct SyncPriceTagSummaryDtoX {
    static PriceTagTemplateRow toTemplateRow(const price_tags::PriceTagSummaryDto& summary, qint64 sortOrder);
};

// A downloaded layout; an empty id or name is taken from the summary it was listed under.
struct SyncPriceTagDtoX {
    static PriceTagTemplateRow toTemplateRow(const price_tags::PriceTagDto& tag, const QDateTime& fetchedAt,
                                             qint64 sortOrder, const price_tags::PriceTagSummaryDto& summary);
};

}  // namespace marvo
