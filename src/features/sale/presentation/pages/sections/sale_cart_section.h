#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/presentation/page.h"
#include "features/sale/presentation/sale_state.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace marvo {

class CartLineWidget;
class CustomButton;
class CustomSwitch;

// What the cart column shows of the sale: the lines (and those of a return under way), the
// sellers, the count, the price list and what the cashier may do from its header.
struct SaleCartSlice {
    std::vector<SaleOrderItemEntity> items;
    std::vector<SaleOrderItemEntity> returnItems;
    std::vector<SaleSellerColour> sellers;
    UserEntity selectedSeller;
    std::optional<QString> orderNumber;
    QString currency;
    double units = 0;
    bool wholesale = false;
    bool busy = false;
    bool canReturn = false;
    bool cashboxShown = false;
    bool priceEditable = false;
    bool isOrderPostpone = false;
    bool allowNegativeBalance = false;
    bool eposEnabled = false;
    bool operator==(const SaleCartSlice&) const = default;
};

// The left column: the product search row and the cart with its sellers and lines. It keeps the
// highlighted line, which the arrow keys move.
class SaleCartSection : public Section<SaleCartSlice> {
public:
    struct Actions {
        std::function<void()> openReturn;
        std::function<void()> openPostponed;
        std::function<void()> exitCashbox;
        std::function<void()> changeCashbox;
        std::function<void()> clearCart;
        std::function<void()> toggleWholesale;
        std::function<void(const SaleOrderItemEntity&, double)> setQuantity;
        std::function<void(const SaleOrderItemEntity&)> deleteLine;
        std::function<void(const SaleOrderItemEntity&)> lineDiscount;
        std::function<void(const SaleOrderItemEntity&)> lineCodes;
        std::function<void()> postponedEdit;
        std::function<void(QString productId, QString lineId, double quantity)> returnQuantity;
        std::function<void(QString productId, QString lineId)> returnDelete;
        std::function<void(const UserEntity&)> pickSeller;  // an empty user: every seller's lines
        std::function<void(const UserEntity&)> removeSeller;
        std::function<void()> addSeller;
    };
    SaleCartSection(Actions actions, QWidget* searchSuffix, QWidget* parent = nullptr);

    // Moves the highlight by one line (down: +1) and scrolls it into sight.
    void moveSelection(int delta);
    // The last line (the one scanned or stepped last), when none is chosen; none in an empty cart.
    void selectLastWhenNone();

    [[nodiscard]] QLineEdit* searchField() const { return _search; }
    // The whole search box (the field with its key cap), where the search list opens.
    [[nodiscard]] QWidget* searchBox() const { return _searchBox; }
    [[nodiscard]] const std::vector<CartLineWidget*>& lines() const { return _lines; }
    [[nodiscard]] const std::vector<CartLineWidget*>& returnLines() const { return _returnLines; }
    [[nodiscard]] int selectedIndex() const { return _selected; }
    [[nodiscard]] CartLineWidget* selectedLine() const;
    [[nodiscard]] QWidget* sellerRow() const { return _sellers; }
    [[nodiscard]] CustomButton* cashboxButton() const { return _cashbox; }
    [[nodiscard]] CustomButton* postponedButton() const { return _postponed; }

protected:
    void render(const SaleCartSlice& slice) override;

private:
    QWidget* buildSearchRow(QWidget* searchSuffix);
    QWidget* buildCart();
    void renderHeader(const SaleCartSlice& s);
    void renderLines(const SaleCartSlice& s);
    void renderReturnLines(const SaleCartSlice& s);
    void renderSellers(const SaleCartSlice& s);
    [[nodiscard]] CartLineWidget* lineView(const SaleCartSlice& s, const SaleOrderItemEntity& item, int index,
                                           CartLineWidget* view);

    Actions _actions;
    SaleCartSlice _slice;
    int _selected = -1;
    QString _selectedLineId;  // the highlighted line, which keeps the highlight wherever it moves
    QString _sellersKey;
    QLineEdit* _search = nullptr;
    QWidget* _searchBox = nullptr;
    CustomButton* _returnButton = nullptr;
    CustomButton* _postponed = nullptr;
    CustomButton* _cashbox = nullptr;
    QScrollArea* _cartScroll = nullptr;
    QLabel* _unitCount = nullptr;
    CustomButton* _clearAll = nullptr;
    CustomSwitch* _wholesale = nullptr;
    QLabel* _busy = nullptr;
    QLabel* _orderNumber = nullptr;
    QWidget* _sellers = nullptr;
    QBoxLayout* _sellerBox = nullptr;
    QBoxLayout* _lineBox = nullptr;
    QWidget* _returnBlock = nullptr;
    QBoxLayout* _returnBox = nullptr;
    std::vector<CartLineWidget*> _returnLines;
    QLabel* _emptyCart = nullptr;
    std::vector<CartLineWidget*> _lines;
};

}  // namespace marvo
