/*
 * Builds the print dialog and connects it to its bloc. Controls send events to the bloc, render
 * copies each state into the widgets, and onEffect handles what happens once: error messages,
 * closing after a full print and fetching preview pictures. Those pictures are kept here in
 * _previewImages, apart from the ones the bloc loads for printing, and _imagesOf holds the id of
 * the template they belong to. The dialog itself creates the bloc and turns the page's two actions
 * into reject and accept.
 */
#include "features/price_tags/presentation/price_tag_print_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/price_tags/data/template_image_fetcher.h"
#include "features/price_tags/presentation/widgets/price_tag_widgets.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/text_fields/custom_text_field.h"

namespace marvo {

namespace {
constexpr int kChoicesWidth = 320;  // the template and quantity column, at the least
// The header's two print buttons share one size.
const CustomButton::Params printButtonSize{.width = 184, .height = 48, .fontSize = 14};

// The picture at `url`, or a null image when it cannot be had (the fetcher has logged why): a
// failed image leaves its element blank.
QCoro::Task<QImage> fetchedImage(TemplateImageFetcher& images, QString url) {
    QImage image;
    try {
        auto fetching = images.fetch(url);
        const QByteArray bytes = co_await std::move(fetching);
        // fromData gives a null image for bytes it cannot decode, so the caller has one test for
        // both a failed fetch and a bad picture.
        image = QImage::fromData(bytes);
    } catch (...) {
        image = QImage();
    }
    co_return image;
}
}  // namespace

PriceTagPrintPage::PriceTagPrintPage(std::shared_ptr<PriceTagPrintBloc> bloc, TemplateImageFetcher* images,
                                     Actions actions, QWidget* parent)
    : Page(std::move(bloc), parent), _images(images), _actions(std::move(actions)) {
    auto* title = new PlainLabel(l10n("PRICE_TAG_PRINT_TITLE"));
    title->setFont(AppStyle::baseFont(20, QFont::Bold));
    // With no minimum width and its size hint ignored, the title takes only the space left over,
    // so a long translation cannot push the print buttons out of the header.
    title->setMinimumWidth(0);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _test = button(l10n("PRICE_TAG_TEST_PRINT"), ButtonKind::secondary,
                   [this] { controller().add(PriceTagPrintTestPrintRequested{}); }, printButtonSize);
    _test->setObjectName(QStringLiteral("PriceTagTestPrint"));
    _all = button(l10n("PRICE_TAG_PRINT_ALL"), ButtonKind::primary,
                  [this] { controller().add(PriceTagPrintPrintAllRequested{}); }, printButtonSize);
    _all->setObjectName(QStringLiteral("PriceTagPrintAll"));
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("PriceTagDivider"));
    line->setFixedHeight(2);

    _templates = new PriceTagTemplateDropdown(
        [this](const QString& id) { controller().add(PriceTagPrintTemplateSelected{id}); });
    _quantity = new PriceTagQuantitySwitch(
        [this](PriceTagQuantityMode mode) { controller().add(PriceTagPrintQuantityModeChanged{mode}); },
        [this](const QString& text) { controller().add(PriceTagPrintManualCountChanged{text}); });
    QWidget* column = layout::Column{_templates, _quantity, layout::Stretch{1}}.spacing(Space::xxxl).widget();
    auto* choices = layout::scroll(column);
    // The column scrolls only up and down: it is as wide as its widest control needs (the quantity
    // switch's two captions in Russian), never cut at its right edge.
    choices->setFixedWidth(std::max(kChoicesWidth, column->minimumSizeHint().width()));
    _preview = new PriceTagPreview;

    layout::Column{
        layout::Row{
            new CircularButton({.onTap = [this] { if (_actions.back) _actions.back(); }}),
            layout::Cell{title, 1},
            _test,
            _all,
        }
            .spacing(Space::m),
        line,
        layout::Row{
            choices,
            layout::Column{_preview, layout::stretch}.spacing(Space::xxxl).grow(1),
        }
            .spacing(Space::xxxl)
            .grow(1),
    }
        .spacing(Space::l)
        .attachTo(this);

    // Sent only after the widgets exist, because render and onEffect use them without a null
    // check.
    controller().add(PriceTagPrintStarted{});
    start();
}

void PriceTagPrintPage::onEffect(const PriceTagPrintEffect& effect) {
    if (const auto* problem = std::get_if<PriceTagProblem>(&effect)) {
        if (problem->message.isEmpty()) return;
        ++_shownProblems;
        _lastProblem = problem->message;
        AppFlashBar::show(this, problem->message, FlashBarType::error);
    } else if (std::holds_alternative<PriceTagsPrinted>(effect)) {
        if (_actions.printed) _actions.printed();
    } else if (const auto* shown = std::get_if<PriceTagTemplateShown>(&effect)) {
        // Selecting the template already shown again keeps its pictures and starts no new fetch.
        // Without a fetcher the preview does without pictures.
        if (!shown->tag.isUsable() || !_images || _imagesOf == shown->tag.id) return;
        // Set before the fetch starts, because fetchPreviewImages compares it with its own
        // template after each wait. The pictures of the previous template are dropped at the same
        // time.
        _imagesOf = shown->tag.id;
        _previewImages.clear();
        _tasks.start(fetchPreviewImages(shown->tag), QStringLiteral("PriceTagPrintPage: preview images"));
    }
}

void PriceTagPrintPage::render(const PriceTagPrintState& state) {
    _templates->setTemplates(state.templates, state.selected ? std::optional(state.selected->id) : std::nullopt,
                             state.loadFailed());
    _quantity->setMode(state.quantityMode);
    // Written only when the texts differ, so a state that merely repeats what the user has just
    // typed leaves the field and its cursor alone.
    if (_quantity->countField()->text() != state.manualCount) _quantity->countField()->setText(state.manualCount);

    // A running print makes this false for both buttons; look then exempts the one that started
    // it.
    const bool ready = state.selected && state.selected->isUsable() && !state.isPrinting && !state.isLoadingTemplate;
    const auto look = [&](CustomButton* button, bool spinning) {
        CustomButton::Params p = button->params();
        // During a test print, for example, the test button spins and is not marked disabled,
        // while the print-all button is disabled without spinning.
        p.isDisabled = !ready && !spinning;
        p.isLoading = spinning;
        button->setParams(p);
    };
    look(_test, state.isPrinting && state.isTestPrinting);
    look(_all, state.isPrinting && !state.isTestPrinting);
    showPreview(state);
}

// Separate from render because the preview also depends on _previewImages, which is not part of
// the bloc's state and changes without a new state.
void PriceTagPrintPage::showPreview(const PriceTagPrintState& state) {
    const auto& products = controller().products();
    PriceTagPreview::Params preview;
    preview.tag = state.selected;
    // With an empty product list index 0 fails this test, so no product is set instead of reading
    // past the end.
    if (state.previewIndex >= 0 && state.previewIndex < int(products.size()))
        preview.product = products[std::size_t(state.previewIndex)];
    preview.shopId = controller().shopId();
    preview.currency = controller().currency();
    preview.images = _previewImages;
    preview.isLoading = state.isLoadingTemplates() || state.isLoadingTemplate;
    preview.previewIndex = state.previewIndex;
    preview.productCount = int(products.size());
    preview.onIndexChanged = [this](int index) { controller().add(PriceTagPrintPreviewIndexChanged{index}); };
    _preview->setParams(std::move(preview));
}

QCoro::Task<> PriceTagPrintPage::fetchPreviewImages(PriceTagTemplateEntity tag) {
    for (const PriceTagPropertyEntity& property : tag.properties) {
        if (property.type != PriceTagPropertyType::image || !property.imageUrl || property.imageUrl->isEmpty()) continue;
        const QString url = *property.imageUrl;
        auto fetching = _tasks.guard(fetchedImage(*_images, url));
        const QImage image = co_await std::move(fetching);
        // Another template was shown during the wait, so _previewImages now belongs to that one.
        // If B replaces A while a picture of A is loading, the run for A stops here and its
        // picture is not added.
        if (_imagesOf != tag.id) co_return;
        if (!image.isNull()) {
            _previewImages.insert(url, image);
            // Redrawn after each picture, so the pictures appear one by one and a slow one does
            // not hold back those before it.
            showPreview(controller().state());
        }
    }
}

// The repository, choices, printer and fetcher are only passed on, not owned, so they must outlive
// the dialog.
PriceTagPrintDialog::PriceTagPrintDialog(PriceTagRepository& repository, PriceTagChoices* choices,
                                         std::vector<PriceTagProductEntity> products, QString shopId, QString currency,
                                         PriceTagPrinter& printer, TemplateImageFetcher* images, QWidget* parent)
    : QDialog(parent) {
    setFixedSize(784, 544);
    setWindowTitle(l10n("PRICE_TAG_PRINT_TITLE"));
    setObjectName(QStringLiteral("PriceTagPrintDialog"));
    auto bloc = std::make_shared<PriceTagPrintBloc>(repository, choices, printer, images, std::move(products),
                                                    std::move(shopId), std::move(currency));
    // The fetcher goes to the bloc for printing and to the page for the preview. Both actions end
    // the dialog through QDialog, which emits finished, the signal showPriceTagPrintDialog listens
    // to.
    _page = new PriceTagPrintPage(std::move(bloc), images, {.back = [this] { reject(); }, .printed = [this] { accept(); }});
    layout::Column{_page}.margins(Space::xxl, Space::xl, Space::xxl, Space::xxl).attachTo(this);
}

QCoro::Task<> showPriceTagPrintDialog(QWidget* context, PriceTagPrintDialog* dialog) {
    // Connected before the dialog is shown, so its end cannot be missed. The parent is looked up
    // only when the dialog finishes, so it is the one the dialog has at that moment. With the
    // dialog as context object the connection ends when it is destroyed.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog](int result) { closeDialogOf(dialog->parentWidget(), result); });
    auto showing = showDialogCustom(context, dialog);
    co_await std::move(showing);
}

}  // namespace marvo
