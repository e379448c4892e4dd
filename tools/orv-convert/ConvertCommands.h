#pragma once

#include <atomic>

#include "ConvertOptions.h"

class ConvertProgress;

// Exit statuses of orv-convert.
enum ConvertStatus { AllConverted = 0, SomeFailed = 1, UsageError = 2, Interrupted = 130 };

// Runs the command over every file with the station's own exporters and
// image pipeline; stops as soon as keepGoing turns false.
int runConvertCommand(const ConvertOptions& options, ConvertProgress& progress, const std::atomic<bool>& keepGoing);
