#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "features/price_tags/public/price_tag_entities.h"

namespace marvo {

// The company's price-tag templates: the local copy first, the server when it lacks them.
class PriceTagRepository {
public:
    virtual ~PriceTagRepository() = default;
    // In the stored order; the server's list when nothing is stored. Throws when neither is had.
    virtual QCoro::Task<std::vector<PriceTagTemplateEntity>> getTemplates() = 0;
    // With its layout; fetched and stored when it is not stored yet.
    virtual QCoro::Task<std::optional<PriceTagTemplateEntity>> getTemplate(QString id) = 0;
};

}  // namespace marvo
