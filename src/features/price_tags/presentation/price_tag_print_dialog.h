#pragma once

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/price_tags/public/price_tag_entities.h"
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

// The content of the price-tag dialog, a view of PriceTagPrintBloc: its controls send events, it
// draws the states, shows each problem once, fetches the shown template's images for the preview
// and says when a full print went out.
class PriceTagPrintPage : public Page<PriceTagPrintBloc> {
public:
    struct Actions {
        std::function<void()> back;
        std::function<void()> printed;
    };
    PriceTagPrintPage(std::shared_ptr<PriceTagPrintBloc> bloc, TemplateImageFetcher* images, Actions actions,
                      QWidget* parent = nullptr);

    [[nodiscard]] PriceTagTemplateDropdown* templatePicker() const { return _templates; }
    [[nodiscard]] PriceTagQuantitySwitch* quantitySwitch() const { return _quantity; }
    [[nodiscard]] PriceTagPreview* preview() const { return _preview; }
    [[nodiscard]] CustomButton* testButton() const { return _test; }
    [[nodiscard]] CustomButton* printAllButton() const { return _all; }
    [[nodiscard]] int shownProblems() const { return _shownProblems; }
    [[nodiscard]] const QString& lastProblem() const { return _lastProblem; }

protected:
    void render(const PriceTagPrintState& state) override;
    void onEffect(const PriceTagPrintEffect& effect) override;

private:
    void showPreview(const PriceTagPrintState& state);
    QCoro::Task<> fetchPreviewImages(PriceTagTemplateEntity tag);

    TemplateImageFetcher* _images;
    Actions _actions;
    int _shownProblems = 0;
    QString _lastProblem;
    // Images of the shown template for the preview; a failed one stays blank.
    QHash<QString, QImage> _previewImages;
    QString _imagesOf;
    TaskScope _tasks;

    PriceTagTemplateDropdown* _templates;
    PriceTagQuantitySwitch* _quantity;
    PriceTagPreview* _preview;
    CustomButton* _test;
    CustomButton* _all;
};

// Prints price tags for a list of products: a template, how many labels (a typed count per
// product or one per unit of stock), a live preview of each product's label, a test print of one
// label and the full print. It closes itself after a successful full print.
class PriceTagPrintDialog : public QDialog {
public:
    PriceTagPrintDialog(PriceTagRepository& repository, PriceTagChoices* choices,
                        std::vector<PriceTagProductEntity> products, QString shopId, QString currency,
                        PriceTagPrinter& printer, TemplateImageFetcher* images, QWidget* parent = nullptr);

    [[nodiscard]] PriceTagPrintBloc& controller() const { return _page->controller(); }
    [[nodiscard]] PriceTagPrintPage* page() const { return _page; }
    [[nodiscard]] PriceTagTemplateDropdown* templatePicker() const { return _page->templatePicker(); }
    [[nodiscard]] PriceTagQuantitySwitch* quantitySwitch() const { return _page->quantitySwitch(); }
    [[nodiscard]] PriceTagPreview* preview() const { return _page->preview(); }
    [[nodiscard]] CustomButton* testButton() const { return _page->testButton(); }
    [[nodiscard]] CustomButton* printAllButton() const { return _page->printAllButton(); }
    // Problems shown as notifications so far, and the last one's text.
    [[nodiscard]] int shownProblems() const { return _page->shownProblems(); }
    [[nodiscard]] const QString& lastProblem() const { return _page->lastProblem(); }

private:
    PriceTagPrintPage* _page;
};

// Shows `dialog` over `context` in the app's dialog frame until it is printed or left; the frame
// ends with the dialog (else an empty frame would stay on screen and the wait would never end).
QCoro::Task<> showPriceTagPrintDialog(QWidget* context, PriceTagPrintDialog* dialog);

}  // namespace marvo
