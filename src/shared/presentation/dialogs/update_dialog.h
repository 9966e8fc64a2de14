#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace marvo {

class CustomButton;
class PressablePicture;

// Only https addresses with a host are opened from a version file.
[[nodiscard]] bool isSafeDownloadUrl(const QString& url);

// An offered version of the older update check.
struct NewVersion {
    QString version;
    bool force = false;
    QString url;
    bool operator==(const NewVersion&) const = default;
};

// The update offer: warning, title, text, "UPDATE_SKIP" (unless forced) and "UPDATE_NOW", which
// opens the download address in the browser, but only an https address.
class UpdateDialog : public QWidget {
    Q_OBJECT
public:
    UpdateDialog(std::optional<NewVersion> version, std::function<bool(const QUrl&)> openUrl, QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* skipButton() const { return _skip; }
    [[nodiscard]] CustomButton* nowButton() const { return _now; }
    [[nodiscard]] PressablePicture* warning() const { return _warning; }

private:
    std::optional<NewVersion> _version;
    std::function<bool(const QUrl&)> _openUrl;
    PressablePicture* _warning = nullptr;
    CustomButton* _skip = nullptr;
    CustomButton* _now;
};

}  // namespace marvo
