/*
 * Builds price-tag templates and products for tests and keeps repositories for templates and
 * remembered choices in memory. The template list gives summaries only, so a layout has to be
 * fetched by id before it can be drawn, as the controller under test does. Tests steer both
 * classes through public fields, which set delays and failures and can be changed between calls.
 * Failures are thrown inside coroutines and so reach the caller when it awaits the task.
 */
#pragma once

#include <QHash>
#include <QSet>

#include <chrono>
#include <stdexcept>

#include "core/async/timer_source.h"
#include "features/price_tags/public/price_tag_entities.h"
#include "features/price_tags/domain/repositories/price_tag_choices.h"
#include "features/price_tags/domain/repositories/price_tag_repository.h"

namespace marvo::test {

// Position and size are in millimetres from the label's top-left corner, while the font size is in
// pixels.
inline PriceTagPropertyEntity tagElement(const QString& key, PriceTagPropertyType type, double x, double y, double w,
                                         double h, double fontPx = 12) {
    PriceTagPropertyEntity p;
    p.key = key;
    p.type = type;
    p.xMm = x;
    p.yMm = y;
    p.widthMm = w;
    p.heightMm = h;
    p.fontSizePx = fontPx;
    return p;
}

// A 58 x 40 mm shelf label: name, price, EAN-13 barcode.
inline PriceTagTemplateEntity shelfTemplate() {
    PriceTagTemplateEntity tag;
    tag.id = QStringLiteral("tpl-58x40");
    tag.name = QStringLiteral("Shelf 58 x 40");
    tag.widthMm = 58;
    tag.heightMm = 40;
    tag.barcodeType = PriceTagBarcodeType::ean13;
    auto name = tagElement(QStringLiteral("product_name"), PriceTagPropertyType::text, 2, 2, 54, 10, 12);
    name.isBold = true;
    auto price = tagElement(QStringLiteral("retail_price"), PriceTagPropertyType::text, 2, 12, 54, 8, 20);
    price.alignment = PriceTagAlignment::right;
    price.fontFamily = QStringLiteral("Inter");
    price.isBold = true;
    // The name has to stay first: the test of the 1000-label limit cuts this list to one element
    // to get a label without a barcode.
    tag.properties = {name, price, tagElement(QStringLiteral("barcode"), PriceTagPropertyType::barcode, 6, 21, 46, 17, 0)};
    return tag;
}

// The price is stored for "shop-1" only and no stock is set, so a stock-mode print of this product
// has no labels. Tests that need stock fill `stockByShopId` themselves.
inline PriceTagProductEntity shelfProduct(const QString& name, const QString& barcode, double retail = 12500) {
    PriceTagProductEntity product;
    product.name = name;
    product.barcode = barcode;
    PriceTagShopPriceEntity shop;
    shop.retailPrice = retail;
    product.pricesByShopId = {{QStringLiteral("shop-1"), shop}};
    return product;
}

// Templates held in memory. A layout may answer after a delay (on the process's timer source, so
// virtual time drives it) or fail; the list fails when `listFails`.
class MemoryPriceTagTemplates : public PriceTagRepository {
public:
    explicit MemoryPriceTagTemplates(std::vector<PriceTagTemplateEntity> templates) : _templates(std::move(templates)) {}

    QCoro::Task<std::vector<PriceTagTemplateEntity>> getTemplates() override {
        if (listFails) throw std::runtime_error("no connection");
        std::vector<PriceTagTemplateEntity> summaries;
        // The loop variable is a copy, so clearing its size and elements leaves the stored
        // template whole for getTemplate().
        for (PriceTagTemplateEntity tag : _templates) {
            tag.widthMm.reset();
            tag.heightMm.reset();
            tag.properties.clear();
            summaries.push_back(std::move(tag));
        }
        co_return summaries;
    }
    QCoro::Task<std::optional<PriceTagTemplateEntity>> getTemplate(QString id) override {
        // Recorded before the delay and the failure, so requests that are still waiting or fail
        // later are listed too.
        asked.push_back(id);
        const auto delay = delays.value(id, std::chrono::milliseconds(0));
        if (delay.count() > 0) {
            auto sleeping = TimerSource::instance().sleepFor(delay);
            co_await std::move(sleeping);
        }
        // Comes after the delay, which lets a test have an older request fail once a newer one has
        // already answered.
        if (failing.contains(id)) throw std::runtime_error("layout not available");
        // Copies: GCC 12 moves a co_return'ed member out of the object.
        for (const PriceTagTemplateEntity& tag : _templates)
            if (tag.id == id) {
                PriceTagTemplateEntity copy = tag;
                co_return copy;
            }
        throw std::runtime_error("no such template");
    }

    bool listFails = false;
    QHash<QString, std::chrono::milliseconds> delays;
    QSet<QString> failing;
    std::vector<QString> asked;

private:
    std::vector<PriceTagTemplateEntity> _templates;
};

// The remembered choices in memory; reading fails when `readFails`.
class MemoryPriceTagChoices : public PriceTagChoices {
public:
    QCoro::Task<std::optional<QString>> templateId() override {
        if (readFails) throw std::runtime_error("settings unreadable");
        std::optional<QString> copy = savedId;  // GCC 12 would move the member out
        co_return copy;
    }
    QCoro::Task<PriceTagQuantityMode> quantityMode() override {
        if (readFails) throw std::runtime_error("settings unreadable");
        co_return savedMode;
    }
    QCoro::Task<> remember(std::optional<QString> id, std::optional<PriceTagQuantityMode> mode) override {
        // An empty argument leaves the remembered value as it is; it does not clear it. Mode and
        // template can thus be saved separately.
        if (id) savedId = *id;
        if (mode) savedMode = *mode;
        co_return;
    }

    std::optional<QString> savedId;
    // Stock mode is what a test gets unless it sets another one.
    PriceTagQuantityMode savedMode = PriceTagQuantityMode::leftover;
    bool readFails = false;
};

}  // namespace marvo::test
