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
class QSpinBox;
class QToolButton;

namespace marvo {

class CustomButton;
class PriceTagPrinter;
class PriceTagRepository;
class TemplateImageFetcher;

// Prints price tags for a list of products: a template, a count per product, a live preview of
// each product's label (the printed document itself, rendered), a test print of one label and
// the full print. Closes itself after a successful full print.
class PriceTagPrintDialog : public QDialog {
public:
    PriceTagPrintDialog(std::vector<PriceTagTemplateEntity> templates, std::vector<PriceTagProductEntity> products,
                        QString shopId, QString currency, PriceTagPrinter& printer, TemplateImageFetcher* images,
                        QWidget* parent = nullptr);
    // The templates come from the repository: the list at once, a template's layout when it is chosen.
    PriceTagPrintDialog(PriceTagRepository& repository, std::vector<PriceTagProductEntity> products, QString shopId,
                        QString currency, PriceTagPrinter& printer, TemplateImageFetcher* images,
                        QWidget* parent = nullptr);
    ~PriceTagPrintDialog() override;

    // Done loading the list and the chosen template's layout.
    [[nodiscard]] bool isLoading() const { return _loading; }

    QCoro::Task<bool> printAll();
    QCoro::Task<bool> testPrint();

    [[nodiscard]] QComboBox* templatePicker() const { return _templates; }
    [[nodiscard]] QSpinBox* countField() const { return _count; }
    [[nodiscard]] QLabel* previewPicture() const { return _preview; }
    [[nodiscard]] int previewIndex() const { return _previewIndex; }
    void showProduct(int index);
    // The localisation key of the last problem shown; empty when none.
    [[nodiscard]] const QString& lastError() const { return _lastError; }

private:
    QCoro::Task<> pressed(bool all);
    QCoro::Task<> loadTemplates();
    QCoro::Task<> loadTemplate(QString id);
    void templateChosen();
    QCoro::Task<bool> print(std::vector<PriceTagPrintItem> items);
    QCoro::Task<bool> loadImages();
    void renderPreview();
    void updateButtons();
    void fail(const char* key);
    [[nodiscard]] const PriceTagTemplateEntity* selected() const;

    std::vector<PriceTagTemplateEntity> _templateList;
    std::vector<PriceTagProductEntity> _products;
    QString _shopId;
    QString _currency;
    PriceTagPrinter& _printer;
    PriceTagRepository* _repository = nullptr;
    bool _loading = false;
    TemplateImageFetcher* _images;
    QHash<QString, QImage> _loadedImages;
    int _previewIndex = 0;
    bool _printing = false;
    QString _lastError;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    QComboBox* _templates;
    QSpinBox* _count;
    QLabel* _preview;
    QLabel* _position;
    QToolButton* _previous;
    QToolButton* _next;
    CustomButton* _test;
    CustomButton* _all;
};

}  // namespace marvo
