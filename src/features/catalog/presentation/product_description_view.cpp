/*
 * Shows HTML as read-only text that takes its full height instead of scrolling. A change of the
 * laid-out document and a resize of the widget both lead to the same height fit, which takes its
 * number from the size hint.
 */
#include "features/catalog/presentation/product_description_view.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>

#include <cmath>

#include "features/printing/public/sealed_text_document.h"

namespace marvo {

ProductDescriptionView::ProductDescriptionView(const QString& html, QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("productDetailsDescription"));
    auto* document = new SealedTextDocument(this);
    document->setDefaultFont(font());
    setDocument(document);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setHtml(html);
    // The text is already set when this is connected, so the call below makes the first fit.
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fitHeight(); });
    fitHeight();
}

QVariant ProductDescriptionView::loadResource(int, const QUrl&) { return {}; }

QSize ProductDescriptionView::sizeHint() const {
    // Rounded up so that the last line is not cut: a text 100.2 high needs 101.
    const int height = int(std::ceil(document()->size().height())) + 2 * frameWidth();
    return {QTextEdit::sizeHint().width(), height};
}

void ProductDescriptionView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void ProductDescriptionView::fitHeight() {
    const int height = sizeHint().height();
    // Setting the height causes another resize, which comes back here; the test ends that loop.
    if (height != this->height()) setFixedHeight(height);
}

}  // namespace marvo
