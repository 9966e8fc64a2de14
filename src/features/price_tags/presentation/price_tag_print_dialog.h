#pragma once

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "features/price_tags/domain/entities/price_tag_entities.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace marvo {

class CustomButton;
class PriceTagChoices;
class PriceTagPrinter;
class PriceTagRepository;
class TemplateImageFetcher;

// The labels of a full print: a typed count for every product, or each product's stock in the
// shop rounded up. Items without a label are left out.
[[nodiscard]] std::vector<PriceTagPrintItem> priceTagPrintItems(const std::vector<PriceTagProductEntity>& products,
                                                                PriceTagQuantityMode mode, const QString& manualCount,
                                                                const QString& shopId);

// Prints price tags for a list of products: a template, how many labels (a typed count per
// product or one per unit of stock), a live preview of each product's label (the printed
// document itself, rendered), a test print of one label and the full print. Closes itself after
// a successful full print.
class PriceTagPrintDialog : public QDialog {
public:
    static constexpr int maxLabels = 1000;

    // Templates given with their layouts.
    PriceTagPrintDialog(std::vector<PriceTagTemplateEntity> templates, std::vector<PriceTagProductEntity> products,
                        QString shopId, QString currency, PriceTagPrinter& printer, TemplateImageFetcher* images,
                        QWidget* parent = nullptr);
    // Templates from the repository: the list at once, a layout when its template is chosen; the
    // last template and quantity mode come from (and go to) `choices` when given.
    PriceTagPrintDialog(PriceTagRepository& repository, PriceTagChoices* choices,
                        std::vector<PriceTagProductEntity> products, QString shopId, QString currency,
                        PriceTagPrinter& printer, TemplateImageFetcher* images, QWidget* parent = nullptr);
    ~PriceTagPrintDialog() override;

    QCoro::Task<bool> printAll();
    QCoro::Task<bool> testPrint();
    void showProduct(int index);
    void setQuantityMode(PriceTagQuantityMode mode);

    [[nodiscard]] bool isLoading() const { return _loading; }
    [[nodiscard]] QComboBox* templatePicker() const { return _templates; }
    [[nodiscard]] QComboBox* modePicker() const { return _mode; }
    [[nodiscard]] QLineEdit* countField() const { return _count; }
    [[nodiscard]] QLabel* previewPicture() const { return _preview; }
    [[nodiscard]] int previewIndex() const { return _previewIndex; }
    // The localisation key of the last problem shown; empty when none.
    [[nodiscard]] const QString& lastError() const { return _lastError; }

private:
    QCoro::Task<> pressed(bool all);
    QCoro::Task<> loadTemplates();
    QCoro::Task<> loadTemplate(QString id);
    QCoro::Task<> remember(std::optional<QString> templateId, std::optional<PriceTagQuantityMode> mode);
    QCoro::Task<bool> print(std::vector<PriceTagPrintItem> items);
    QCoro::Task<bool> loadImages();
    void templateChosen();
    void renderPreview();
    void updateButtons();
    void fail(const QString& key, const QString& message);
    void fail(const char* key);
    [[nodiscard]] const PriceTagTemplateEntity* selected() const;

    std::vector<PriceTagTemplateEntity> _templateList;
    std::vector<PriceTagProductEntity> _products;
    QString _shopId;
    QString _currency;
    PriceTagPrinter& _printer;
    PriceTagRepository* _repository = nullptr;
    PriceTagChoices* _choices = nullptr;
    TemplateImageFetcher* _images;
    QHash<QString, QImage> _loadedImages;
    int _previewIndex = 0;
    int _selection = 0;
    bool _printing = false;
    bool _loading = false;
    QString _lastError;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    QComboBox* _templates;
    QComboBox* _mode;
    QLineEdit* _count;
    QLabel* _preview;
    QLabel* _position;
    QToolButton* _previous;
    QToolButton* _next;
    CustomButton* _test;
    CustomButton* _all;
};

}  // namespace marvo
