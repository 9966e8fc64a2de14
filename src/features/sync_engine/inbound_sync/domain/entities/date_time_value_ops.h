#pragma once

// Instants in entities compare, hash and print through the record core's QDateTime operations
// (equal when they name the same moment; printed as ISO 8601 with milliseconds).
#include "core/record/value_ops.h"
