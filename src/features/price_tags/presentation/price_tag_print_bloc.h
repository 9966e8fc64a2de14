#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/price_tags/public/price_tag_entities.h"

namespace marvo {

class PriceTagChoices;
class PriceTagPrinter;
class PriceTagRepository;
class TemplateImageFetcher;

// How far the template list is: loading from the start, failure when it could not be read.
enum class PriceTagLoadStatus { initial, inProgress, success, failure };

struct PriceTagPrintState {
    std::vector<PriceTagTemplateEntity> templates;
    // The chosen template with its layout.
    std::optional<PriceTagTemplateEntity> selected;
    PriceTagQuantityMode quantityMode = PriceTagQuantityMode::leftover;
    // As typed; read only when a print is asked for.
    QString manualCount;
    int previewIndex = 0;
    PriceTagLoadStatus templatesStatus = PriceTagLoadStatus::initial;
    bool isLoadingTemplate = false;
    bool isPrinting = false;
    // Whether the running (or last) print is a test print.
    bool isTestPrinting = false;

    [[nodiscard]] bool isLoadingTemplates() const {
        return templatesStatus == PriceTagLoadStatus::initial || templatesStatus == PriceTagLoadStatus::inProgress;
    }
    [[nodiscard]] bool loadFailed() const { return templatesStatus == PriceTagLoadStatus::failure; }
    bool operator==(const PriceTagPrintState&) const = default;
    [[nodiscard]] QString toString() const;
};

// What the dialog does once: show a problem (the same problem twice is shown twice), close after
// a full print the printer took, fetch the images of a template it now shows.
struct PriceTagProblem {
    QString message;
    bool operator==(const PriceTagProblem&) const = default;
};
struct PriceTagsPrinted {
    bool operator==(const PriceTagsPrinted&) const = default;
};
struct PriceTagTemplateShown {
    PriceTagTemplateEntity tag;
    bool operator==(const PriceTagTemplateShown&) const = default;
};
using PriceTagPrintEffect = std::variant<PriceTagProblem, PriceTagsPrinted, PriceTagTemplateShown>;

struct PriceTagPrintStarted {
    bool operator==(const PriceTagPrintStarted&) const = default;
    [[nodiscard]] QString toString() const { return QStringLiteral("PriceTagPrintEvent.started()"); }
};
struct PriceTagPrintTemplateSelected {
    QString id;
    bool operator==(const PriceTagPrintTemplateSelected&) const = default;
    [[nodiscard]] QString toString() const { return QStringLiteral("PriceTagPrintEvent.templateSelected(id: %1)").arg(id); }
};
struct PriceTagPrintQuantityModeChanged {
    PriceTagQuantityMode mode = PriceTagQuantityMode::leftover;
    bool operator==(const PriceTagPrintQuantityModeChanged&) const = default;
    [[nodiscard]] QString toString() const;
};
struct PriceTagPrintManualCountChanged {
    QString value;
    bool operator==(const PriceTagPrintManualCountChanged&) const = default;
    [[nodiscard]] QString toString() const {
        return QStringLiteral("PriceTagPrintEvent.manualCountChanged(value: %1)").arg(value);
    }
};
struct PriceTagPrintPreviewIndexChanged {
    int index = 0;
    bool operator==(const PriceTagPrintPreviewIndexChanged&) const = default;
    [[nodiscard]] QString toString() const {
        return QStringLiteral("PriceTagPrintEvent.previewIndexChanged(index: %1)").arg(index);
    }
};
struct PriceTagPrintTestPrintRequested {
    bool operator==(const PriceTagPrintTestPrintRequested&) const = default;
    [[nodiscard]] QString toString() const { return QStringLiteral("PriceTagPrintEvent.testPrintRequested()"); }
};
struct PriceTagPrintPrintAllRequested {
    bool operator==(const PriceTagPrintPrintAllRequested&) const = default;
    [[nodiscard]] QString toString() const { return QStringLiteral("PriceTagPrintEvent.printAllRequested()"); }
};

// The labels of a full print: a typed count for every product, or each product's stock in the
// shop rounded up. Items without a label are left out.
[[nodiscard]] std::vector<PriceTagPrintItem> priceTagPrintItems(const std::vector<PriceTagProductEntity>& products,
                                                                PriceTagQuantityMode mode, const QString& manualCount,
                                                                const QString& shopId);

// Behind the price-tag dialog, for one opening of it with a fixed list of products and the shop
// whose prices and stock apply: loads the templates and selects the one chosen last time, keeps
// the template and quantity mode for next time, tracks the previewed product, works out how many
// labels each product gets, and runs test prints (one label of the previewed product) and full
// prints. Handlers overlap: only the newest template selection takes effect, and a print asked
// for while one runs does nothing.
class PriceTagPrintBloc final : public Bloc<PriceTagPrintState, PriceTagPrintEffect> {
public:
    static constexpr int maxLabels = 1000;

    // `choices` may be null (nothing remembered); `images` may be null (templates without images).
    PriceTagPrintBloc(PriceTagRepository& repository, PriceTagChoices* choices, PriceTagPrinter& printer,
                      TemplateImageFetcher* images, std::vector<PriceTagProductEntity> products, QString shopId,
                      QString currency);

    [[nodiscard]] const std::vector<PriceTagProductEntity>& products() const { return _products; }
    [[nodiscard]] const QString& shopId() const { return _shopId; }
    [[nodiscard]] const QString& currency() const { return _currency; }
    // Template images fetched so far (address to image), for the preview.
    [[nodiscard]] const QHash<QString, QImage>& images() const { return _images; }

private:
    using Emit = Emitter<PriceTagPrintState, PriceTagPrintEffect>;
    QCoro::Task<> onStarted(Emit emit);
    QCoro::Task<std::optional<QString>> readChoices(Emit emit);
    QCoro::Task<> selectTemplate(QString id, Emit emit);
    QCoro::Task<> onQuantityModeChanged(PriceTagQuantityMode mode, Emit emit);
    QCoro::Task<> onPrintAll(Emit emit);
    QCoro::Task<> print(bool test, std::vector<PriceTagPrintItem> items, Emit emit);
    QCoro::Task<const char*> printSteps(PriceTagTemplateEntity tag, std::vector<PriceTagPrintItem> items, Emit emit);
    QCoro::Task<> loadImages(PriceTagTemplateEntity tag, Emit emit);
    QCoro::Task<> saveSettings(std::optional<QString> templateId, std::optional<PriceTagQuantityMode> mode, Emit emit);

    PriceTagRepository& _repository;
    PriceTagChoices* _choices;
    PriceTagPrinter& _printer;
    TemplateImageFetcher* _fetcher;
    std::vector<PriceTagProductEntity> _products;
    QString _shopId;
    QString _currency;
    QHash<QString, QImage> _images;
    int _selection = 0;
};

}  // namespace marvo
