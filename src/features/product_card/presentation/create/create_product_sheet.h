#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/product_card/presentation/create/create_product_bloc.h"
#include "features/product_card/presentation/create/photo_file_chooser.h"

class QComboBox;

namespace marvo {
class CustomButton;
class CustomTextField;
class MultiOptionSwitch;
class MultiSelectableSearch;
}  // namespace marvo

namespace marvo::product_card {

class CardNumberField;
class ProductCharacteristicsPart;
class ProductFreePriceCard;
class ProductPhotoSection;
class ProductFormFrame;
class PriceCoupling;
class ShopStockTable;

// "Kilogram (kg)", or the bare name without a short one.
[[nodiscard]] QString unitLabel(const MeasurementUnitItemEntity& unit);

// The side sheet that creates a card for a scanned barcode: the compact layout asks for what a
// sale needs (name, codes, unit, prices, stock; whether it is weighed and its PLU when label scales
// are installed), the full one adds markup, wholesale price, brand, supplier, custom fields,
// categories and description.
class CreateProductSheet : public Page<CreateProductBloc> {
public:
    CreateProductSheet(std::shared_ptr<CreateProductBloc> bloc, QString barcode,
                       std::shared_ptr<std::optional<SaleProductEntity>> result, QWidget* parent = nullptr);
    ~CreateProductSheet() override;

    [[nodiscard]] CustomTextField* nameField() const { return _name; }
    [[nodiscard]] CustomTextField* barcodeField() const { return _barcode; }
    [[nodiscard]] CustomTextField* skuField() const { return _sku; }
    [[nodiscard]] CustomTextField* supplyField() const;
    [[nodiscard]] CustomTextField* retailField() const;
    [[nodiscard]] CustomTextField* markupField() const;
    [[nodiscard]] CustomTextField* quantityField() const;
    [[nodiscard]] CustomTextField* wholesaleField() const;
    // The number fields with their messages.
    [[nodiscard]] CardNumberField* supplyInput() const { return _supply; }
    [[nodiscard]] CardNumberField* retailInput() const { return _retail; }
    [[nodiscard]] CardNumberField* markupInput() const { return _markup; }
    [[nodiscard]] CardNumberField* quantityInput() const { return _quantity; }
    [[nodiscard]] CardNumberField* wholesaleInput() const { return _wholesale; }
    [[nodiscard]] QComboBox* unitBox() const { return _unit; }
    [[nodiscard]] ProductCharacteristicsPart* characteristics() const { return _characteristics; }
    [[nodiscard]] QWidget* scalesPart() const { return _scales; }
    [[nodiscard]] ShopStockTable* stockTable() const { return _stocks; }
    [[nodiscard]] MultiOptionSwitch* scalableSwitch() const { return _scalable; }
    [[nodiscard]] CustomTextField* pluField() const { return _plu; }
    [[nodiscard]] CustomButton* pluButton() const { return _generatePlu; }
    [[nodiscard]] CustomButton* createButton() const { return _create; }
    // The compact layout's way to the full one, and the full header's way back.
    [[nodiscard]] CustomButton* layoutButton() const { return _toggle; }
    [[nodiscard]] CustomButton* collapseButton() const { return _collapse; }
    [[nodiscard]] ProductFreePriceCard* freePriceCard() const { return _freePriceCard; }
    [[nodiscard]] CustomButton* skuButton() const { return _generate; }
    [[nodiscard]] QWidget* fullPart() const { return _full; }
    [[nodiscard]] ProductFormFrame* frame() const { return _frame; }
    [[nodiscard]] ProductPhotoSection* photoSection() const { return _photos; }
    // Where picked and replacing photos come from (the system's file dialog unless set).
    void setPhotoChooser(PhotoFileChooser chooser) { _choosePhotos = std::move(chooser); }

protected:
    void render(const CreateProductState& state) override;
    void onEffect(const CreateProductEffect& effect) override;

private:
    // `duplicateConfirmed`: the cashier agreed to a second card with the barcode another holds.
    void submit(bool duplicateConfirmed = false);
    // "Create" is greyed while a required price reads as no number.
    void updateCreate();
    QCoro::Task<> askDuplicateBarcode(QString barcode, QString holderName);
    void closeSheet();
    void collapse();
    void setScalable(bool scalable);
    QWidget* buildScales();
    void prefill(const CreateProductState& state);
    QCoro::Task<> nameNewField();
    // Asks the chooser; what it answers goes to the controller only while the sheet lives.
    QCoro::Task<> choosePhotos(std::optional<QString> replacing);

    QString _barcodeText;
    std::shared_ptr<std::optional<SaleProductEntity>> _result;
    bool _prefilled = false;
    std::optional<QString> _shownSku;
    std::optional<QString> _shownPlu;
    bool _isScalable = false;
    CustomTextField* _name = nullptr;
    CustomTextField* _barcode = nullptr;
    CustomTextField* _sku = nullptr;
    CardNumberField* _supply = nullptr;
    CardNumberField* _retail = nullptr;
    CardNumberField* _quantity = nullptr;
    CardNumberField* _markup = nullptr;
    PriceCoupling* _coupling = nullptr;  // retail price and markup in step
    CardNumberField* _wholesale = nullptr;
    QComboBox* _unit = nullptr;
    ProductCharacteristicsPart* _characteristics = nullptr;
    ShopStockTable* _stocks = nullptr;
    QWidget* _scales = nullptr;
    MultiOptionSwitch* _scalable = nullptr;
    CustomTextField* _plu = nullptr;
    CustomButton* _generatePlu = nullptr;
    QWidget* _pluRow = nullptr;
    QWidget* _full = nullptr;
    QWidget* _fullPrices = nullptr;
    ProductFormFrame* _frame = nullptr;
    CustomButton* _create = nullptr;
    CustomButton* _toggle = nullptr;
    CustomButton* _collapse = nullptr;
    ProductFreePriceCard* _freePriceCard = nullptr;
    bool _freePrice = false;
    CustomButton* _generate = nullptr;
    ProductPhotoSection* _photos = nullptr;
    PhotoFileChooser _choosePhotos = systemPhotoFileChooser();
    TaskScope _tasks;  // the field-name dialog ends with the sheet
};

QCoro::Task<std::optional<SaleProductEntity>> showCreateProductSheet(QWidget* context, std::shared_ptr<CreateProductBloc> bloc,
                                                                     QString barcode);

}  // namespace marvo::product_card
