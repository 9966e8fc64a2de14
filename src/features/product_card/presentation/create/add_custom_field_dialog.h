#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace marvo {
class CustomButton;
class CustomTextField;
}  // namespace marvo

namespace marvo::product_card {

// Names a new custom field of the company: the trimmed name, or nothing when cancelled.
class AddCustomFieldDialog : public QWidget {
public:
    explicit AddCustomFieldDialog(std::shared_ptr<std::optional<QString>> result, QWidget* parent = nullptr);

    [[nodiscard]] CustomTextField* nameField() const { return _name; }
    [[nodiscard]] CustomButton* addButton() const { return _add; }
    [[nodiscard]] CustomButton* cancelButton() const { return _cancel; }

private:
    void nameChanged();
    void accept();

    std::shared_ptr<std::optional<QString>> _result;
    CustomTextField* _name = nullptr;
    CustomButton* _add = nullptr;
    CustomButton* _cancel = nullptr;
};

QCoro::Task<std::optional<QString>> askCustomFieldName(QWidget* context);

}  // namespace marvo::product_card
