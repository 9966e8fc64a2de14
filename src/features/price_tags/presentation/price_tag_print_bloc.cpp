/*
 * Drives price-tag printing: it restores the remembered choices, loads the template list and
 * layouts, works out label counts and hands a rendered PDF to the printer. Events reach coroutine
 * handlers, which copy the current state, change the copy and emit it; one-time results such as an
 * error message go out as effects. Test and full prints both pass through print, which holds
 * isPrinting set while printSteps runs. Handlers can interleave wherever they wait, so they take
 * the state afresh afterwards, and _selection and isPrinting decide which of two overlapping
 * requests counts.
 */
#include "features/price_tags/presentation/price_tag_print_bloc.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/async/attempt.h"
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

QString statusName(PriceTagLoadStatus status) {
    switch (status) {
    case PriceTagLoadStatus::initial: return QStringLiteral("initial");
    case PriceTagLoadStatus::inProgress: return QStringLiteral("inProgress");
    case PriceTagLoadStatus::success: return QStringLiteral("success");
    case PriceTagLoadStatus::failure: return QStringLiteral("failure");
    }
    // The switch has no default, so a compiler can warn when an enumerator is added without a
    // name. This return covers a value outside the four.
    return {};
}

// The notice for a print that failed, logged.
const char* printProblem(const std::exception_ptr& failure) {
    Log::e(QStringLiteral("[PriceTag] print failed"), failure);
    // An exception_ptr cannot be examined directly, so the exception is rethrown and sorted by its
    // type. The keys returned are string literals, which stay valid after this function ends.
    try {
        std::rethrow_exception(failure);
    } catch (const PriceTagImageUnavailableException&) {
        return "PRICE_TAG_IMAGE_UNAVAILABLE";
    } catch (...) {
        return "PRICE_TAG_PRINT_FAILED";
    }
}

// Copies of 3 and 5 give 8. An empty list gives 0, which onPrintAll takes as nothing to print.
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
                          "manualCount: %4, previewIndex: %5, templatesStatus: PriceTagLoadStatus.%6, "
                          "isLoadingTemplate: %7, isPrinting: %8, isTestPrinting: %9)")
        .arg(names.join(QStringLiteral(", ")), selected ? templateText(*selected) : QStringLiteral("null"),
             modeName(quantityMode), manualCount)
        .arg(previewIndex)
        .arg(statusName(templatesStatus), boolText(isLoadingTemplate), boolText(isPrinting), boolText(isTestPrinting));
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
        // Empty text, "2.5" and a number too large for int all leave ok false and so give no
        // items, as do 0 and negative counts. Surrounding spaces are allowed: " 5 " gives 5.
        const int count = manualCount.trimmed().toInt(&ok);
        if (!ok || count < 1) return items;
        for (const PriceTagProductEntity& product : products) items.push_back({product, count});
        return items;
    }
    for (const PriceTagProductEntity& product : products) {
        int copies = 0;
        // A stock of 2.3 gives 3 labels; zero or negative stock gives none. The cap of 1e6 comes
        // before the cast because converting a double beyond the range of int is undefined, and it
        // is still far above maxLabels, so a huge stock is refused by onPrintAll just the same.
        for (const auto& [id, quantity] : product.stockByShopId)
            if (id == shopId && quantity > 0) copies = int(std::min(std::ceil(quantity), 1e6));
        if (copies >= 1) items.push_back({product, copies});
    }
    return items;
}

// The repository and printer are kept as references and the choices and fetcher as plain pointers,
// so whichever are given must outlive the bloc. An empty currency becomes UZS.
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
        // With 3 products the indexes 0 to 2 are taken and others are ignored, so the preview
        // keeps its last valid product.
        if (e.index < 0 || e.index >= int(_products.size())) co_return;
        auto next = emit.state();
        next.previewIndex = e.index;
        emit(next);
    });
    on<PriceTagPrintTestPrintRequested>([this](PriceTagPrintTestPrintRequested, Emit emit) -> QCoro::Task<> {
        const int index = emit.state().previewIndex;
        // The index needs checking even though changes to it are checked: it starts at 0, which is
        // already out of range when the product list is empty.
        if (index < 0 || index >= int(_products.size())) co_return;
        auto printing = print(true, {PriceTagPrintItem{_products[std::size_t(index)], 1}}, emit);
        co_await std::move(printing);
    });
    on<PriceTagPrintPrintAllRequested>([this](PriceTagPrintPrintAllRequested, Emit emit) { return onPrintAll(emit); });
}

// Puts the remembered mode into the state itself but hands the template id back, because the id is
// of use only once the list is loaded. Both reads finish before either result is applied, so a
// failure of one discards both.
QCoro::Task<std::optional<QString>> PriceTagPrintBloc::readChoices(Emit emit) {
    if (!_choices) co_return std::nullopt;
    auto readingMode = attempt(_choices->quantityMode());
    const Attempt<PriceTagQuantityMode> mode = co_await emit.guard(std::move(readingMode));
    auto readingId = attempt(_choices->templateId());
    Attempt<std::optional<QString>> id = co_await emit.guard(std::move(readingId));
    if (mode.failure || id.failure) {
        // Without the settings the mode stays "by stock" and the first template is taken.
        Log::e(QStringLiteral("[PriceTag] settings read failed"), mode.failure ? mode.failure : id.failure);
        co_return std::nullopt;
    }
    auto next = emit.state();
    next.quantityMode = *mode.value;
    emit(next);
    co_return std::move(*id.value);
}

// The order matters: the saved choices are read first, then the list, and only then can the saved
// id be matched against it and a layout be loaded.
QCoro::Task<> PriceTagPrintBloc::onStarted(Emit emit) {
    auto reading = readChoices(emit);
    const std::optional<QString> savedId = co_await std::move(reading);
    auto listing = emit.track(
        &PriceTagPrintState::templatesStatus, _repository.getTemplates(),
        [](PriceTagPrintState& s, std::vector<PriceTagTemplateEntity> templates) { s.templates = std::move(templates); },
        {}, QStringLiteral("[PriceTag] template list"));
    const bool listed = co_await std::move(listing);
    if (!listed) {
        emit.effect(PriceTagProblem{l10n("PRICE_TAG_TEMPLATE_LOAD_FAILED")});
        co_return;
    }
    const auto& templates = emit.state().templates;
    // An empty list is not a failure: nothing gets selected and no message is shown.
    if (templates.empty()) co_return;
    // The first template is the default. A remembered id replaces it only when the list still
    // holds that id, so the id of a template no longer listed falls back to the first.
    QString picked = templates.front().id;
    if (savedId)
        for (const PriceTagTemplateEntity& tag : templates)
            if (tag.id == *savedId) picked = tag.id;
    auto selecting = selectTemplate(picked, emit);
    co_await std::move(selecting);
}

QCoro::Task<> PriceTagPrintBloc::selectTemplate(QString id, Emit emit) {
    // Each call takes the next number and compares it after the wait. If call 1 is still loading
    // when call 2 starts, _selection is 2, so call 1 ends without touching the state and
    // isLoadingTemplate stays true until call 2 is done.
    const int selection = ++_selection;
    auto next = emit.state();
    next.isLoadingTemplate = true;
    emit(next);
    auto reading = attempt(_repository.getTemplate(id));
    Attempt<std::optional<PriceTagTemplateEntity>> loaded = co_await emit.guard(std::move(reading));
    if (loaded.failure) Log::e(QStringLiteral("[PriceTag] template layout failed id=") + id, loaded.failure);
    // Only the newest selection counts: an older answer arriving late is dropped, its failure too.
    if (selection != _selection) co_return;
    // The state is read again because other handlers may have emitted during the wait; emitting
    // the earlier copy would undo their changes.
    next = emit.state();
    next.isLoadingTemplate = false;
    // The failure is tested first, as the value is there to read only after a success. An empty
    // optional means no template was found for the id. In both cases the previous selection stays.
    if (loaded.failure || !*loaded.value) {
        emit(next);
        emit.effect(PriceTagProblem{l10n("PRICE_TAG_TEMPLATE_LOAD_FAILED")});
        co_return;
    }
    next.selected = std::move(**loaded.value);
    emit(next);
    emit.effect(PriceTagTemplateShown{*next.selected});
    // Saved only after the layout has loaded, so a template that could not be shown is not
    // remembered. The nullopt leaves the stored quantity mode alone.
    auto saving = saveSettings(id, std::nullopt, emit);
    co_await std::move(saving);
}

QCoro::Task<> PriceTagPrintBloc::onQuantityModeChanged(PriceTagQuantityMode mode, Emit emit) {
    auto next = emit.state();
    next.quantityMode = mode;
    // Emitted before the save, so the new mode takes effect at once, even when the write is slow
    // or fails.
    emit(next);
    auto saving = saveSettings(std::nullopt, mode, emit);
    co_await std::move(saving);
}

QCoro::Task<> PriceTagPrintBloc::saveSettings(std::optional<QString> templateId, std::optional<PriceTagQuantityMode> mode,
                                              Emit emit) {
    if (!_choices) co_return;
    auto saving = attempt(_choices->remember(std::move(templateId), mode));
    const Attempt<void> saved = co_await emit.guard(std::move(saving));
    // Not shown: the choice still holds for this opening of the dialog.
    if (saved.failure) Log::e(QStringLiteral("[PriceTag] settings save failed"), saved.failure);
}

QCoro::Task<> PriceTagPrintBloc::onPrintAll(Emit emit) {
    const PriceTagPrintState& s = emit.state();
    std::vector<PriceTagPrintItem> items = priceTagPrintItems(_products, s.quantityMode, s.manualCount, _shopId);
    const int total = totalLabels(items);
    // These checks come before the running-print guard, so their messages show even then.
    if (total == 0) {
        // In manual mode a zero total comes from an unusable count, otherwise from no product
        // having stock in this shop; an empty product list gives it in both modes.
        emit.effect(PriceTagProblem{
            l10n(s.quantityMode == PriceTagQuantityMode::manual ? "PRICE_TAG_NO_QUANTITY" : "PRICE_TAG_NO_REMAINS")});
        co_return;
    }
    // The limit is on the sum over all products: a typed 20 for 60 products makes 1200 and is
    // refused, while exactly 1000 still prints.
    if (total > maxLabels) {
        emit.effect(PriceTagProblem{l10nPlural("PRICE_TAG_TOO_MANY", double(maxLabels))});
        co_return;
    }
    auto printing = print(false, std::move(items), emit);
    co_await std::move(printing);
}

// Pictures are kept in _images by address, so an address used twice, or again in a later print, is
// fetched once. The first picture that cannot be had ends the print by throwing, unlike the
// preview, which goes on with the element blank.
QCoro::Task<> PriceTagPrintBloc::loadImages(PriceTagTemplateEntity tag, Emit emit) {
    for (const PriceTagPropertyEntity& property : tag.properties) {
        if (property.type != PriceTagPropertyType::image || !property.imageUrl || property.imageUrl->isEmpty()) continue;
        const QString url = *property.imageUrl;
        if (_images.contains(url)) continue;
        if (!_fetcher) throw PriceTagImageUnavailableException(url);
        auto fetching = _fetcher->fetch(url);
        const QByteArray bytes = co_await emit.guard(std::move(fetching));
        QImage image = QImage::fromData(bytes);
        // Bytes that arrive but do not decode as an image count as unavailable too.
        if (image.isNull()) {
            Log::e(QStringLiteral("[PriceTag] template image load failed url=") + url);
            throw PriceTagImageUnavailableException(url);
        }
        _images.insert(url, std::move(image));
    }
}

// The print itself, step by step: whether there is a printer, the template's images, the job.
// Answers the problem to show, or none when the printer took the job; a step that fails throws.
QCoro::Task<const char*> PriceTagPrintBloc::printSteps(PriceTagTemplateEntity tag, std::vector<PriceTagPrintItem> items,
                                                Emit emit) {
    // Counted now because items is moved into the job below, and the log line still needs the
    // number.
    const int labels = totalLabels(items);
    auto checking = _printer.hasPrinters();
    const bool hasPrinters = co_await emit.guard(std::move(checking));
    if (!hasPrinters) co_return "PRICE_TAG_NO_PRINTER";
    auto loading = loadImages(tag, emit);
    co_await std::move(loading);
    // Built only after loadImages has returned, so _images holds a picture for each image address
    // of the template.
    const PriceTagPdfJob job{tag, std::move(items), _shopId, _currency, _images};
    // Both calls take the template from the job, so paper size and page size agree. An exception
    // from either, such as for a template without a usable size, reaches print as a failure.
    auto printing = _printer.printPdf(priceTagPageSizePt(job.tag), job.render());
    const bool printed = co_await emit.guard(std::move(printing));
    Log::i(QStringLiteral("[PriceTag] print result=%1 labels=%2").arg(boolText(printed)).arg(labels));
    co_return printed ? nullptr : "PRICE_TAG_PRINT_FAILED";
}

QCoro::Task<> PriceTagPrintBloc::print(bool test, std::vector<PriceTagPrintItem> items, Emit emit) {
    // There is no wait between this check and the emit that sets isPrinting, so two requests
    // cannot both get through.
    if (emit.state().isPrinting) co_return;
    // A copy, so selecting another template while the print runs does not change what is printed.
    const std::optional<PriceTagTemplateEntity> tag = emit.state().selected;
    if (!tag || !tag->isUsable()) {
        emit.effect(PriceTagProblem{l10n("PRICE_TAG_TEMPLATE_LOAD_FAILED")});
        co_return;
    }
    auto next = emit.state();
    next.isPrinting = true;
    next.isTestPrinting = test;
    emit(next);
    Log::i(QStringLiteral("[PriceTag] print start mode=%1 products=%2 labels=%3 test=%4")
               .arg(modeName(emit.state().quantityMode))
               .arg(items.size())
               .arg(totalLabels(items))
               .arg(boolText(test)));
    // attempt turns an exception from a step into a value, so a failed print still reaches the
    // lines that clear isPrinting. If it escaped here, later prints would be turned away by the
    // check at the top.
    auto running = attempt(printSteps(*tag, std::move(items), emit));
    const Attempt<const char*> outcome = co_await emit.guard(std::move(running));
    const char* problem = outcome.failure ? printProblem(outcome.failure) : *outcome.value;
    next = emit.state();
    next.isPrinting = false;
    emit(next);
    // A null problem means the printer took the job. A test print that succeeds sends no effect,
    // so the dialog stays open for the full print.
    if (problem) emit.effect(PriceTagProblem{l10n(problem)});
    else if (!test) emit.effect(PriceTagsPrinted{});
}

}  // namespace marvo
