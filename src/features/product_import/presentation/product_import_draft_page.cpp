/*
 * Builds the goods-receipt page and its header, draws them from state and turns clicks into
 * events. The header's widgets are created once with empty texts; render() then fills them from
 * the document's state and reads the files controller for the export's progress. Changes in the
 * files and edits controllers merely schedule another render. Dialogs run as coroutines in the
 * page's task scope and send an event once the user confirms. Effects travel the other way, those
 * of the side controllers wrapped into the document's effect type so that onEffect() handles them
 * together.
 */
#include "features/product_import/presentation/product_import_draft_page.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "features/product_import/presentation/product_import_draft_dialogs.h"
#include "features/product_import/presentation/product_import_draft_search.h"
#include "features/product_import/presentation/product_import_draft_table.h"
#include "features/product_import/presentation/widgets/product_import_info_sheet.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/export_progress.h"

namespace marvo {

// Linking needs three facts at once, creating just one. With quickCreate, gs1, productEdit and
// multipleBarcodes on but productCreate and online off, canCreate and canLink are both false, so
// nothing is offered; going online makes canLink and canOfferCard true. canCreate can also be true
// while canOfferCard is false, when quickCreate or gs1 is off.
ProductImportCardAccess productImportCardAccess(const ProductImportCardFacts& f) {
    ProductImportCardAccess access;
    access.canCreate = f.productCreate;
    access.canLink = f.productEdit && f.multipleBarcodes && f.online;
    access.canOfferCard = f.quickCreate && f.gs1 && (access.canCreate || access.canLink);
    return access;
}

}  // namespace marvo

namespace marvo::product_import {

namespace {
// The switch has no default, which lets a compiler warn when a status is added without a case.
// `unknown` and values outside the enum reach the return at the end.
QString statusKey(ProductImportStatus status) {
    switch (status) {
    case ProductImportStatus::draft: return QStringLiteral("PRODUCT_IMPORT_STATUS_DRAFT");
    case ProductImportStatus::accepted: return QStringLiteral("PRODUCT_IMPORT_STATUS_ACCEPTED");
    case ProductImportStatus::unknown: break;
    }
    return QStringLiteral("PRODUCT_IMPORT_STATUS_UNKNOWN");
}

QRgb statusColour(ProductImportStatus status) {
    switch (status) {
    case ProductImportStatus::draft: return AppColors::disabledGrey;
    case ProductImportStatus::accepted: return AppColors::shopGreen;
    case ProductImportStatus::unknown: break;
    }
    return AppColors::borderGrey;
}

// The document's shop by name, else its id.
QString shopNameOf(const ProductImportDraftState& state) {
    // A matching shop with a missing or empty name is passed over, so the label falls back to the
    // id and is not left blank.
    for (const auto& shop : state.shops)
        if (shop.id == state.document.shopId && shop.name && !shop.name->isEmpty()) return *shop.name;
    return state.document.shopId;
}
}  // namespace

// The base is initialised before the members, so Page takes controllers.draft before the struct is
// moved into _controllers. Swapping the roles, with the move happening first, would hand the base
// a moved-from pointer.
ProductImportDraftPage::ProductImportDraftPage(ProductImportDraftControllers controllers,
                                               ProductImportDraftPageSeams seams, QWidget* parent)
    : Page(controllers.draft, parent), _controllers(std::move(controllers)), _seams(std::move(seams)) {
    setObjectName(QStringLiteral("productImportDraftPage"));
    _exportProgress = std::make_unique<ExportProgressDialog>(
        this, _tasks, l10n("PRODUCT_IMPORT_DOWNLOAD"), [this] { _controllers.files->add(ProductImportDraftDownloadCancelled{}); });
    auto* header = buildHeader();
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    // A plain QWidget paints a style sheet background once this attribute is set; without it the
    // one-pixel line could stay invisible.
    divider->setAttribute(Qt::WA_StyledBackground);
    setFillColour(divider, AppColors::divider);
    _stats = new ProductImportFiguresSection(_seams.currency, _seams.purchaseCurrency);
    auto* content = layout::Column{header, divider, _stats, buildLines(), layout::stretch}
                        .margins(Space::xxl)
                        .spacing(Space::l)
                        .widget();
    layout::Column{layout::scroll(content)}.spacing(Space::none).attachTo(this);
    // Listening and starting come after the whole widget tree is built, because render() uses the
    // labels, buttons and table without null checks.
    hearControllers();
    start();
}

// The page's coroutines end first, since they send events to the controllers closed on the next
// line.
ProductImportDraftPage::~ProductImportDraftPage() {
    _tasks.end();
    _controllers.close();
}

void ProductImportDraftPage::hearControllers() {
    // Each effect of theirs is one of the document's effects.
    const auto later = [this](const auto& effect) {
        // The effect is captured by value because the listener's reference need not outlive this
        // call. Passing `this` as context drops the timer if the page is destroyed before it
        // fires.
        QTimer::singleShot(0, this, [this, effect] {
            // Rewraps whichever alternative is held into the wider variant. An effect added to a
            // side controller must therefore also be an alternative of ProductImportDraftEffect,
            // or this does not compile.
            std::visit([this](const auto& one) { onEffect(ProductImportDraftEffect{one}); }, effect);
        });
    };
    // The state passed in is ignored: the render functions read these controllers directly, so
    // hearing that something changed is enough.
    _heard.push_back(_controllers.edits->stream().listen([this](const ProductImportLineEditsState&) { scheduleRender(); }));
    _heard.push_back(_controllers.files->stream().listen([this](const ProductImportDraftFilesState&) { scheduleRender(); }));
    _heard.push_back(_controllers.edits->listenEffects(later));
    _heard.push_back(_controllers.files->listenEffects(later));
}

ExportProgress* ProductImportDraftPage::exportProgress() const { return _exportProgress->shown(); }

QWidget* ProductImportDraftPage::buildHeader() {
    auto* back = new CircularButton({.onTap = [this] { leave(false); }});
    back->setObjectName(QStringLiteral("product-import-back"));
    _name = styledText({}, TextStyle::pageTitle, Tone::strong);
    _name->setObjectName(QStringLiteral("productImportDraftName"));
    _name->installEventFilter(this);  // a draft's name opens its header sheet
    auto* pen = new CircularButton({.onTap = [this] { _tasks.start(editHeader(), QStringLiteral("ProductImportDraftPage: header")); },
                                    .icon = AppIcons::get(QStringLiteral("pen"), AppColors::color(AppColors::primary), 20),
                                    .padding = 14});
    pen->setObjectName(QStringLiteral("product-import-edit-header"));
    _pen = pen;
    _statusDot = new PlainLabel;
    _status = styledText({}, TextStyle::bodySmall, Tone::normal);
    _details = styledText({}, TextStyle::bodySmall, Tone::normal);
    _details->setObjectName(QStringLiteral("productImportDraftDetails"));
    _delete = button(l10n("DELETE"), ButtonKind::secondary,
                     [this] { _tasks.start(confirmDelete(), QStringLiteral("ProductImportDraftPage: delete")); });
    _delete->setObjectName(QStringLiteral("product-import-delete"));
    _accept = button(l10n("PRODUCT_IMPORT_ACCEPT"), ButtonKind::primary,
                     [this] { _tasks.start(confirmAccept(), QStringLiteral("ProductImportDraftPage: accept")); });
    _accept->setObjectName(QStringLiteral("product-import-accept"));
    return layout::Row{back,
                       layout::Column{layout::Row{_name, _pen, layout::stretch}.spacing(Space::s),
                                      layout::Row{_statusDot, _status, _details, layout::stretch}.spacing(Space::xs)}
                           .spacing(Space::xxs)
                           .grow(1),
                       _delete, _accept}
        .spacing(Space::l)
        .widget();
}

// A second way to the sheet the pen opens. Editability is checked at the moment of the click,
// because the filter stays installed when the document is not editable and the cursor is merely a
// hint. The release is still passed on to the base.
bool ProductImportDraftPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _name && event->type() == QEvent::MouseButtonRelease && editable(controller().state()))
        _tasks.start(editHeader(), QStringLiteral("ProductImportDraftPage: header"));
    return Page::eventFilter(watched, event);
}

// The one condition behind the header's controls, the tab row and the scan button: an accepted
// document is read-only whatever the rights, and a draft is too when canOperate is false.
bool ProductImportDraftPage::editable(const ProductImportDraftState& state) const {
    return state.isDraft() && state.canOperate;
}

void ProductImportDraftPage::render(const ProductImportDraftState& state) {
    renderHeader(state);
    renderStatistics(state);
    renderLines(state);
    const ProductImportDraftFilesState& files = _controllers.files->state();
    _exportProgress->render(files.isDownloading, files.downloadShare);
}

void ProductImportDraftPage::renderHeader(const ProductImportDraftState& state) {
    const bool edit = editable(state);
    _name->setText(state.document.name);
    _pen->setVisible(edit);
    _name->setCursor(edit ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const QRgb colour = statusColour(state.document.status);
    _statusDot->setPixmap(AppIcons::get(QStringLiteral("checkCircle"), AppColors::color(colour), 12));
    _status->setText(l10n(statusKey(state.document.status)));
    setTextColour(_status, colour);
    // The stored number is the workstation's own: the shop and creation time tell two documents
    // of one number apart.
    QStringList details;
    // Parts without a value are left out. Number 12, shop "Central" and no valid creation time
    // give "• № 12 • Central"; with number 0 the line is "• Central".
    if (state.document.number > 0) details << QStringLiteral("№ ") + QString::number(state.document.number);
    details << shopNameOf(state);
    if (state.document.createdAt.isValid())
        details << _seams.shopClock.at(state.document.createdAt).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    _details->setText(QStringLiteral("• ") + details.join(QStringLiteral(" • ")));
    _delete->setVisible(edit);
    _accept->setVisible(edit);
    // Starts from the button's current params, so that whatever is not set here, such as its text,
    // is kept.
    auto del = _delete->params();
    del.isLoading = state.isDeleting;
    // Accepting and deleting lock each other out: while one runs, its own button shows loading and
    // the other is disabled.
    del.isDisabled = state.isAccepting;
    del.onPressed = [this] { _tasks.start(confirmDelete(), QStringLiteral("ProductImportDraftPage: delete")); };
    del.textColor = AppColors::color(AppColors::error);
    _delete->setParams(del);
    auto acc = _accept->params();
    acc.isLoading = state.isAccepting;
    // A document with no line to receive cannot be accepted, so a count of 0 disables the button
    // even when nothing is running.
    acc.isDisabled = state.isDeleting || state.receivingLineCount < 1;
    acc.onPressed = [this] { _tasks.start(confirmAccept(), QStringLiteral("ProductImportDraftPage: accept")); };
    _accept->setParams(acc);
}

void ProductImportDraftPage::renderStatistics(const ProductImportDraftState& state) {
    // The toggle counts for drafts alone: an accepted document shows its figures even with
    // isStatisticsShown false. The figures are updated while hidden too, so they are current when
    // shown.
    _stats->setVisible(!state.isDraft() || state.isStatisticsShown);
    _stats->present(summaryOf(state));
}

// Without the seam the default access applies, with its flags false, so an unknown barcode offers
// no card.
ProductImportCardAccess ProductImportDraftPage::access() const {
    return _seams.cardAccess ? _seams.cardAccess() : ProductImportCardAccess{};
}

void ProductImportDraftPage::notify(const QString& key, bool success) {
    ++_shownNotices;
    _lastNotice = key;
    AppFlashBar::show(this, l10n(key), success ? FlashBarType::success : FlashBarType::error);
}

// The variant holds one alternative at a time, so at most one of these branches acts on a call.
void ProductImportDraftPage::onEffect(const ProductImportDraftEffect& effect) {
    if (const auto* notice = std::get_if<ProductImportDraftNotice>(&effect)) notify(notice->key, notice->success);
    // An empty product name becomes nullopt, which lets the search field tell "no product" from a
    // name.
    if (const auto* report = std::get_if<ProductImportDraftScanReport>(&effect))
        _search->showReport(report->productName.isEmpty() ? std::nullopt : std::optional<QString>(report->productName));
    if (const auto* tags = std::get_if<ProductImportDraftPrintPriceTags>(&effect)) {
        if (_seams.printPriceTags)
            _tasks.start(_seams.printPriceTags(this, tags->products, tags->shopId), QStringLiteral("ProductImportDraftPage: price tags"));
    }
    if (const auto* offer = std::get_if<ProductImportDraftOfferCard>(&effect))
        _tasks.start(offerCard(offer->barcode), QStringLiteral("ProductImportDraftPage: card"));
    if (const auto* leaving = std::get_if<ProductImportDraftLeave>(&effect)) leave(leaving->accepted);
}

void ProductImportDraftPage::leave(bool accepted) {
    if (_left) return;
    // Set before the seams are called, so a second request to leave, even one made from inside
    // them, returns at once.
    _left = true;
    // When back() returns true it has taken over, and neither the success bar nor the list
    // follows. Otherwise the bar is shown on the window, not on this page, because the page is
    // being left.
    if (_seams.back && _seams.back(accepted)) return;
    if (accepted) AppFlashBar::show(window(), l10n("PRODUCT_IMPORT_ACCEPT_SUCCESS"), FlashBarType::success);
    if (_seams.toList) _seams.toList();
}

QCoro::Task<> ProductImportDraftPage::confirmAccept() {
    // The dialog gets the summary as it stands on opening; later changes of the state do not reach
    // this copy through here.
    auto* dialog = new ProductImportAcceptDialog(summaryOf(controller().state()), _seams.currency, _seams.purchaseCurrency);
    auto asking = showDialogCustom(this, dialog);
    const int answer = co_await _tasks.guard(std::move(asking));
    // 1 is the confirming answer; any other leaves the document untouched.
    if (answer == 1) controller().add(ProductImportDraftAcceptRequested{});
}

QCoro::Task<> ProductImportDraftPage::confirmDelete() {
    auto asking = showDialogCustom(this, productImportDeleteDialog());
    const int answer = co_await _tasks.guard(std::move(asking));
    if (answer == 1) controller().add(ProductImportDraftDeleteRequested{});
}

QCoro::Task<> ProductImportDraftPage::chooseColumns() {
    // The dialog reports through this shared optional, not through its answer. It is shared so
    // that both the dialog and this coroutine can hold it; if still empty afterwards, no event is
    // sent and the columns stay as they are.
    auto chosen = std::make_shared<std::optional<ProductImportColumns>>();
    auto asking = showDialogCustom(this, new ProductImportColumnsDialog(controller().state().hiddenColumns, chosen));
    co_await _tasks.guard(std::move(asking));
    if (*chosen) controller().add(ProductImportDraftColumnsChanged{**chosen});
}

QCoro::Task<> ProductImportDraftPage::editHeader() {
    // The reference is used only before the wait. The state may be replaced while the sheet is
    // open, so after it just `saved` is read.
    const auto& s = controller().state();
    auto editing = ProductImportInfoSheet::show(this, {.title = l10n("PRODUCT_IMPORT_INFO_TITLE"),
                                                       .submitLabel = l10n("SAVE"),
                                                       .name = s.document.name,
                                                       .shopId = s.document.shopId,
                                                       .shops = s.shops});
    const std::optional<ProductImportInfo> saved = co_await _tasks.guard(std::move(editing));
    if (saved) controller().add(ProductImportDraftHeaderSaveRequested{saved->name, saved->shopId});
}

// The barcode is taken by value because the coroutine outlives the effect it came from.
QCoro::Task<> ProductImportDraftPage::offerCard(QString barcode) {
    if (!_seams.offerCard) co_return;
    // The flow may report a product after the page is gone; the QPointer is null by then and the
    // report is dropped. The created card goes to the edits controller, not to the document's.
    QPointer<ProductImportDraftPage> self(this);
    std::function<void(QString)> onProduct = [self](QString productId) {
        if (self) self->_controllers.edits->add(ProductImportDraftCardCreated{std::move(productId)});
    };
    auto flow = _seams.offerCard(this, std::move(barcode), access(), controller().state().document.shopId, std::move(onProduct));
    co_await _tasks.guard(std::move(flow));
}

}  // namespace marvo::product_import
