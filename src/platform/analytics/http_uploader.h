// The native uploader: a background thread that posts batches of NDJSON lines to the collector,
// keeps what it has not delivered in a file, and retries with a growing wait.
#pragma once

#include "platform/analytics/analytics.h"

#include <memory>

namespace tall {

// Null when the build has no HTTP client (the web build brings its own uploader).
std::unique_ptr<AnalyticsUploader> makeHttpUploader(const AnalyticsConfig& config);

}  // namespace tall
