#pragma once

#include "common/vec3.h"

// A fixed camera under which frames are timed, and the copies the scene draws there.
struct BenchView {
    const char* name;
    Vec3 position;
    float yaw;
    float pitch;
    int drawnCopies;   // bit c set: copy c passes the frustum test in this view
};

// Number of timed views.
constexpr int benchViewCount = 2;

// The start view (all three copies) and a close view over copy 1 that culls the other two.
extern const BenchView benchViews[benchViewCount];

// Number of copies set in a drawnCopies mask.
int copiesInMask(int mask);
