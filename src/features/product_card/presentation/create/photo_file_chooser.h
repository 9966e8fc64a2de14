#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace marvo::product_card {

// Asks the cashier for image files (jpg, jpeg, png): several or one. Empty when cancelled. The
// system's file dialog by default; tests answer with paths of their own.
using PhotoFileChooser = std::function<QCoro::Task<QStringList>(QWidget* parent, bool several)>;

// The platform's open dialog, window-modal over `parent`, with the "images" filter only.
[[nodiscard]] PhotoFileChooser systemPhotoFileChooser();

}  // namespace marvo::product_card
