#include "features/sync_engine/inbound_sync/data/mappers/sync_price_tag_rows.h"

#include "core/network/clients/price_tags/price_tag_dtos.h"

namespace marvo {

PriceTagTemplateRow SyncPriceTagSummaryDtoX::toTemplateRow(const price_tags::PriceTagSummaryDto& summary,
                                                           qint64 sortOrder) {
    PriceTagTemplateRow row;
    row.id = summary.id;
    row.name = summary.name;
    row.sortOrder = sortOrder;
    return row;
}

PriceTagTemplateRow SyncPriceTagDtoX::toTemplateRow(const price_tags::PriceTagDto& tag, const QDateTime& fetchedAt,
                                                    qint64 sortOrder, const price_tags::PriceTagSummaryDto& summary) {
    PriceTagTemplateRow row;
    row.id = tag.id.isEmpty() ? summary.id : tag.id;
    row.name = tag.name.isEmpty() ? summary.name : tag.name;
    row.sortOrder = sortOrder;
    row.widthMm = tag.width;
    row.heightMm = tag.length;
    row.barcodeType = tag.barcodeType;
    row.propertiesJson = tag.encodeProperties();
    row.updatedAt = fetchedAt;
    return row;
}

}  // namespace marvo
