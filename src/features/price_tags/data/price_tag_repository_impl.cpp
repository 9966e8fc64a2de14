#include "features/price_tags/data/price_tag_repository_impl.h"

#include <QDateTime>
#include <QSet>

#include <exception>

#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/tables/price_tag_template_table.h"
#include "core/network/clients/price_tags/price_tag_api_client.h"
#include "core/network/json_record.h"
#include "core/services/logging/log.h"
#include "features/price_tags/data/price_tag_mappers.h"

namespace marvo {

namespace {

QString number(const std::optional<double>& value) { return value ? QString::number(*value) : QStringLiteral("null"); }

}  // namespace

PriceTagTemplateEntity PriceTagRepositoryImpl::fromRow(const PriceTagTemplateTableData& row) {
    PriceTagTemplateEntity tag;
    tag.id = row.id;
    tag.name = row.name;
    std::vector<PriceTagPropertyEntity> properties;
    try {
        if (row.propertiesJson && !row.propertiesJson->isEmpty()) {
            const auto json = nlohmann::ordered_json::parse(row.propertiesJson->toStdString());
            if (!json.is_array()) throw std::invalid_argument("the layout is not a list");
            for (const auto& element : json) {
                if (!element.is_object()) throw std::invalid_argument("an element is not an object");
                properties.push_back(priceTagPropertyToEntity(fromJson<price_tags::PriceTagPropertyDto>(element)));
            }
        }
    } catch (...) {
        // Counts as not stored: the next getTemplate fetches the layout again.
        Log::e(QStringLiteral("[PriceTag] cached layout decode failed id=") + row.id, std::current_exception());
        return tag;
    }
    tag.widthMm = row.widthMm;
    tag.heightMm = row.heightMm;
    tag.barcodeType = parsePriceTagBarcodeType(row.barcodeType);
    tag.properties = std::move(properties);
    return tag;
}

QCoro::Task<std::vector<PriceTagTemplateEntity>> PriceTagRepositoryImpl::readCache() {
    auto reading = _dao.readAll();
    const std::vector<PriceTagTemplateTableData> rows = co_await reading;
    std::vector<PriceTagTemplateEntity> templates;
    for (const auto& row : rows) templates.push_back(fromRow(row));
    co_return templates;
}

QCoro::Task<std::vector<PriceTagTemplateEntity>> PriceTagRepositoryImpl::getTemplates() {
    auto cached = readCache();
    std::vector<PriceTagTemplateEntity> templates = co_await cached;
    if (!templates.empty()) {
        Log::i(QStringLiteral("[PriceTag] templates loaded count=%1 source=cache").arg(templates.size()));
        co_return templates;
    }
    try {
        auto asking = _api.getPriceTags();
        const price_tags::PriceTagsResponse answer = co_await asking;
        std::vector<PriceTagTemplateSummaryRow> summaries;
        QSet<QString> ids;
        for (std::size_t i = 0; i < answer.priceTags.size(); ++i) {
            summaries.push_back({answer.priceTags[i].id, answer.priceTags[i].name, qint64(i)});
            ids.insert(answer.priceTags[i].id);
        }
        auto writing = _dao.writeSummaries(summaries);
        co_await writing;
        auto pruning = _dao.deleteMissing(ids);
        co_await pruning;
        Log::i(QStringLiteral("[PriceTag] templates loaded count=%1 source=network").arg(answer.priceTags.size()));
        auto reread = readCache();
        templates = co_await reread;
        co_return templates;
    } catch (...) {
        Log::e(QStringLiteral("[PriceTag] templates load failed and cache is empty"), std::current_exception());
        throw;
    }
}

QCoro::Task<std::optional<PriceTagTemplateEntity>> PriceTagRepositoryImpl::getTemplate(QString id) {
    auto reading = _dao.readById(id);
    const std::optional<PriceTagTemplateTableData> row = co_await reading;
    if (row) {
        PriceTagTemplateEntity cached = fromRow(*row);
        if (cached.widthMm && cached.heightMm) {
            Log::i(QStringLiteral("[PriceTag] template selected id=%1 w=%2 h=%3 props=%4 source=cache")
                       .arg(id, number(cached.widthMm), number(cached.heightMm))
                       .arg(cached.properties.size()));
            co_return cached;
        }
    }
    try {
        auto fetching = _api.getPriceTag(id);
        const price_tags::PriceTagDto dto = co_await fetching;
        auto storing = _dao.writeLayout(dto.id.isEmpty() ? id : dto.id, dto.name, dto.width, dto.length, dto.barcodeType,
                                        dto.encodeProperties(), QDateTime::currentDateTime());
        co_await storing;
        PriceTagTemplateEntity tag = priceTagToEntity(dto);
        Log::i(QStringLiteral("[PriceTag] template selected id=%1 w=%2 h=%3 props=%4 source=network")
                   .arg(id, number(tag.widthMm), number(tag.heightMm))
                   .arg(tag.properties.size()));
        co_return tag;
    } catch (...) {
        Log::e(QStringLiteral("[PriceTag] template load failed id=") + id, std::current_exception());
        throw;
    }
}

}  // namespace marvo
