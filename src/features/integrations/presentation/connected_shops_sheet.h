#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "features/integrations/domain/connected_shops.h"

class QLabel;

namespace marvo {

class CustomButton;

// A question mark whose tooltip explains the heading beside it.
[[nodiscard]] QWidget* hintMark(const QString& hint);

// The shops connected to the payment service, their ids masked and the secret never whole.
class ConnectedShopsSheet : public QWidget {
public:
    // `onEdit` is given the sheet; the details screen closes it and opens the wizard.
    ConnectedShopsSheet(std::vector<ConnectedShop> rows, std::function<void(QWidget*)> onEdit, QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* editButton() const { return _edit; }
    // The texts of the row's cells, as shown.
    [[nodiscard]] QStringList cellsOf(int row) const;
    [[nodiscard]] int rowCount() const { return static_cast<int>(_cells.size()); }
    // The whole width and height the sheet is given.
    [[nodiscard]] QSize sizeHint() const override { return {4000, 4000}; }

private:
    CustomButton* _edit;
    std::vector<std::vector<QLabel*>> _cells;
};

}  // namespace marvo
