#include "features/quick_sale/di/quick_sale_route.h"

#include <QTimer>

#include "core/async/detached.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/shop_clock.h"
#include "core/services/key_value_store/key_value_store.h"
#include "features/main_window/public/app_settings_cubit.h"
#include "features/main_window/public/app_settings_repository.h"
#include "features/product_card/public/di/product_card_composition.h"
#include "features/printer_settings/public/di/receipt_print_mode_setting.h"
#include "features/printer_settings/public/di/receipt_printing.h"
#include "features/quick_sale/presentation/weight_scale_cubit.h"
#include "features/quick_sale/di/quick_sale_registration.h"
#include "features/quick_sale/presentation/quick_sale_key_gate.h"
#include "features/quick_sale/presentation/quick_sale_page.h"
#include "features/till/public/till_references.h"
#include "features/till/public/till_dialogs.h"

namespace marvo {

namespace {

GrocerySaleContext contextOf(const SaleHostContext& s) {
    GrocerySaleContext c;
    c.user = s.user;
    c.shop = s.shop;
    c.loyaltyProgram = s.loyaltyProgram;
    c.cashBoxes = s.cashBoxes;
    c.users = s.users;
    c.userId = s.userId;
    c.financesEnabled = s.financesEnabled;
    return c;
}

// Passes the sale page's later changes of its context on to the quick sale, for the page's life.
class ContextFollower : public QObject {
public:
    ContextFollower(SaleHost& sale, GroceryBloc& bloc, QObject* parent)
        : QObject(parent), _last(contextOf(sale.saleContext())), _changes(sale.saleContextChanges()) {
        bloc.followSaleContext(_contexts);
        _watch = _changes.listen([this](const SaleHostContext& s) {
            GrocerySaleContext next = contextOf(s);
            if (next == _last) return;
            _last = next;
            _contexts.add(std::move(next));
        });
    }

private:
    GrocerySaleContext _last;
    Stream<SaleHostContext> _changes;  // a derived stream: it delivers only while held
    Stream<GrocerySaleContext> _contexts;
    Subscription _watch;
};

}  // namespace

namespace {

QCoro::Task<std::optional<QuickSaleHost::Postpone>> postponeChoice(QWidget* over, std::function<QDateTime()> now) {
    auto asked = askPostpone(over, std::move(now));
    const std::optional<PostponeChoice> choice = co_await std::move(asked);
    if (!choice) co_return std::nullopt;
    co_return QuickSaleHost::Postpone{choice->comment, choice->time, choice->print};
}

// The sale page's return list and its codes; the sale page's controller then holds the return
// (the payment screen reads its debt, fiscal data and parent order from there).
QCoro::Task<std::optional<QuickSaleReturn>> pickReturnThrough(SaleHost* sale, QWidget* over, std::optional<QString> shopId) {
    auto picking = sale->pickReturn(over, std::move(shopId));
    std::optional<SaleHostReturn> picked = co_await std::move(picking);
    if (!picked) co_return std::nullopt;
    co_return QuickSaleReturn{std::move(picked->order), std::move(picked->lines), std::move(picked->labels),
                              picked->hasCashboxEpos};
}

QCoro::Task<std::optional<QuickSaleDraft>> pickDraftThrough(SaleHost* sale, QWidget* over) {
    auto picking = sale->pickDraft(over);
    std::optional<SaleHostDraft> picked = co_await std::move(picking);
    if (!picked) co_return std::nullopt;
    co_return QuickSaleDraft{std::move(picked->order), picked->isPostpone};
}

QCoro::Task<bool> readsScaleWeight(std::shared_ptr<AppSettingsRepository> settings) {
    auto reading = settings->getSettings();
    const AppSettingsEntity read = co_await std::move(reading);
    co_return read.readScaleWeight;
}

// The load holds the controller: the page may be gone before the settings are read.
QCoro::Task<> loadAppSettings(std::shared_ptr<AppSettingsCubit> settings) {
    auto loading = settings->loadSettings();
    co_await std::move(loading);
}

}  // namespace

CustomerFormOpener quickSaleCustomerForm(ServiceLocator& locator) { return customerFormOpener(locator, 768); }

std::function<QWidget*(SaleHost&)> quickSaleViewMaker(ServiceLocator& locator, PaymentOpener pay, ProductCardSheets sheets,
                                                     std::function<void()> openPrinterSettings) {
    ServiceLocator* l = &locator;
    return [l, pay = std::move(pay), sheets = std::move(sheets), openPrinterSettings](SaleHost& sale) -> QWidget* {
        const SaleHostContext context = sale.saleContext();
        auto gate = std::make_shared<QuickSaleKeyGate>();
        QuickSaleControllers controllers = makeQuickSaleControllers(*l, contextOf(context), gate);
        std::shared_ptr<GroceryBloc> bloc = controllers.cheques;
        auto storage = l->tryGet<LocalStorage>();
        QuickSaleHost host;
        SaleHost* page = &sale;
        host.pay = pay;
        host.paymentContext = [page] { return page->paymentContext(); };
        host.receipts = receiptPrinting(*l);
        host.openPrinterSettings = openPrinterSettings;
        // The moment a sale is postponed until is on the shop's clock, as its sale times are.
        host.postpone = [now = shopClockOf(l->tryGet<LocalStorage>())](QWidget* over) { return postponeChoice(over, now); };
        host.changeCashbox = [page](QWidget*) { return page->askChangeCashbox(); };
        host.closeShift = [page](QWidget*) { return page->askExitCashbox(); };
        host.pickReturn = [page](QWidget* over, std::optional<QString> shopId) {
            return pickReturnThrough(page, over, std::move(shopId));
        };
        host.pickDraft = [page](QWidget* over) { return pickDraftThrough(page, over); };
        host.printModeSetting = receiptPrintModeSetting(*l);
        host.cashbox = [page]() -> std::pair<QString, QString> {
            const SaleHostContext s = page->saleContext();
            const QString id = s.user.currentCashboxId;
            for (const auto& c : s.cashBoxes)
                if (c.id.value_or(QString()) == id) return {id, c.name.value_or(QString())};
            return {id, QString()};
        };
        host.markingCodes = [](QWidget* over, SaleProductEntity product, QStringList codes, bool edit) {
            MarkingCodeParams params;
            params.isEdit = edit;
            params.seedCodes = std::move(codes);
            params.product = std::move(product);
            return askMarkingCodes(over, std::move(params));
        };
        host.unknownBarcode = [sheets, storage](QWidget* over, QString barcode, bool canCreate, bool canLink,
                                                std::function<void(SaleProductEntity, std::optional<QStringList>)> onProduct) {
            UnknownBarcodeFlowArgs args;
            args.barcode = std::move(barcode);
            args.canCreate = canCreate;
            args.canLink = canLink;
            args.shopId = storage ? storage->currentShopId().value_or(QString()) : QString();
            args.onProduct = std::move(onProduct);
            return showUnknownBarcodeFlow(over, std::move(args), sheets);
        };
        // The client section creates customers through the customer form of the product cards.
        host.createCustomer = quickSaleCustomerForm(*l);
        host.analytics = [page](QString event) { page->sendAnalytics(std::move(event)); };
        if (storage) {
            host.currency = storage->retailCurrency();
            if (!storage->keyboardType().isEmpty()) host.keyboardLayout = storage->keyboardType();
            host.keyboardLayoutChanged = [storage](QString layout) {
                startDetached(storage->setKeyboardType(std::move(layout)), QStringLiteral("QuickSalePage: keyboard layout"));
            };
        }
        auto settings = l->tryGet<KeyValueStore>();
        host.settings = settings.get();
        // The program's one reader of the checkout scale, when it has a scale.
        std::shared_ptr<WeightScaleCubit> scale = l->tryGet<WeightScaleCubit>();
        host.scale = scale.get();
        // The device settings (the scale switch), over the settings table as the equipment page reads them.
        auto appSettings = l->tryGet<AppSettingsRepository>();
        if (!appSettings)
            if (auto dao = l->tryGet<AppSettingsDao>()) appSettings = appSettingsRepositoryOver(dao);
        if (appSettings) {
            host.readScaleWeight = [appSettings]() -> QCoro::Task<bool> { return readsScaleWeight(appSettings); };
            host.appSettings = std::make_shared<AppSettingsCubit>(appSettings);
            startDetached(loadAppSettings(host.appSettings), QStringLiteral("QuickSalePage: application settings"));
        }
        // The cashbox is the sale page's at each start: a new shift may be on another one.
        host.startSelling = [weak = std::weak_ptr<GroceryBloc>(bloc),
                             weakFavourites = std::weak_ptr<GroceryFavouritesBloc>(controllers.favourites), page] {
            auto live = weak.lock();
            auto favourites = weakFavourites.lock();
            if (!live || !favourites) return;
            live->add(GroceryInitialEvent{});
            live->add(GroceryGetPaymentTypesEvent{page->saleContext().user.currentCashboxId});
            favourites->add(GroceryLoadFavouritesEvent{});
        };
        std::function<void()> startSelling = host.startSelling;
        auto* view = new QuickSalePage(std::move(controllers), std::move(gate), std::move(host));
        // The sale page makes this view while it renders: the controller starts once that is over.
        QTimer::singleShot(0, view, std::move(startSelling));
        new ContextFollower(sale, *bloc, view);
        // The settings and the scale's reader stay for as long as the page.
        QObject::connect(view, &QObject::destroyed, [settings, scale] {});
        return view;
    };
}

}  // namespace marvo
