#include "features/price_tags/presentation/price_tag_print_bloc.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/data/template_image_fetcher.h"
#include "features/price_tags/documents/price_tag_pdf_builder.h"
#include "features/price_tags/domain/repositories/price_tag_choices.h"
#include "features/price_tags/domain/repositories/price_tag_repository.h"

namespace marvo {
namespace {

QString modeName(PriceTagQuantityMode mode) {
    return mode == PriceTagQuantityMode::manual ? QStringLiteral("manual") : QStringLiteral("leftover");
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString templateText(const PriceTagTemplateEntity& tag) {
    const auto size = [](const std::optional<double>& v) { return v ? QString::number(*v) : QStringLiteral("null"); };
    return QStringLiteral("PriceTagTemplateEntity(id: %1, name: %2, widthMm: %3, heightMm: %4, properties: %5)")
        .arg(tag.id, tag.name, size(tag.widthMm), size(tag.heightMm))
        .arg(tag.properties.size());
}

int totalLabels(const std::vector<PriceTagPrintItem>& items) {
    int total = 0;
    for (const PriceTagPrintItem& item : items) total += item.copies;
    return total;
}

}  // namespace

QString PriceTagPrintState::toString() const {
    QStringList names;
    for (const PriceTagTemplateEntity& tag : templates) names << templateText(tag);
    return QStringLiteral("PriceTagPrintState(templates: [%1], template: %2, quantityMode: PriceTagQuantityMode.%3, "
                          "manualCount: %4, previewIndex: %5, isLoadingTemplates: %6, isLoadingTemplate: %7, "
                          "isPrinting: %8, isTestPrinting: %9, loadFailed: %10, errorMessage: %11, errorTick: %12, "
                          "printedTick: %13)")
        .arg(names.join(QStringLiteral(", ")), selected ? templateText(*selected) : QStringLiteral("null"),
             modeName(quantityMode), manualCount)
        .arg(previewIndex)
        .arg(boolText(isLoadingTemplates), boolText(isLoadingTemplate), boolText(isPrinting), boolText(isTestPrinting),
             boolText(loadFailed), errorMessage.value_or(QStringLiteral("null")))
        .arg(errorTick)
        .arg(printedTick);
}

QString PriceTagPrintQuantityModeChanged::toString() const {
    return QStringLiteral("PriceTagPrintEvent.quantityModeChanged(mode: PriceTagQuantityMode.%1)").arg(modeName(mode));
}

std::vector<PriceTagPrintItem> priceTagPrintItems(const std::vector<PriceTagProductEntity>& products,
                                                  PriceTagQuantityMode mode, const QString& manualCount,
                                                  const QString& shopId) {
    std::vector<PriceTagPrintItem> items;
    if (mode == PriceTagQuantityMode::manual) {
        bool ok = false;
        const int count = manualCount.trimmed().toInt(&ok);
        if (!ok || count < 1) return items;
        for (const PriceTagProductEntity& product : products) items.push_back({product, count});
        return items;
    }
    for (const PriceTagProductEntity& product : products) {
        int copies = 0;
        for (const auto& [id, quantity] : product.stockByShopId)
            if (id == shopId && quantity > 0) copies = int(std::min(std::ceil(quantity), 1e6));
        if (copies >= 1) items.push_back({product, copies});
    }
    return items;
}

PriceTagPrintBloc::PriceTagPrintBloc(PriceTagRepository& repository, PriceTagChoices* choices, PriceTagPrinter& printer,
                                     TemplateImageFetcher* images, std::vector<PriceTagProductEntity> products,
                                     QString shopId, QString currency)
    : Bloc(PriceTagPrintState{}),
      _repository(repository),
      _choices(choices),
      _printer(printer),
      _fetcher(images),
      _products(std::move(products)),
      _shopId(std::move(shopId)),
      _currency(currency.isEmpty() ? QStringLiteral("UZS") : std::move(currency)) {
    using Emit = Emitter<PriceTagPrintState>;
    on<PriceTagPrintStarted>([this](PriceTagPrintStarted, Emit emit) { return onStarted(emit); });
    on<PriceTagPrintTemplateSelected>(
        [this](PriceTagPrintTemplateSelected e, Emit emit) { return selectTemplate(std::move(e.id), emit); });
    on<PriceTagPrintQuantityModeChanged>(
        [this](PriceTagPrintQuantityModeChanged e, Emit emit) { return onQuantityModeChanged(e.mode, emit); });
    on<PriceTagPrintManualCountChanged>([](PriceTagPrintManualCountChanged e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.manualCount = e.value;
        emit(next);
        co_return;
    });
    on<PriceTagPrintPreviewIndexChanged>([this](PriceTagPrintPreviewIndexChanged e, Emit emit) -> QCoro::Task<> {
        if (e.index < 0 || e.index >= int(_products.size())) co_return;
        auto next = emit.state();
        next.previewIndex = e.index;
        emit(next);
    });
    on<PriceTagPrintTestPrintRequested>([this](PriceTagPrintTestPrintRequested, Emit emit) -> QCoro::Task<> {
        const int index = emit.state().previewIndex;
        if (index < 0 || index >= int(_products.size())) co_return;
        auto printing = print(true, {PriceTagPrintItem{_products[std::size_t(index)], 1}}, emit);
        co_await std::move(printing);
    });
    on<PriceTagPrintPrintAllRequested>([this](PriceTagPrintPrintAllRequested, Emit emit) { return onPrintAll(emit); });
}

void PriceTagPrintBloc::report(const Emitter<PriceTagPrintState>& emit, const QString& message) {
    auto next = emit.state();
    next.errorMessage = message;
    ++next.errorTick;
    emit(next);
}

QCoro::Task<> PriceTagPrintBloc::onStarted(Emitter<PriceTagPrintState> emit) {
    auto next = emit.state();
    next.isLoadingTemplates = true;
    next.loadFailed = false;
    emit(next);
    std::optional<QString> savedId;
    if (_choices) {
        try {
            auto readingMode = _choices->quantityMode();
            const PriceTagQuantityMode mode = co_await emit.guard(std::move(readingMode));
            auto readingId = _choices->templateId();
            auto id = co_await emit.guard(std::move(readingId));
            savedId = std::move(id);
            next = emit.state();
            next.quantityMode = mode;
            emit(next);
        } catch (const HandlerEnded&) {
            throw;
        } catch (...) {
            // Without the settings the mode stays "by stock" and the first template is taken.
            Log::e(QStringLiteral("[PriceTag] settings read failed"), std::current_exception());
            savedId.reset();
        }
    }
    std::vector<PriceTagTemplateEntity> templates;
    try {
        auto reading = _repository.getTemplates();
        auto read = co_await emit.guard(std::move(reading));
        templates = std::move(read);
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("[PriceTag] template list failed"), std::current_exception());
        next = emit.state();
        next.isLoadingTemplates = false;
        next.loadFailed = true;
        emit(next);
        report(emit, l10n("PRICE_TAG_TEMPLATE_LOAD_FAILED"));
        co_return;
    }
    next = emit.state();
    next.templates = templates;
    next.isLoadingTemplates = false;
    emit(next);
    if (templates.empty()) co_return;
    QString picked = templates.front().id;
    if (savedId)
        for (const PriceTagTemplateEntity& tag : templates)
            if (tag.id == *savedId) picked = tag.id;
    auto selecting = selectTemplate(picked, emit);
    co_await std::move(selecting);
}

QCoro::Task<> PriceTagPrintBloc::selectTemplate(QString id, Emitter<PriceTagPrintState> emit) {
    const int selection = ++_selection;
    auto next = emit.state();
    next.isLoadingTemplate = true;
    emit(next);
    std::optional<PriceTagTemplateEntity> loaded;
    bool failed = false;
    try {
        auto reading = _repository.getTemplate(id);
        auto read = co_await emit.guard(std::move(reading));
        loaded = std::move(read);
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("[PriceTag] template layout failed id=") + id, std::current_exception());
        failed = true;
    }
    // Only the newest selection counts: an older answer arriving late is dropped, its failure too.
    if (selection != _selection) co_return;
    if (failed || !loaded) {
        next = emit.state();
        next.isLoadingTemplate = false;
        emit(next);
        report(emit, l10n("PRICE_TAG_TEMPLATE_LOAD_FAILED"));
        co_return;
    }
    next = emit.state();
    next.selected = std::move(*loaded);
    next.isLoadingTemplate = false;
    emit(next);
    auto saving = saveSettings(id, std::nullopt, emit);
    co_await std::move(saving);
}

QCoro::Task<> PriceTagPrintBloc::onQuantityModeChanged(PriceTagQuantityMode mode, Emitter<PriceTagPrintState> emit) {
    auto next = emit.state();
    next.quantityMode = mode;
    emit(next);
    auto saving = saveSettings(std::nullopt, mode, emit);
    co_await std::move(saving);
}

QCoro::Task<> PriceTagPrintBloc::saveSettings(std::optional<QString> templateId,
                                              std::optional<PriceTagQuantityMode> mode,
                                              Emitter<PriceTagPrintState> emit) {
    if (!_choices) co_return;
    try {
        auto saving = _choices->remember(std::move(templateId), mode);
        co_await emit.guard(std::move(saving));
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        // Not shown: the choice still holds for this opening of the dialog.
        Log::e(QStringLiteral("[PriceTag] settings save failed"), std::current_exception());
    }
}

QCoro::Task<> PriceTagPrintBloc::onPrintAll(Emitter<PriceTagPrintState> emit) {
    const PriceTagPrintState& s = emit.state();
    std::vector<PriceTagPrintItem> items = priceTagPrintItems(_products, s.quantityMode, s.manualCount, _shopId);
    const int total = totalLabels(items);
    // These checks come before the running-print guard, so their messages show even then.
    if (total == 0) {
        report(emit, l10n(s.quantityMode == PriceTagQuantityMode::manual ? "PRICE_TAG_NO_QUANTITY" : "PRICE_TAG_NO_REMAINS"));
        co_return;
    }
    if (total > maxLabels) {
        report(emit, Localization::text(QStringLiteral("PRICE_TAG_TOO_MANY"),
                                        {{QStringLiteral("count"), QString::number(maxLabels)}}));
        co_return;
    }
    auto printing = print(false, std::move(items), emit);
    co_await std::move(printing);
}

QCoro::Task<> PriceTagPrintBloc::loadImages(PriceTagTemplateEntity tag, Emitter<PriceTagPrintState> emit) {
    for (const PriceTagPropertyEntity& property : tag.properties) {
        if (property.type != PriceTagPropertyType::image || !property.imageUrl || property.imageUrl->isEmpty()) continue;
        const QString url = *property.imageUrl;
        if (_images.contains(url)) continue;
        if (!_fetcher) throw PriceTagImageUnavailableException(url);
        auto fetching = _fetcher->fetch(url);
        const QByteArray bytes = co_await emit.guard(std::move(fetching));
        QImage image = QImage::fromData(bytes);
        if (image.isNull()) {
            Log::e(QStringLiteral("[PriceTag] template image load failed url=") + url);
            throw PriceTagImageUnavailableException(url);
        }
        _images.insert(url, std::move(image));
    }
}

QCoro::Task<> PriceTagPrintBloc::print(bool test, std::vector<PriceTagPrintItem> items,
                                       Emitter<PriceTagPrintState> emit) {
    if (emit.state().isPrinting) co_return;
    const std::optional<PriceTagTemplateEntity> tag = emit.state().selected;
    if (!tag || !tag->isUsable()) {
        report(emit, l10n("PRICE_TAG_TEMPLATE_LOAD_FAILED"));
        co_return;
    }
    auto next = emit.state();
    next.isPrinting = true;
    next.isTestPrinting = test;
    emit(next);
    const int labels = totalLabels(items);
    Log::i(QStringLiteral("[PriceTag] print start mode=%1 products=%2 labels=%3 test=%4")
               .arg(modeName(emit.state().quantityMode))
               .arg(items.size())
               .arg(labels)
               .arg(boolText(test)));
    const char* problem = nullptr;
    try {
        auto checking = _printer.hasPrinters();
        const bool hasPrinters = co_await emit.guard(std::move(checking));
        if (!hasPrinters) {
            problem = "PRICE_TAG_NO_PRINTER";
        } else {
            auto loading = loadImages(*tag, emit);
            co_await std::move(loading);
            const PriceTagPdfJob job{*tag, std::move(items), _shopId, _currency, _images};
            auto printing = _printer.printPdf(priceTagPageSizePt(job.tag), job.render());
            const bool printed = co_await emit.guard(std::move(printing));
            Log::i(QStringLiteral("[PriceTag] print result=%1 labels=%2").arg(boolText(printed)).arg(labels));
            if (!printed) problem = "PRICE_TAG_PRINT_FAILED";
        }
    } catch (const HandlerEnded&) {
        throw;
    } catch (const PriceTagImageUnavailableException&) {
        Log::e(QStringLiteral("[PriceTag] print failed"), std::current_exception());
        problem = "PRICE_TAG_IMAGE_UNAVAILABLE";
    } catch (...) {
        Log::e(QStringLiteral("[PriceTag] print failed"), std::current_exception());
        problem = "PRICE_TAG_PRINT_FAILED";
    }
    next = emit.state();
    next.isPrinting = false;
    if (!problem && !test) ++next.printedTick;
    emit(next);
    if (problem) report(emit, l10n(problem));
}

}  // namespace marvo
