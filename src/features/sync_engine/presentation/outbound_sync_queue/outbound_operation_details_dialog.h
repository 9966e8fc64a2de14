#pragma once

#include <QDialog>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "features/sync_engine/outbound_sync/presentation/blocs/outbound_sync_bloc/outbound_sync_state.h"

class QBoxLayout;

namespace marvo {

// Every stored fact of one queue row, with a copy-all button.
class OutboundOperationDetailsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OutboundOperationDetailsDialog(OutboundQueueItem item, QWidget* parent = nullptr);
    // "label: value" for every field shown, in order.
    [[nodiscard]] QStringList shownFields() const { return _shown; }
    void copyAll();

    // One line of a section: its label key, the value (absent or blank: left out), the value's
    // colour role when it has one, and whether it is shown in a fixed-width face.
    struct Field {
        QString labelKey;
        std::optional<QString> value;
        std::optional<QRgb> colour;
        bool monospace = false;
    };

private:
    void section(const QString& headingKey, const std::vector<Field>& fields);
    QWidget* fieldRow(const Field& field, const QString& shown);
    void stateAndErrorSections();
    void dependencySection();
    void identityAndContextSections();

    OutboundQueueItem _item;
    QBoxLayout* _content = nullptr;
    QStringList _shown;
};

QCoro::Task<> showOutboundOperationDetailsDialog(QWidget* context, OutboundQueueItem item);

}  // namespace marvo
