/*
 * Leads the cashier from an unknown barcode to a product for the cart. showUnknownBarcodeFlow()
 * shows the dialog, reads the choice that it left in a shared optional, and opens the linking or
 * creating sheet; a sheet that brings no usable product leads back to the dialog. The product then
 * goes to onProduct, by way of the marking codes sheet when it needs codes. Inside the dialog,
 * lookUp() asks the registry in the background and showName() puts the answer in the name row and
 * releases the create button.
 */
#include "features/till/presentation/unknown_barcode_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

#include "core/async/attempt.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/till/presentation/marking_code_dialog.h"
#include "shared/presentation/dialogs/till_dialog_controls.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {

namespace {

constexpr int closeSize = 48;

CustomButton* actionButton(const QString& text, QRgb fill, QRgb textColour, std::function<void()> onPressed) {
    CustomButton::Params p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    p.color = AppColors::color(fill);
    p.textColor = AppColors::color(textColour);
    p.width = 240;
    return new CustomButton(p);
}

// Selectable, so the cashier can copy the barcode or the name. Both rows name this label "value";
// the name of the row around it tells them apart.
QLabel* valueText(const QString& value) {
    auto* text = styledText(value, TextStyle::body, Tone::strong);
    text->setObjectName(QStringLiteral("value"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return text;
}

// A label over a value (and the loader that stands for it while it is asked for), with a small
// mark on the right.
QWidget* infoRow(const QString& label, QLabel* text, const QString& mark, const char* name, QWidget* loader = nullptr) {
    auto* row = new QWidget;
    row->setObjectName(QString::fromLatin1(name));
    setSurface(row, Surface::panel);
    auto* caption = styledText(label, TextStyle::caption, Tone::normal);
    auto* icon = styledText(mark, TextStyle::sectionTitle, Tone::hint);
    layout::Row{layout::Cell{layout::Column{caption, text, loader}.spacing(Space::xxs).widget(), 1}, icon}
        .margins(Space::l, Space::m)
        .spacing(Space::m)
        .attachTo(row);
    return row;
}

}  // namespace

// `result` is shared with the flow that awaits the dialog and stays empty unless a choice button
// is pressed.
UnknownBarcodeDialog::UnknownBarcodeDialog(Params params, std::shared_ptr<std::optional<UnknownBarcodeAction>> result,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("UnknownBarcodeDialog"));
    setFixedWidth(640);
    CustomButton::Params cp;
    cp.text = QStringLiteral("✕");
    cp.onPressed = [this] { closeSaleDialog(this, 0); };
    cp.color = AppColors::color(AppColors::panelGrey);
    cp.textColor = AppColors::color(AppColors::textGrey);
    cp.width = closeSize;
    cp.height = closeSize;
    _close = new CustomButton(cp);
    _close->setObjectName(QStringLiteral("unknownBarcodeClose"));

    auto* question = styledText(QStringLiteral("?"), TextStyle::pageTitle, Tone::primary);
    question->setAlignment(Qt::AlignCenter);
    auto* title = styledText(l10n(msgKey("BARCODE_NOT_FOUND_TITLE")), TextStyle::sectionTitle, Tone::strong);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    auto* description = styledText(l10n(msgKey("BARCODE_NOT_FOUND_DESCRIPTION")), TextStyle::body, Tone::normal);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    auto* barcodeRow = infoRow(l10n(msgKey("BARCODE")), valueText(params.barcode), QStringLiteral("▥"), "barcodeRow");
    _name = valueText(QStringLiteral("—"));
    // Has to be set before the buttons are built, because the create button starts disabled when
    // it is true.
    _lookingUp = bool(params.registryName);
    if (_lookingUp) {
        _loader = new AppLoadingIndicator(20, AppColors::color(AppColors::primary));
        _loader->setObjectName(QStringLiteral("productNameLoader"));
        _name->hide();
    }
    auto* nameRow = infoRow(l10n(msgKey("PRODUCT_NAME")), _name, QStringLiteral("□"), "productNameRow", _loader);

    // The choice is written before the dialog closes, since closing lets the waiting flow go on
    // and read it. The flow looks only at this value, not at the 0 or 1 passed on closing.
    auto choose = [this, result](UnknownBarcodeAction action) {
        *result = action;
        closeSaleDialog(this, 1);
    };
    QBoxLayout* row = nullptr;
    // The stretch here and the one added after the buttons keep them centred, whether one or both
    // are offered.
    auto* buttons = layout::Row{layout::stretch}.spacing(Space::l).into(row).widget();
    if (params.canLink) {
        _link = actionButton(l10n(msgKey("LINK_BARCODE")), AppColors::panelLightGrey, AppColors::primary,
                             [choose] { choose(UnknownBarcodeAction::link); });
        _link->setObjectName(QStringLiteral("linkBarcode"));
        row->addWidget(_link);
    }
    if (params.canCreate) {
        _create = actionButton(l10n(msgKey("CREATE_PRODUCT")), AppColors::primary, AppColors::white,
                               [choose] { choose(UnknownBarcodeAction::create); });
        _create->setObjectName(QStringLiteral("createProduct"));
        // Only creating waits for the registry; linking can be chosen at once. showName() enables
        // the button again.
        if (_lookingUp) {
            auto waiting = _create->params();
            waiting.isDisabled = true;
            _create->setParams(waiting);
        }
        row->addWidget(_create);
    }
    row->addStretch(1);
    if (!_link && !_create) buttons->hide();  // shown before it is in the column, it would be a window of its own

    layout::Column{layout::Row{layout::stretch, _close}, question, title, description, layout::Gap{Space::m}, barcodeRow,
                   nameRow, layout::Gap{Space::m}, buttons}
        .margins(Space::xxl)
        .spacing(Space::m)
        .attachTo(this);
    // Started last because the answer may come without a pause, and showName() works on the name
    // label, the loader and the create button. The lookup is moved out only here, after the test
    // for its presence above.
    if (_lookingUp) _tasks.start(lookUp(std::move(params.registryName), params.barcode), QStringLiteral("UnknownBarcodeDialog: registry"));
}

void UnknownBarcodeDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Enter takes the main choice, the one the dialog leads with; the close button only when there
    // is no choice to take.
    if (QWidget* main = _create ? static_cast<QWidget*>(_create) : _link) main->setFocus(Qt::OtherFocusReason);
    // The new card waits for the registry's answer: disabled meanwhile, it cannot hold the keys, so
    // it takes them when the answer is in, unless the cashier has moved them on since.
    _mainChoiceWaits = _create && !_create->isEnabled();
}

// Reads the label, so it gives the dash both while the registry is being asked and when it has no
// name.
QString UnknownBarcodeDialog::productName() const { return _name->text(); }

// The parameters are taken by value so that they live in the coroutine while it is suspended.
// attempt() turns a failed lookup into a value, so showName() still runs and the create button
// does not stay disabled.
QCoro::Task<> UnknownBarcodeDialog::lookUp(RegistryNameLookup lookup, QString barcode) {
    auto asking = _tasks.guard(attempt(lookup(std::move(barcode))));
    const Attempt<std::optional<QString>> asked = co_await std::move(asking);
    // An unreachable registry names nothing: the card is then made from scratch.
    if (asked.failure) Log::w(QStringLiteral("UnknownBarcodeDialog: registry lookup failed"), asked.failure);
    // A failed lookup and a registry without a name end the same way, as nullopt and so as a dash.
    showName(asked.value ? *asked.value : std::nullopt);
}

// Ends the wait whatever the answer was. A name made only of spaces is trimmed to nothing and
// shown as the dash.
void UnknownBarcodeDialog::showName(const std::optional<QString>& name) {
    _lookingUp = false;
    const QString shown = name ? name->trimmed() : QString();
    _name->setText(shown.isEmpty() ? QStringLiteral("—") : shown);
    _name->show();
    if (_loader) _loader->hide();
    if (_create) {
        auto ready = _create->params();
        ready.isDisabled = false;
        _create->setParams(ready);
        // No focused widget, or focus on the close button, counts as the cashier not having moved
        // on. Focus on the link button is left alone, so Enter does not suddenly mean something
        // else.
        const QWidget* keys = focusWidget();
        if (_mainChoiceWaits && (!keys || keys == _close)) _create->setFocus(Qt::OtherFocusReason);
    }
    _mainChoiceWaits = false;
}

// Each round shows the dialog once. The loop ends when the dialog is closed without a choice, when
// the screen is gone, or once a usable product has been obtained.
QCoro::Task<> showUnknownBarcodeFlow(QWidget* context, UnknownBarcodeFlowArgs args, ProductCardSheets sheets) {
    // Becomes null if the screen is destroyed during a wait, so it is tested after each co_await
    // before being used again.
    const QPointer<QWidget> screen(context);
    while (screen) {
        // A new holder for each round: if linking is cancelled and the dialog that returns is then
        // closed, the old choice must not count again.
        auto choice = std::make_shared<std::optional<UnknownBarcodeAction>>();
        // A choice whose sheet this program lacks would only bring the dialog back: not offered.
        UnknownBarcodeDialog::Params params{args.barcode, args.canCreate && bool(sheets.create),
                                            args.canLink && bool(sheets.link), sheets.registryName};
        // The registry lookup was copied into params, not moved, because a further round needs it
        // and asks the registry again.
        auto shown = showDialogCustom(screen, new UnknownBarcodeDialog(params, choice));
        co_await std::move(shown);
        if (!screen || !*choice) co_return;
        std::optional<SaleProductEntity> product;
        if (**choice == UnknownBarcodeAction::link) {
            auto linking = sheets.link(screen, args.barcode, args.shopId);
            product = co_await std::move(linking);
            if (!screen) co_return;
            // A linked product must have an id to count; without one the dialog returns. A created
            // product is accepted without that test.
            if (!product || !product->id) continue;
            AppFlashBar::show(screen, l10n(msgKey("BARCODE_LINKED")), FlashBarType::success);
        } else {
            auto creating = sheets.create(screen, args.barcode, args.shopId);
            product = co_await std::move(creating);
            if (!screen) co_return;
            if (!product) continue;
        }
        // Codes are asked for only when eposEnabled is set and the product is marked; an unset
        // isMarked counts as not marked. Otherwise onProduct gets nullopt for the codes.
        if (!args.eposEnabled || !product->isMarked.value_or(false)) {
            if (args.onProduct) args.onProduct(*product, std::nullopt);
            co_return;
        }
        MarkingCodeDialog::Params marking;
        marking.product = *product;
        auto asked = askMarkingCodes(screen, std::move(marking));
        auto codes = co_await std::move(asked);
        // Closing the codes sheet hands nothing over; the card stays in the catalogue.
        if (screen && codes && args.onProduct) args.onProduct(*product, *codes);
        // Ends the flow even when no codes were given: the product is already linked or created,
        // so offering the choice again would be pointless.
        co_return;
    }
}

}  // namespace marvo
