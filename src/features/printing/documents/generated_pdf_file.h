#pragma once

#include <QByteArray>
#include <QSizeF>

namespace marvo {

// A rendered document: the saved PDF and the size of its page in points.
struct GeneratedPdfFile {
    QByteArray bytes;
    QSizeF pageSizePt;
};

}  // namespace marvo
