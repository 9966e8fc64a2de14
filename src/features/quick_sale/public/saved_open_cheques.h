#pragma once

#include <QStringList>

namespace marvo {

class HydratedStorage;

// The quick sale's open cheques that hold lines, by their orders' ids, as its saved state keeps
// them (the only place their lines live until the cheque is paid or parked). None when nothing
// is saved or the saved state cannot be read.
[[nodiscard]] QStringList savedChequesWithLines(HydratedStorage& storage);

}  // namespace marvo
