#pragma once

#include "features/price_tags/domain/repositories/price_tag_repository.h"

namespace marvo {

class PriceTagApiClient;
class PriceTagTemplateDao;
struct PriceTagTemplateTableData;

class PriceTagRepositoryImpl : public PriceTagRepository {
public:
    PriceTagRepositoryImpl(PriceTagApiClient& api, PriceTagTemplateDao& dao) : _api(api), _dao(dao) {}

    QCoro::Task<std::vector<PriceTagTemplateEntity>> getTemplates() override;
    QCoro::Task<std::optional<PriceTagTemplateEntity>> getTemplate(QString id) override;

    // A stored row as a template; a layout that cannot be read leaves only the id and the name.
    [[nodiscard]] static PriceTagTemplateEntity fromRow(const PriceTagTemplateTableData& row);

private:
    QCoro::Task<std::vector<PriceTagTemplateEntity>> readCache();

    PriceTagApiClient& _api;
    PriceTagTemplateDao& _dao;
};

}  // namespace marvo
