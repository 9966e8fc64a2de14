#pragma once

namespace marvo {

// Progress of one request of a screen controller.
enum class Progress { initial, inProgress, success, failure };

}  // namespace marvo
