#pragma once

namespace marvo {

class ServiceLocator;

// Price-tag printing of the session, each made at its first lookup: the templates over the
// price-tag client, the saved choices, the template images and the price-tag printer.
void registerPriceTagPrinting(ServiceLocator& locator);

}  // namespace marvo
