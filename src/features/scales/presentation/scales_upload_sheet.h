/*
 * Declares a page, driven by a form bloc, that collects three connection fields and hands them to
 * an upload dialog. State reaches the widgets through render and effects arrive through onEffect,
 * both overridden from Page. The product loader, success callback and repository factory from the
 * constructor have members of their own.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/scales/presentation/scales_upload_bloc.h"
#include "features/scales/presentation/scales_upload_form_bloc.h"
#include "features/scales/public/presentation/label_scale_upload.h"

namespace marvo {

class CustomButton;
class ScalesIpField;
class ScalesPinField;
class ScalesPortField;
class ScalesUploadProgressDialog;

// The side sheet that asks for the label scale's address, port and PIN and starts the upload.
class ScalesUploadSheet : public Page<ScalesUploadFormBloc> {
    Q_OBJECT
public:
    ScalesUploadSheet(ScalableProductLoader loader, std::function<void()> onSuccess,
                      ShtrihScalesRepositoryFactory repositories, QWidget* parent = nullptr);
    ~ScalesUploadSheet() override;

    [[nodiscard]] ScalesUploadFormBloc& bloc() { return controller(); }
    [[nodiscard]] ScalesIpField* ipField() const { return _ip; }
    [[nodiscard]] ScalesPortField* portField() const { return _port; }
    [[nodiscard]] ScalesPinField* pinField() const { return _pin; }
    [[nodiscard]] CustomButton* startButton() const { return _start; }
    // The upload dialog while it is open.
    [[nodiscard]] ScalesUploadProgressDialog* dialog() const { return _dialog; }

Q_SIGNALS:
    void dialogOpened(ScalesUploadProgressDialog* dialog);

protected:
    void render(const ScalesUploadFormState& state) override;
    void onEffect(const ScalesUploadFormEffect& effect) override;

private:
    void submit();
    void closeSheet();
    // The strings are taken by value: a coroutine keeps such parameters in its frame, so they stay
    // valid across a suspension.
    QCoro::Task<> openDialog(QString host, QString port, QString pin);

    ScalableProductLoader _loader;
    std::function<void()> _onSuccess;
    ShtrihScalesRepositoryFactory _repositories;
    // The outer optional tells "no prefill recorded" from a recorded one in which some values are
    // absent.
    std::optional<std::array<std::optional<QString>, 3>> _shownPrefill;
    ScalesIpField* _ip = nullptr;
    ScalesPortField* _port = nullptr;
    ScalesPinField* _pin = nullptr;
    CustomButton* _start = nullptr;
    // A QPointer turns null by itself when the dialog is destroyed, so callers of dialog() must
    // expect null.
    QPointer<ScalesUploadProgressDialog> _dialog;
    // Declared last, so it is destroyed first, while the other members still exist.
    TaskScope _tasks;
};

}  // namespace marvo
