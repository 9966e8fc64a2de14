#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/desktop_update/public/desktop_update_model.h"

class QBoxLayout;

namespace marvo {

class DesktopUpdateCubit;

// What the side menu's update control shows; the order selects the label.
enum class AppUpdateButtonPhase { available, checking, downloading, ready, applying, failed };

// "AppUpdateButtonPhase.available", ...
[[nodiscard]] QString toText(AppUpdateButtonPhase phase);
// The label's translation key: "SIDEBAR_UPDATE_DOWNLOAD", "SIDEBAR_UPDATE_CHECKING", ...
[[nodiscard]] const char* labelKeyOf(AppUpdateButtonPhase phase);
// Checking, downloading and applying: a spinner instead of the icon, and clicks do nothing.
[[nodiscard]] bool isBusy(AppUpdateButtonPhase phase);
// The self-update controller's phase as the control shows it (idle and available both offer it).
[[nodiscard]] AppUpdateButtonPhase appUpdatePhaseOf(DesktopUpdatePhase phase);

// The side menu's update control: a blue tile with an icon (a spinner while busy), and, expanded,
// the phase's label over the version line ("v2.5.0+12"). Hovering shows both as a tooltip.
class AppUpdateButton : public QWidget {
    Q_OBJECT
public:
    struct Params {
        AppUpdateButtonPhase phase = AppUpdateButtonPhase::available;
        QString version;
        std::optional<double> progress;  // 0..1; none: an indefinite spinner while busy
        bool expanded = true;
        std::function<void()> onTap;
    };
    explicit AppUpdateButton(Params params, QWidget* parent = nullptr);

    [[nodiscard]] const Params& params() const { return _p; }
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString versionLine() const;
    [[nodiscard]] bool busy() const { return isBusy(_p.phase); }
    // The spinner's value: the progress held to 0..1, none while it turns indefinitely (and when
    // the control is not busy).
    [[nodiscard]] std::optional<double> spinnerValue() const;
    // "download" or "restart"; empty while busy.
    [[nodiscard]] QString iconName() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Params _p;
};

// The update control driven by the self-update controller: nothing without an offered update,
// otherwise the control in the controller's phase, downloading or restarting on a click. Every
// state that carries an error shows "SIDEBAR_UPDATE_ERROR" in a snack bar, unless the forced
// update of start-up already covers the window.
class DesktopUpdateButton : public QWidget {
    Q_OBJECT
public:
    DesktopUpdateButton(std::shared_ptr<DesktopUpdateCubit> cubit, bool expanded, QWidget* parent = nullptr);
    // The control shown now, or none.
    [[nodiscard]] AppUpdateButton* control() const { return _control; }

private:
    void render(const DesktopUpdateState& state, bool announceError);

    std::weak_ptr<DesktopUpdateCubit> _cubit;
    bool _expanded;
    AppUpdateButton* _control = nullptr;
    QBoxLayout* _column = nullptr;
    Subscription _states;
};

// A short message at the bottom of the window that goes by itself after a few seconds.
class SnackBar : public PlainLabel {
    Q_OBJECT
public:
    static constexpr int showMs = 4000;
    static SnackBar* show(QWidget* context, const QString& message);

private:
    SnackBar(QWidget* window, const QString& message);
};

}  // namespace marvo
