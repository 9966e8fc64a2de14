#pragma once

namespace marvo::product_card {

// What became of a refused offline card opened for correction.
enum class EditProductOutcome { saved, deleted };

}  // namespace marvo::product_card
