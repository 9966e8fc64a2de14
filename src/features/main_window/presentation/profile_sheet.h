#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/task_scope.h"
#include "shared/domain/option.h"
#include "shared/domain/user_entity.h"

class QLabel;

namespace marvo {

class CustomButton;
class DiagnosticExportCubit;

// A row of the profile sheet's actions: icon, title, trailing view; inert without an action.
class ActionTile : public QWidget {
    Q_OBJECT
public:
    ActionTile(QWidget* leading, QWidget* trailing, const QString& title, std::function<void()> onTap,
               QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }
    [[nodiscard]] QLabel* titleLabel() const { return _title; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> _onTap;
    QLabel* _title;
};

// The signed-in user's sheet: log out, change the shop, download the logs, about the program.
// Closes with "logout", "force logout", the chosen shop (an Option in a QVariant) or nothing.
class ProfileSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* logout = "logout";
    static constexpr const char* forceLogout = "force logout";

    struct Params {
        UserEntity user;
        std::function<void(const Option&)> requestShopChange;  // the main window's ChangeShopEvent
        std::shared_ptr<DiagnosticExportCubit> exporter;      // may be null
        QString version, buildNumber;
    };
    explicit ProfileSheet(Params params, QWidget* parent = nullptr);
    ~ProfileSheet() override;

    [[nodiscard]] CustomButton* logoutButton() const { return _logout; }
    [[nodiscard]] ActionTile* changeShopTile() const { return _changeShop; }
    [[nodiscard]] ActionTile* downloadTile() const { return _download; }
    [[nodiscard]] bool downloading() const { return _downloading; }

    QCoro::Task<> confirmLogout();
    QCoro::Task<> changeShop();
    QCoro::Task<> downloadLogs();

private:
    QCoro::Task<> showAbout();
    void closeWith(std::optional<QVariant> result);
    void setDownloading(bool on);

    Params _p;
    CustomButton* _logout;
    ActionTile* _changeShop;
    ActionTile* _download;
    bool _downloading = false;
    Subscription _exportStatus;
    TaskScope _tasks;
};

// The shops to choose from; closes with the chosen Option or nothing.
class ChangeShopSheet : public QWidget {
    Q_OBJECT
public:
    ChangeShopSheet(std::vector<Option> shops, Option current, QWidget* parent = nullptr);
    void choose(int index);

private:
    std::vector<Option> _shops;
};

}  // namespace marvo
