#pragma once

#include <QTextEdit>

namespace marvo {

// The back office's description of a product, drawn as formatted text (bold, lists, paragraphs)
// and never as its tags; pictures and anything else it points to are not fetched, links are not
// followed. As high as its text.
class ProductDescriptionView final : public QTextEdit {
    Q_OBJECT
public:
    explicit ProductDescriptionView(const QString& html, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
};

}  // namespace marvo
