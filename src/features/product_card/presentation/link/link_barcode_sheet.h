#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "features/product_card/presentation/link/link_barcode_bloc.h"

class QBoxLayout;

namespace marvo {
class CustomButton;
class CustomTextField;
namespace layout {
class NamedStack;
}
}  // namespace marvo

namespace marvo::product_card {

// The side sheet that links an unknown barcode to a card the cashier picks from the search.
class LinkBarcodeSheet : public Page<LinkBarcodeBloc> {
public:
    LinkBarcodeSheet(std::shared_ptr<LinkBarcodeBloc> bloc, QString barcode, QString currency,
                     std::shared_ptr<std::optional<SaleProductEntity>> result, QWidget* parent = nullptr);
    ~LinkBarcodeSheet() override;

    [[nodiscard]] CustomTextField* searchField() const { return _search; }
    [[nodiscard]] CustomButton* linkButton() const { return _link; }
    [[nodiscard]] CustomButton* backButton() const { return _back; }
    // The result tiles as shown, in order.
    [[nodiscard]] const std::vector<QWidget*>& tiles() const { return _tiles; }
    [[nodiscard]] std::optional<QString> selectedId() const;

protected:
    void render(const LinkBarcodeState& state) override;
    void onEffect(const LinkBarcodeEffect& effect) override;

private:
    void select(const SaleProductEntity& product);
    void showResults(const LinkBarcodeState& state);
    void refreshButton(const LinkBarcodeState& state);
    void closeSheet();

    QString _barcode;
    QString _currency;
    std::shared_ptr<std::optional<SaleProductEntity>> _result;
    std::optional<SaleProductEntity> _selected;
    std::vector<SaleProductEntity> _shown;
    std::vector<QWidget*> _tiles;
    CustomTextField* _search = nullptr;
    CustomButton* _link = nullptr;
    CustomButton* _back = nullptr;
    layout::NamedStack* _views = nullptr;
    QBoxLayout* _list = nullptr;
};

// Opens the sheet from the right over `context`'s window: the linked card, or nothing.
QCoro::Task<std::optional<SaleProductEntity>> showLinkBarcodeSheet(QWidget* context, std::shared_ptr<LinkBarcodeBloc> bloc,
                                                                   QString barcode, QString currency);

}  // namespace marvo::product_card
