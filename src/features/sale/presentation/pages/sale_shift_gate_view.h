#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "features/sale/presentation/sale_state.h"

class QLabel;

namespace marvo {

class SaleBloc;
struct ShiftPageRequest;

// What the cash-shift gate decided, and why.
struct CashboxGate {
    QString reason;
    bool showsShiftPage = false;
};
[[nodiscard]] CashboxGate cashboxGateDecision(const SaleState& state);
[[nodiscard]] bool saleIsLoading(const SaleState& state);

// What the sale page shows while the cash-shift gate holds the sale back: the notice that the
// shift is closed, or the shift page in its place when the host gives one. The shift page starts
// its own work, so it is built after the render that asked for it; the shift it joined starts
// the sale again.
class SaleShiftGateView : public QWidget {
public:
    SaleShiftGateView(std::shared_ptr<SaleBloc> controller, std::function<QWidget*(ShiftPageRequest)> makeShiftPage,
                      bool shopHasWebKassa);

    // The gate asks for the shift page: built on the next turn, when the gate still asks for it.
    void askForShiftPage();
    // The sale goes on: the shift page goes, the notice stays.
    void dropShiftPage();

    [[nodiscard]] QLabel* gateText() const { return _gateText; }
    [[nodiscard]] QWidget* shiftPage() const { return _shiftPage; }

private:
    void showShiftPage(const SaleState& state);
    void onShiftJoined(const std::optional<QString>& historyId, const std::optional<QString>& cashboxId);

    std::shared_ptr<SaleBloc> _controller;
    std::function<QWidget*(ShiftPageRequest)> _makeShiftPage;
    bool _shopHasWebKassa = false;
    bool _shiftPageAsked = false;  // the shift page is to be built after this render
    QLabel* _gateText = nullptr;
    QWidget* _gateNotice = nullptr;
    QPointer<QWidget> _shiftPage;
};

}  // namespace marvo
