#pragma once

#include <QWidget>

namespace marvo {

// Every shared control in its states on one page, so the look can be checked in one screenshot.
// Reached from the debug tools and rendered by a test into the repository's screenshots.
class ControlsGalleryPage : public QWidget {
    Q_OBJECT
public:
    explicit ControlsGalleryPage(QWidget* parent = nullptr);
};

}  // namespace marvo
