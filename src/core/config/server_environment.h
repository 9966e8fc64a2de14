#pragma once

namespace marvo {

// The back-office installation a login works against; every server address derives from it.
enum class ServerEnvironment { production, staging, development, qualityAssurance };

}  // namespace marvo
