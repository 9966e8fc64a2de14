#pragma once

// The payment service's per-shop configurations, read and written for the integrations screens.
#include "features/payment/qr/marvo_pay_onboarding_repository.h"
