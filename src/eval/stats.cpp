/*
 * Maps a volume-over-capacity ratio to a level-of-service class, 1..6, by walking the ascending
 * thresholds.
 */
#include "eval/stats.h"

namespace norax {

int los_class(float volume, float capacity) {
  // A zero capacity gives ratio 0, so class 1.
  double ratio = capacity == 0.0f ? 0.0 : static_cast<double>(volume) / static_cast<double>(capacity);
  int cls = 1;
  for (float threshold : k_los_thresholds) {
    if (ratio <= static_cast<double>(threshold)) return cls;
    ++cls;
  }
  return cls;
}

}  // namespace norax
