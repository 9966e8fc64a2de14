#pragma once

#include <QImage>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace marvo {

// A document for formatted text that comes from outside (the back office's product descriptions
// and receipt texts): it reads nothing its text refers to from this computer or the network. A
// picture the text names is drawn as one transparent point, because for a picture the document
// does not give, the text layout would read the named file itself; a picture carried in the text
// (a "data:" address) is shown as it is.
class SealedTextDocument final : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (name.scheme() == QLatin1String("data")) return QTextDocument::loadResource(type, name);
        if (type == QTextDocument::ImageResource) {
            QImage nothing(1, 1, QImage::Format_ARGB32);
            nothing.fill(Qt::transparent);
            return nothing;
        }
        return {};
    }
};

}  // namespace marvo
