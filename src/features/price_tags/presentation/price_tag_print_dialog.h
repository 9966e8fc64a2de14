#pragma once

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "core/async/stream.h"
#include "features/price_tags/domain/entities/price_tag_entities.h"
#include "features/price_tags/presentation/price_tag_print_bloc.h"

namespace marvo {

class CustomButton;
class PriceTagChoices;
class PriceTagPreview;
class PriceTagPrinter;
class PriceTagQuantitySwitch;
class PriceTagRepository;
class PriceTagTemplateDropdown;
class TemplateImageFetcher;

// Prints price tags for a list of products: a template, how many labels (a typed count per
// product or one per unit of stock), a live preview of each product's label, a test print of one
// label and the full print. A view of PriceTagPrintBloc: its controls send events, it draws the
// states, shows each new problem once and closes itself after a successful full print.
class PriceTagPrintDialog : public QDialog {
public:
    PriceTagPrintDialog(PriceTagRepository& repository, PriceTagChoices* choices,
                        std::vector<PriceTagProductEntity> products, QString shopId, QString currency,
                        PriceTagPrinter& printer, TemplateImageFetcher* images, QWidget* parent = nullptr);
    ~PriceTagPrintDialog() override;

    [[nodiscard]] PriceTagPrintBloc& controller() const { return *_bloc; }
    [[nodiscard]] PriceTagTemplateDropdown* templatePicker() const { return _templates; }
    [[nodiscard]] PriceTagQuantitySwitch* quantitySwitch() const { return _quantity; }
    [[nodiscard]] PriceTagPreview* preview() const { return _preview; }
    [[nodiscard]] CustomButton* testButton() const { return _test; }
    [[nodiscard]] CustomButton* printAllButton() const { return _all; }
    // Problems shown as notifications so far.
    [[nodiscard]] int shownProblems() const { return _shownProblems; }

private:
    void render(const PriceTagPrintState& state);
    void react(const PriceTagPrintState& state);
    QCoro::Task<> fetchPreviewImages(PriceTagTemplateEntity tag);

    std::shared_ptr<PriceTagPrintBloc> _bloc;
    TemplateImageFetcher* _images;
    Subscription _subscription;
    int _lastErrorTick = 0;
    int _lastPrintedTick = 0;
    int _shownProblems = 0;
    bool _closing = false;
    // Images of the shown template for the preview; a failed one stays blank.
    QHash<QString, QImage> _previewImages;
    QString _imagesOf;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    PriceTagTemplateDropdown* _templates;
    PriceTagQuantitySwitch* _quantity;
    PriceTagPreview* _preview;
    CustomButton* _test;
    CustomButton* _all;
};

}  // namespace marvo
