#include "features/price_tags/presentation/price_tag_print_dialog.h"

#include <QBuffer>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPixmap>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/data/template_image_fetcher.h"
#include "features/price_tags/documents/price_tag_pdf_builder.h"
#include "features/price_tags/domain/repositories/price_tag_choices.h"
#include "features/price_tags/domain/repositories/price_tag_repository.h"
#include "shared/presentation/buttons/custom_button.h"
#include "core/shared_ui/styles/app_colors.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo {

namespace {

QLabel* heading(const char* key, QWidget* parent) {
    auto* label = new QLabel(l10n(key), parent);
    QFont font = label->font();
    font.setPointSize(12);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

std::vector<PriceTagPrintItem> priceTagPrintItems(const std::vector<PriceTagProductEntity>& products,
                                                  PriceTagQuantityMode mode, const QString& manualCount,
                                                  const QString& shopId) {
    std::vector<PriceTagPrintItem> items;
    if (mode == PriceTagQuantityMode::manual) {
        bool ok = false;
        const int count = manualCount.trimmed().toInt(&ok);
        if (!ok || count < 1) return items;
        for (const PriceTagProductEntity& product : products) items.push_back({product, count});
        return items;
    }
    for (const PriceTagProductEntity& product : products) {
        int copies = 0;
        for (const auto& [id, quantity] : product.stockByShopId)
            if (id == shopId && quantity > 0) copies = int(std::min(std::ceil(quantity), 1e6));
        if (copies >= 1) items.push_back({product, copies});
    }
    return items;
}

PriceTagPrintDialog::PriceTagPrintDialog(std::vector<PriceTagTemplateEntity> templates,
                                         std::vector<PriceTagProductEntity> products, QString shopId, QString currency,
                                         PriceTagPrinter& printer, TemplateImageFetcher* images, QWidget* parent)
    : QDialog(parent),
      _templateList(std::move(templates)),
      _products(std::move(products)),
      _shopId(std::move(shopId)),
      _currency(std::move(currency)),
      _printer(printer),
      _images(images) {
    setFixedSize(784, 544);
    setWindowTitle(l10n("PRICE_TAG_PRINT_TITLE"));
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto* layout = new QVBoxLayout(this);

    auto* header = new QHBoxLayout();
    auto* back = new QToolButton(this);
    back->setArrowType(Qt::LeftArrow);
    back->setFixedSize(40, 40);
    connect(back, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(back);
    auto* title = heading("PRICE_TAG_PRINT_TITLE", this);
    QFont titleFont = title->font();
    titleFont.setPointSize(16);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    _test = new CustomButton({.text = l10n("PRICE_TAG_TEST_PRINT"),
                              .onPressed = [this] { startDetached(pressed(false), QStringLiteral("PriceTagPrintDialog: test print")); },
                              .color = QColor(0xF2, 0xF4, 0xF7),
                              .textColor = QColor(0x10, 0x18, 0x28),
                              .width = 184,
                              .height = 48,
                              .fontSize = 14},
                             this);
    _all = new CustomButton({.text = l10n("PRICE_TAG_PRINT_ALL"),
                             .onPressed = [this] { startDetached(pressed(true), QStringLiteral("PriceTagPrintDialog: print all")); },
                             .color = QColor::fromRgba(AppColors::primary),
                             .textColor = Qt::white,
                             .width = 184,
                             .height = 48,
                             .fontSize = 14},
                            this);
    header->addWidget(_test);
    header->addWidget(_all);
    layout->addLayout(header);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);

    auto* body = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    left->addWidget(heading("PRICE_TAG_TEMPLATE", this));
    _templates = new QComboBox(this);
    _templates->setMinimumHeight(44);
    _templates->setPlaceholderText(l10n(_templateList.empty() ? "PRICE_TAG_NO_TEMPLATES" : "PRICE_TAG_TEMPLATE_HINT"));
    for (const PriceTagTemplateEntity& tag : _templateList) _templates->addItem(tag.name, tag.id);
    left->addWidget(_templates);
    left->addSpacing(32);
    left->addWidget(heading("PRICE_TAG_QUANTITY", this));
    _mode = new QComboBox(this);
    _mode->setMinimumHeight(44);
    _mode->addItem(l10n("PRICE_TAG_MODE_MANUAL"));
    _mode->addItem(l10n("PRICE_TAG_MODE_LEFTOVER"));
    _mode->setCurrentIndex(1);
    left->addWidget(_mode);
    _count = new QLineEdit(this);
    _count->setMinimumHeight(44);
    _count->setPlaceholderText(l10n("PRICE_TAG_COPIES"));
    _count->setVisible(false);
    left->addWidget(_count);
    left->addStretch(1);
    auto* leftBox = new QWidget(this);
    leftBox->setLayout(left);
    leftBox->setFixedWidth(320);
    body->addWidget(leftBox);
    body->addSpacing(32);

    auto* right = new QVBoxLayout();
    _preview = new QLabel(this);
    _preview->setAlignment(Qt::AlignCenter);
    _preview->setMinimumSize(360, 340);
    _preview->setStyleSheet(QStringLiteral("QLabel { background: #F2F4F7; border-radius: 12px; }"));
    right->addWidget(_preview, 1);
    auto* arrows = new QHBoxLayout();
    _previous = new QToolButton(this);
    _previous->setArrowType(Qt::LeftArrow);
    _next = new QToolButton(this);
    _next->setArrowType(Qt::RightArrow);
    _position = new QLabel(this);
    _position->setAlignment(Qt::AlignCenter);
    arrows->addWidget(_previous);
    arrows->addWidget(_position, 1);
    arrows->addWidget(_next);
    right->addLayout(arrows);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);

    connect(_templates, &QComboBox::currentIndexChanged, this, [this] { templateChosen(); });
    connect(_mode, &QComboBox::activated, this, [this](int index) {
        setQuantityMode(index == 0 ? PriceTagQuantityMode::manual : PriceTagQuantityMode::leftover);
        startDetached(remember(std::nullopt, index == 0 ? PriceTagQuantityMode::manual : PriceTagQuantityMode::leftover),
                      QStringLiteral("PriceTagPrintDialog: remember mode"));
    });
    connect(_previous, &QToolButton::clicked, this, [this] { showProduct(_previewIndex - 1); });
    connect(_next, &QToolButton::clicked, this, [this] { showProduct(_previewIndex + 1); });
    if (!_templateList.empty()) _templates->setCurrentIndex(0);
    renderPreview();
    updateButtons();
}

PriceTagPrintDialog::PriceTagPrintDialog(PriceTagRepository& repository, PriceTagChoices* choices,
                                         std::vector<PriceTagProductEntity> products, QString shopId, QString currency,
                                         PriceTagPrinter& printer, TemplateImageFetcher* images, QWidget* parent)
    : PriceTagPrintDialog({}, std::move(products), std::move(shopId), std::move(currency), printer, images, parent) {
    _repository = &repository;
    _choices = choices;
    _loading = true;
    updateButtons();
    startDetached(loadTemplates(), QStringLiteral("PriceTagPrintDialog: templates"));
}

PriceTagPrintDialog::~PriceTagPrintDialog() { *_alive = false; }

void PriceTagPrintDialog::setQuantityMode(PriceTagQuantityMode mode) {
    _mode->setCurrentIndex(mode == PriceTagQuantityMode::manual ? 0 : 1);
    _count->setVisible(mode == PriceTagQuantityMode::manual);
}

QCoro::Task<> PriceTagPrintDialog::remember(std::optional<QString> templateId, std::optional<PriceTagQuantityMode> mode) {
    if (!_choices) co_return;
    try {
        auto saving = _choices->remember(std::move(templateId), mode);
        co_await saving;
    } catch (...) {
        // Not shown: the choice still holds for this opening of the dialog.
        Log::e(QStringLiteral("[PriceTag] settings save failed"), std::current_exception());
    }
}

void PriceTagPrintDialog::templateChosen() {
    _loadedImages.clear();
    const PriceTagTemplateEntity* tag = selected();
    if (_repository && tag && !tag->isUsable()) {
        startDetached(loadTemplate(tag->id), QStringLiteral("PriceTagPrintDialog: template"));
        return;
    }
    if (tag) startDetached(remember(tag->id, std::nullopt), QStringLiteral("PriceTagPrintDialog: remember template"));
    renderPreview();
    updateButtons();
}

QCoro::Task<> PriceTagPrintDialog::loadTemplates() {
    const std::shared_ptr<bool> alive = _alive;
    std::optional<QString> savedId;
    if (_choices) {
        try {
            auto readingMode = _choices->quantityMode();
            const PriceTagQuantityMode mode = co_await readingMode;
            if (!*alive) co_return;
            setQuantityMode(mode);
            auto readingId = _choices->templateId();
            savedId = co_await readingId;
            if (!*alive) co_return;
        } catch (...) {
            Log::e(QStringLiteral("[PriceTag] settings read failed"), std::current_exception());
        }
    }
    std::vector<PriceTagTemplateEntity> templates;
    bool failed = false;
    try {
        auto reading = _repository->getTemplates();
        templates = co_await reading;
    } catch (...) {
        failed = true;
    }
    if (!*alive) co_return;
    _loading = false;
    _templateList = std::move(templates);
    {
        const QSignalBlocker block(_templates);
        _templates->clear();
        for (const PriceTagTemplateEntity& tag : _templateList) _templates->addItem(tag.name, tag.id);
        _templates->setPlaceholderText(l10n(failed ? "PRICE_TAG_TEMPLATE_LOAD_FAILED"
                                                   : (_templateList.empty() ? "PRICE_TAG_NO_TEMPLATES" : "PRICE_TAG_TEMPLATE_HINT")));
        _templates->setCurrentIndex(-1);
    }
    if (failed) fail("PRICE_TAG_TEMPLATE_LOAD_FAILED");
    if (!_templateList.empty()) {
        // The template chosen last time, else the first.
        const int saved = savedId ? _templates->findData(*savedId) : -1;
        _templates->setCurrentIndex(saved >= 0 ? saved : 0);
    } else {
        renderPreview();
        updateButtons();
    }
}

QCoro::Task<> PriceTagPrintDialog::loadTemplate(QString id) {
    const std::shared_ptr<bool> alive = _alive;
    const int selection = ++_selection;
    _loading = true;
    updateButtons();
    std::optional<PriceTagTemplateEntity> loaded;
    try {
        auto reading = _repository->getTemplate(id);
        loaded = co_await reading;
    } catch (...) {
        Log::e(QStringLiteral("[PriceTag] template layout not available id=") + id, std::current_exception());
    }
    // Only the newest choice counts; an older answer arriving late is dropped.
    if (!*alive || selection != _selection) co_return;
    _loading = false;
    if (loaded) {
        for (PriceTagTemplateEntity& tag : _templateList)
            if (tag.id == id) tag = *loaded;
        auto saving = remember(id, std::nullopt);
        co_await saving;
        if (!*alive) co_return;
    } else {
        fail("PRICE_TAG_TEMPLATE_LOAD_FAILED");
    }
    renderPreview();
    updateButtons();
}

const PriceTagTemplateEntity* PriceTagPrintDialog::selected() const {
    const int index = _templates->currentIndex();
    return index >= 0 && index < int(_templateList.size()) ? &_templateList[std::size_t(index)] : nullptr;
}

void PriceTagPrintDialog::showProduct(int index) {
    if (_products.empty()) return;
    _previewIndex = std::clamp(index, 0, int(_products.size()) - 1);
    renderPreview();
}

void PriceTagPrintDialog::renderPreview() {
    _position->setText(_products.empty() ? QString()
                                         : QStringLiteral("%1 / %2").arg(_previewIndex + 1).arg(_products.size()));
    _previous->setEnabled(_previewIndex > 0);
    _next->setEnabled(_previewIndex + 1 < int(_products.size()));
    const PriceTagTemplateEntity* tag = selected();
    if (!tag || !tag->isUsable() || _products.empty()) {
        _preview->setPixmap({});
        _preview->setText(l10n(tag ? "PRICE_TAG_TEMPLATE_UNUSABLE" : "PRICE_TAG_TEMPLATE_HINT"));
        return;
    }
    // The preview is the printed label itself, so what is seen is what is printed.
    PriceTagPdfJob job{*tag, {}, _shopId, _currency, _loadedImages};
    QByteArray pdf = job.renderOne(_products[std::size_t(_previewIndex)]);
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.pageCount() < 1) return;
    const QSizeF page = document.pagePointSize(0);
    const QSizeF box = QSizeF(_preview->minimumSize()) - QSizeF(32, 32);
    const double scale = std::min(box.width() / page.width(), box.height() / page.height());
    const QSize pixels = (page * scale).toSize();
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawImage(0, 0, document.render(0, pixels));
    }
    _preview->setText({});
    _preview->setPixmap(QPixmap::fromImage(image));
}

void PriceTagPrintDialog::updateButtons() {
    const PriceTagTemplateEntity* tag = selected();
    const bool ready = tag && tag->isUsable() && !_printing && !_loading;
    for (CustomButton* button : {_test, _all}) {
        CustomButton::Params params = button->params();
        params.isDisabled = !ready;
        button->setParams(params);
    }
}

void PriceTagPrintDialog::fail(const QString& key, const QString& message) {
    _lastError = key;
    AppFlashBar::show(this, message, FlashBarType::error);
}

void PriceTagPrintDialog::fail(const char* key) { fail(QString::fromLatin1(key), l10n(key)); }

QCoro::Task<bool> PriceTagPrintDialog::loadImages() {
    const PriceTagTemplateEntity* tag = selected();
    if (!tag || !_images) co_return true;
    const std::shared_ptr<bool> alive = _alive;
    for (const PriceTagPropertyEntity& property : tag->properties) {
        if (property.type != PriceTagPropertyType::image || !property.imageUrl || property.imageUrl->isEmpty()) continue;
        if (_loadedImages.contains(*property.imageUrl)) continue;
        auto fetching = _images->fetch(*property.imageUrl);
        const QByteArray bytes = co_await fetching;
        if (!*alive) co_return false;
        _loadedImages.insert(*property.imageUrl, QImage::fromData(bytes));
    }
    co_return true;
}

QCoro::Task<bool> PriceTagPrintDialog::print(std::vector<PriceTagPrintItem> items) {
    if (_printing) co_return false;
    if (!selected() || !selected()->isUsable()) {
        fail("PRICE_TAG_TEMPLATE_LOAD_FAILED");
        co_return false;
    }
    const std::shared_ptr<bool> alive = _alive;
    _printing = true;
    updateButtons();
    bool printed = false;
    const char* problem = nullptr;
    try {
        auto checking = _printer.hasPrinters();
        const bool hasPrinters = co_await checking;
        if (!*alive) co_return false;
        if (!hasPrinters) {
            problem = "PRICE_TAG_NO_PRINTER";
        } else {
            auto loading = loadImages();
            const bool loaded = co_await loading;
            if (!*alive || !loaded) co_return false;
            PriceTagPdfJob job{*selected(), std::move(items), _shopId, _currency, _loadedImages};
            auto printing = _printer.printPdf(priceTagPageSizePt(job.tag), job.render());
            printed = co_await printing;
            if (!*alive) co_return printed;
            if (!printed) problem = "PRICE_TAG_PRINT_FAILED";
        }
    } catch (const PriceTagImageUnavailableException&) {
        problem = "PRICE_TAG_IMAGE_UNAVAILABLE";
    } catch (...) {
        Log::e(QStringLiteral("[PriceTag] print failed"), std::current_exception());
        problem = "PRICE_TAG_PRINT_FAILED";
    }
    if (!*alive) co_return printed;
    _printing = false;
    updateButtons();
    if (problem) fail(problem);
    co_return printed;
}

QCoro::Task<> PriceTagPrintDialog::pressed(bool all) {
    auto printing = all ? printAll() : testPrint();
    co_await printing;
}

QCoro::Task<bool> PriceTagPrintDialog::testPrint() {
    if (_products.empty()) co_return false;
    auto printing = print({PriceTagPrintItem{_products[std::size_t(_previewIndex)], 1}});
    const bool printed = co_await printing;
    co_return printed;
}

QCoro::Task<bool> PriceTagPrintDialog::printAll() {
    const PriceTagQuantityMode mode = _mode->currentIndex() == 0 ? PriceTagQuantityMode::manual : PriceTagQuantityMode::leftover;
    std::vector<PriceTagPrintItem> items = priceTagPrintItems(_products, mode, _count->text(), _shopId);
    int total = 0;
    for (const PriceTagPrintItem& item : items) total += item.copies;
    if (total == 0) {
        fail(mode == PriceTagQuantityMode::manual ? "PRICE_TAG_NO_QUANTITY" : "PRICE_TAG_NO_REMAINS");
        co_return false;
    }
    if (total > maxLabels) {
        fail(QStringLiteral("PRICE_TAG_TOO_MANY"),
             Localization::text(QStringLiteral("PRICE_TAG_TOO_MANY"), {{QStringLiteral("count"), QString::number(maxLabels)}}));
        co_return false;
    }
    const std::shared_ptr<bool> alive = _alive;
    auto printing = print(std::move(items));
    const bool printed = co_await printing;
    if (printed && *alive) accept();
    co_return printed;
}

}  // namespace marvo
