#pragma once

#include "support/counting_receipt_printer.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "core/shared_ui/layout/layout_builder.h"
#include "features/quick_sale/domain/grocery_live_sources.h"
#include "features/quick_sale/presentation/quick_sale_key_gate.h"
#include "features/quick_sale/presentation/quick_sale_page.h"
#include "quick_sale_fixture.h"
#include "support/readable_text.h"

namespace marvo::test {

// The live sources of a page under test: keys and the covered state from its gate, nothing else.
class GateLiveSources final : public GroceryLiveSources {
public:
    explicit GateLiveSources(QuickSaleKeyGate& gate) : _gate(gate) {}
    Stream<std::map<QString, PermissionEntity>> permissions() override { return {}; }
    Stream<bool> gs1Enabled() override { return {}; }
    Stream<bool> multipleBarcodesEnabled() override { return {}; }
    Stream<bool> eposEnabled() override { return {}; }
    Stream<std::optional<DiscountLimitSettings>> discountLimitSettings() override { return {}; }
    Stream<bool> connectivity() override { return {}; }
    Stream<int> keys() override { return _gate.keys(); }
    Stream<bool> layerOpen() override { return _gate.covered(); }
    QCoro::Task<GrocerySyncOutcome> runInboundSync(QString) override { co_return GrocerySyncOutcome{true, {}, nullptr}; }
    void sendAnalytics(QString, QString) override {}

private:
    QuickSaleKeyGate& _gate;
};

// A quick-sale page in a window over QuickSaleWorld: keys go in as the main window sends them (to
// the focused widget, then on the application's key stream), modal layers on the layer stream.
struct QuickSalePageWorld {
    QuickSaleWorld w;
    Stream<int> keyStream;
    Stream<QPointer<QWidget>> layerStream;
    std::shared_ptr<QuickSaleKeyGate> gate = std::make_shared<QuickSaleKeyGate>(keyStream, layerStream);
    GateLiveSources live{*gate};
    std::unique_ptr<QWidget> window;
    QPointer<QuickSalePage> page;
    QuickSaleHost host;
    std::vector<TillPaymentOrder> payments;
    CountedReceipts receipts;

    QuickSalePageWorld() {
        w.context.financesEnabled = true;  // the company keeps its cash: the menu has its cashbox row
        host.receipts = receipts.cubit();
        host.cashbox = [] { return std::pair{QStringLiteral("cashbox-A"), QStringLiteral("Till 1")}; };
    }
    ~QuickSalePageWorld() { close(); }

    // Opens the controller (already arranged) and the page over it.
    QuickSalePage& open(QSize size = smallWindow) {
        if (!w.bloc) w.open();
        w.controllers().follow(live);
        window = std::make_unique<QWidget>();
        page = new QuickSalePage(w.controllers(), gate, host, window.get());
        layout::Column{page.data()}.margins(Space::none).attachTo(window.get());
        window->resize(size);
        window->show();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        settle();
        return *page;
    }
    void close() {
        if (window) {
            window.reset();
            settle();
        }
    }
    void settle() {
        w.settle();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        w.settle();
    }
    // A key as the main window delivers it: published on the key stream as it comes (the window
    // hears it first), then handed to the widget with the focus.
    void press(int key) {
        QWidget* focus = QApplication::focusWidget();
        keyStream.add(key);
        QTest::keyClick(focus ? focus : window.get(), static_cast<Qt::Key>(key));
        settle();
    }
    [[nodiscard]] QLineEdit& search() const { return *page->searchEdit(); }
};

}  // namespace marvo::test
