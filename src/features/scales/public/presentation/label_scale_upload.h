#pragma once

// The upload of weighed products to a label scale as other screens open it: the connection sheet
// over a product loader, with a callback once an upload finished.
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "features/scales/presentation/scales_upload_bloc.h"

namespace marvo {

using ShtrihScalesRepositoryFactory = std::function<std::shared_ptr<ShtrihScalesRepository>()>;

// Opens the sheet from the right, 600 wide, over `context`'s window.
QCoro::Task<> showScalesUploadSheet(QWidget* context, ScalableProductLoader loader, std::function<void()> onSuccess,
                                    ShtrihScalesRepositoryFactory repositories);

}  // namespace marvo
