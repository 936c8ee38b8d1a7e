#include "bench/frame_bench_views.h"

// The start view is where the demo places its camera: 600 above copy 1, heading
// -y, pitched down 89 degrees. The close view sits 230 above copy 1 heading +x,
// so the other two copies lie along the screen's vertical axis, more than their
// bounding radius outside the top and bottom planes.
const BenchView benchViews[benchViewCount] = {
    {"start", {0.0f, 0.0f, 600.0f}, 4.712389f, -1.553343f, 0x7},
    {"culled", {0.0f, 0.0f, 230.0f}, 0.0f, -1.553343f, 0x1},
};

// Number of copies set in a drawnCopies mask.
int copiesInMask(int mask) {
    int count = 0;
    for (int c = 0; c < 3; ++c) {
        count += (mask >> c) & 1;
    }
    return count;
}
