#pragma once

#include <QByteArray>
#include <QSizeF>

#include <functional>

namespace marvo {

// A rendered document: the saved PDF and the size of its page in points.
struct GeneratedPdfFile {
    QByteArray bytes;
    QSizeF pageSizePt;
    // The same document laid out again on pages no taller than the height given, cut between its
    // lines; empty for a document that cannot be cut.
    std::function<GeneratedPdfFile(qreal pageHeightPt)> pages;
};

}  // namespace marvo
