// Internal to the input module: questions about a queue of touch reports
// keyed by frame, shared by the live queue and the script reader.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/input/input.h"

namespace engine::input_detail {

using ReportQueue = std::map<int64_t, std::vector<TouchReport>>;

/// Whether `fingerId` is down in `frame`, given whether it is down before
/// the queue's first frame.
bool DownAt(const ReportQueue& queue, int32_t fingerId, int64_t frame, bool downBefore);
/// Whether the queue says anything about `fingerId` in frames first..last.
bool ReportedBetween(const ReportQueue& queue, int32_t fingerId, int64_t first, int64_t last);
/// The lowest finger id from 0 up that is free for a whole scripted swipe
/// landing in `frame` and taking `swipeFrames` frames.
int32_t FreeSwipeFinger(const ReportQueue& queue, int64_t frame, int swipeFrames,
                        const std::function<bool(int32_t)>& downBefore);

}  // namespace engine::input_detail
