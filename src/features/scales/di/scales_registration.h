#pragma once

namespace marvo {

class ServiceLocator;

// The checkout scales and the label-scale upload of the root scope: the label scale's local store
// once and its repository per lookup, the serial port memory once, and the weight service over
// its drivers per lookup.
void registerScaleServices(ServiceLocator& locator);

}  // namespace marvo
