/*
 * Gives a QListView the settings shared by read-only, single-selection record views, then lays it
 * out as one scrolling column or as wrapped cells.
 */
#include "core/presentation/record_list_model.h"

namespace marvo {

void setUpRecordView(QListView& view, RecordLayout layout, QSize cell) {
    view.setUniformItemSizes(true);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setFrameShape(QFrame::NoFrame);
    view.setMovement(QListView::Static);
    if (layout == RecordLayout::grid) {
        // List mode wrapping left to right: cells in rows, laid out from one cell size.
        view.setViewMode(QListView::ListMode);
        view.setFlow(QListView::LeftToRight);
        view.setWrapping(true);
        view.setResizeMode(QListView::Adjust);
        // A default QSize is -1 by -1, which is not valid, so a caller that passes no cell leaves
        // the view's grid size as it was.
        if (cell.isValid()) view.setGridSize(cell);
    } else {
        view.setViewMode(QListView::ListMode);
        view.setFlow(QListView::TopToBottom);
        view.setWrapping(false);
    }
}

}  // namespace marvo
