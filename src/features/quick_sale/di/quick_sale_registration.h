#pragma once

namespace marvo {

class ServiceLocator;

// The quick sale's session objects: the favourites store (one per session).
void registerQuickSale(ServiceLocator& scope);

}  // namespace marvo
