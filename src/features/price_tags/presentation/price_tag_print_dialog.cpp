#include "features/price_tags/presentation/price_tag_print_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/price_tags/data/template_image_fetcher.h"
#include "features/price_tags/presentation/widgets/price_tag_widgets.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"

namespace marvo {

PriceTagPrintDialog::PriceTagPrintDialog(PriceTagRepository& repository, PriceTagChoices* choices,
                                         std::vector<PriceTagProductEntity> products, QString shopId, QString currency,
                                         PriceTagPrinter& printer, TemplateImageFetcher* images, QWidget* parent)
    : QDialog(parent),
      _bloc(std::make_shared<PriceTagPrintBloc>(repository, choices, printer, images, std::move(products),
                                                std::move(shopId), std::move(currency))),
      _images(images) {
    setFixedSize(784, 544);
    setWindowTitle(l10n("PRICE_TAG_PRINT_TITLE"));
    setObjectName(QStringLiteral("PriceTagPrintDialog"));
    setStyleSheet(QStringLiteral("#PriceTagPrintDialog { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new CircularButton({.onTap = [this] { reject(); }}));
    auto* title = new QLabel(l10n("PRICE_TAG_PRINT_TITLE"));
    title->setFont(AppStyle::baseFont(20, QFont::Bold));
    title->setMinimumWidth(0);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(title, 1);
    _test = new CustomButton({.text = l10n("PRICE_TAG_TEST_PRINT"),
                              .onPressed = [this] { _bloc->add(PriceTagPrintTestPrintRequested{}); },
                              .color = AppColors::color(AppColors::panelGrey),
                              .textColor = AppColors::color(AppColors::black),
                              .width = 184,
                              .height = 48,
                              .fontSize = 14,
                              .loaderColor = AppColors::color(AppColors::primary)});
    _test->setObjectName(QStringLiteral("PriceTagTestPrint"));
    _all = new CustomButton({.text = l10n("PRICE_TAG_PRINT_ALL"),
                             .onPressed = [this] { _bloc->add(PriceTagPrintPrintAllRequested{}); },
                             .color = AppColors::color(AppColors::primary),
                             .textColor = Qt::white,
                             .width = 184,
                             .height = 48,
                             .fontSize = 14});
    _all->setObjectName(QStringLiteral("PriceTagPrintAll"));
    header->addWidget(_test);
    header->addWidget(_all);
    layout->addLayout(header);
    auto* line = new QFrame;
    line->setFixedHeight(2);
    line->setStyleSheet(QStringLiteral("background: #F5F5F5;"));
    layout->addWidget(line);

    auto* body = new QHBoxLayout;
    body->setSpacing(32);
    auto* left = new QWidget;
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(32);
    _templates = new PriceTagTemplateDropdown(
        [this](const QString& id) { _bloc->add(PriceTagPrintTemplateSelected{id}); });
    _quantity = new PriceTagQuantitySwitch(
        [this](PriceTagQuantityMode mode) { _bloc->add(PriceTagPrintQuantityModeChanged{mode}); },
        [this](const QString& text) { _bloc->add(PriceTagPrintManualCountChanged{text}); });
    leftColumn->addWidget(_templates);
    leftColumn->addWidget(_quantity);
    leftColumn->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(left);
    scroll->setFixedWidth(320);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    body->addWidget(scroll);
    _preview = new PriceTagPreview;
    auto* right = new QVBoxLayout;
    right->addWidget(_preview);
    right->addStretch(1);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);

    render(_bloc->state());
    _subscription = _bloc->stream().listen([this](const PriceTagPrintState& state) {
        render(state);
        react(state);
    });
    _bloc->add(PriceTagPrintStarted{});
}

PriceTagPrintDialog::~PriceTagPrintDialog() {
    *_alive = false;
    _subscription.cancel();
    // Work still in flight ends without touching the screen.
    _bloc->close();
}

void PriceTagPrintDialog::react(const PriceTagPrintState& state) {
    if (state.errorTick != _lastErrorTick) {
        _lastErrorTick = state.errorTick;
        if (state.errorMessage && !state.errorMessage->isEmpty()) {
            ++_shownProblems;
            AppFlashBar::show(this, *state.errorMessage, FlashBarType::error);
        }
    }
    if (state.printedTick != _lastPrintedTick) {
        _lastPrintedTick = state.printedTick;
        if (state.printedTick > 0 && !_closing) {
            _closing = true;
            accept();
        }
    }
}

void PriceTagPrintDialog::render(const PriceTagPrintState& state) {
    _templates->setTemplates(state.templates, state.selected ? std::optional(state.selected->id) : std::nullopt,
                             state.loadFailed);
    _quantity->setMode(state.quantityMode);
    if (_quantity->countField()->text() != state.manualCount) _quantity->countField()->setText(state.manualCount);

    const bool ready = state.selected && state.selected->isUsable() && !state.isPrinting && !state.isLoadingTemplate;
    const auto look = [&](CustomButton* button, bool spinning) {
        CustomButton::Params p = button->params();
        p.isDisabled = !ready && !spinning;
        p.isLoading = spinning;
        button->setParams(p);
    };
    look(_test, state.isPrinting && state.isTestPrinting);
    look(_all, state.isPrinting && !state.isTestPrinting);

    const auto& products = _bloc->products();
    const bool inList = state.previewIndex >= 0 && state.previewIndex < int(products.size());
    if (state.selected && state.selected->isUsable() && _images && _imagesOf != state.selected->id) {
        _imagesOf = state.selected->id;
        _previewImages.clear();
        startDetached(fetchPreviewImages(*state.selected), QStringLiteral("PriceTagPrintDialog: preview images"));
    }
    PriceTagPreview::Params preview;
    preview.tag = state.selected;
    if (inList) preview.product = products[std::size_t(state.previewIndex)];
    preview.shopId = _bloc->shopId();
    preview.currency = _bloc->currency();
    preview.images = _previewImages;
    preview.isLoading = state.isLoadingTemplates || state.isLoadingTemplate;
    preview.previewIndex = state.previewIndex;
    preview.productCount = int(products.size());
    preview.onIndexChanged = [this](int index) { _bloc->add(PriceTagPrintPreviewIndexChanged{index}); };
    _preview->setParams(std::move(preview));
}

QCoro::Task<> PriceTagPrintDialog::fetchPreviewImages(PriceTagTemplateEntity tag) {
    const std::shared_ptr<bool> alive = _alive;
    for (const PriceTagPropertyEntity& property : tag.properties) {
        if (property.type != PriceTagPropertyType::image || !property.imageUrl || property.imageUrl->isEmpty()) continue;
        const QString url = *property.imageUrl;
        QImage image;
        try {
            auto fetching = _images->fetch(url);
            const QByteArray bytes = co_await std::move(fetching);
            image = QImage::fromData(bytes);
        } catch (...) {
            // A failed image leaves its element blank; the fetcher has logged it.
        }
        if (!*alive) co_return;
        if (_imagesOf != tag.id) co_return;
        if (!image.isNull()) {
            _previewImages.insert(url, image);
            render(_bloc->state());
        }
    }
}

}  // namespace marvo
