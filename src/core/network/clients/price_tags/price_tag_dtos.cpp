/*
 * Turns a template's list of elements into JSON text through the shared field tables.
 */
#include "core/network/clients/price_tags/price_tag_dtos.h"

namespace marvo::price_tags {

QString PriceTagDto::encodeProperties() const {
    return QString::fromStdString(json_detail::writeValue(properties).dump());
}

}  // namespace marvo::price_tags
