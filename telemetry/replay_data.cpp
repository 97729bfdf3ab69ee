#include "telemetry/replay_data.hpp"

namespace aerovant::session {

ReplayData::ReplayData(std::int64_t durationUs, std::uint64_t capacity, bool prefill, float rateHz)
    : rate(rateHz),
      history(capacity, prefill),
      duration(static_cast<float>(static_cast<double>(durationUs) * 1e-6)) {}

}  // namespace aerovant::session
