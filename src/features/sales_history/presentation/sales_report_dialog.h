#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/sales_history/presentation/sales_report_cubit.h"

class QLabel;

namespace marvo {

class CustomButton;
class SearchOption;

namespace sales_history {

// The shift report dialog: the report as it will print on the left; the printer, the roll width,
// Cancel and Print on the right. It closes once the printer took the job.
class SalesReportDialog final : public Page<SalesReportCubit> {
public:
    explicit SalesReportDialog(std::shared_ptr<SalesReportCubit> cubit, QWidget* parent = nullptr);
    ~SalesReportDialog() override;

    [[nodiscard]] SearchOption* printerPicker() const { return _printer; }
    [[nodiscard]] SearchOption* sizePicker() const { return _size; }
    [[nodiscard]] CustomButton* printButton() const { return _print; }

protected:
    void render(const SalesReportState& state) override;
    void onEffect(const SalesReportEffect& effect) override;

private:
    void showPdf(const std::optional<QByteArray>& pdf);

    QLabel* _preview = nullptr;
    SearchOption* _printer = nullptr;
    SearchOption* _size = nullptr;
    CustomButton* _print = nullptr;
    std::optional<QByteArray> _shown;
    TaskScope _tasks;
};

}  // namespace sales_history
}  // namespace marvo
