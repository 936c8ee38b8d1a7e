/*
 * Carries the figures of one measured process across a text channel as a single line, and boils
 * samples down to a median and its extremes. The writer emits blank-separated key=value fields
 * with the renderer last; the reader cuts the renderer off first, splits the rest at blanks and
 * picks a branch by key. Keys are spelled out separately on both sides, so a new field needs a
 * line in the writer and a branch in the reader. No state is kept between calls.
 */
#include "bench/frame_bench_result.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Appends " key=value" with a number printed to the microsecond or as an integer.
void appendNumber(std::string* line, const char* key, double value) {
    char text[64];
    // Ten significant digits hold any 32-bit int in full, so counts passed through double come
    // back exact: 1712345 stays 1712345 and does not turn into exponent form.
    std::snprintf(text, sizeof text, " %s=%.10g", key, value);
    *line += text;
}

// Appends " key=v1,v2,..." for a list of milliseconds.
void appendList(std::string* line, const char* key, const std::vector<double>& values) {
    *line += ' ';
    *line += key;
    *line += '=';
    for (size_t i = 0; i < values.size(); ++i) {
        char text[32];
        // The comma goes before each item but the first, so 91.5 and 88.25 give "91.5000,88.2500".
        std::snprintf(text, sizeof text, i ? ",%.4f" : "%.4f", values[i]);
        *line += text;
    }
}

// Reads a comma-separated list of numbers; false on anything else.
bool readList(const std::string& text, std::vector<double>* values) {
    // A key that occurs twice thus replaces its list instead of extending it.
    values->clear();
    if (text.empty()) {
        return true;
    }
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        // No digits were consumed: in "1.0,,2.0" the second item starts at a comma, so strtod
        // stops where it began.
        if (end == p) {
            return false;
        }
        values->push_back(v);
        p = end;
        if (*p == ',') {
            ++p;
        } else if (*p) {
            return false;
        }
    }
    return true;
}

// Reads one number; false when the text is not entirely a number.
bool readNumber(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // Empty text also leaves end at a terminator, hence the separate test. "12x" fails because end
    // stops at the x.
    return !text.empty() && end && *end == '\0';
}

}  // namespace

// Summarises samples; all zero when there are none.
SampleSummary summariseSamples(std::vector<double> samples) {
    SampleSummary summary = {0.0, 0.0, 0.0};
    if (samples.empty()) {
        return summary;
    }
    // The vector is a by-value copy, so sorting leaves the caller's order alone, which matters
    // where samples are paired by index.
    std::sort(samples.begin(), samples.end());
    size_t n = samples.size();
    // With 1, 2, 3, 4 the middle two sit at indices 1 and 2, giving 2.5; with three samples index
    // 1 is the median.
    summary.median = (n % 2) ? samples[n / 2] : 0.5 * (samples[n / 2 - 1] + samples[n / 2]);
    summary.min = samples.front();
    summary.max = samples.back();
    return summary;
}

// The one-line form a child writes to the driver.
std::string formatRunResult(const RunResult& result) {
    // The role is the one field without a leading blank, and it must hold no blanks itself because
    // the reader splits there.
    std::string line = "role=" + result.role;
    appendNumber(&line, "width", result.width);
    appendNumber(&line, "restart", result.restart);
    appendNumber(&line, "startup_ms", result.startupMs);
    appendNumber(&line, "window_ms", result.windowMs);
    appendNumber(&line, "loading_ms", result.loadingMs);
    appendNumber(&line, "context_ms", result.contextMs);
    appendNumber(&line, "generation_ms", result.generationMs);
    appendNumber(&line, "upload_ms", result.uploadMs);
    appendNumber(&line, "setup_ms", result.setupMs);
    appendNumber(&line, "first_frame_ms", result.firstFrameMs);
    for (int v = 0; v < benchViewCount; ++v) {
        char key[32];
        std::snprintf(key, sizeof key, "view%d_copies", v);
        appendNumber(&line, key, result.views[v].copiesDrawn);
        std::snprintf(key, sizeof key, "view%d_ms", v);
        appendList(&line, key, result.views[v].frameMs);
        std::snprintf(key, sizeof key, "view%d_cpu", v);
        appendList(&line, key, result.views[v].cpuMs);
        std::snprintf(key, sizeof key, "view%d_faults", v);
        appendList(&line, key, result.views[v].faults);
    }
    appendNumber(&line, "peak_kb", double(result.peakKilobytes));
    appendNumber(&line, "depth_bits", result.depthBits);
    appendNumber(&line, "window_width", result.windowWidth);
    appendNumber(&line, "window_height", result.windowHeight);
    appendNumber(&line, "index_count", result.indexCount);
    appendNumber(&line, "vertex_count", result.vertexCount);
    // Last, because it may hold blanks: it runs to the end of the line.
    line += " renderer=" + result.renderer;
    return line;
}

// Reads the one-line form back; returns false when the line is malformed.
bool parseRunResult(const std::string& line, RunResult* result) {
    *result = RunResult{};
    // Searched before any splitting, since the renderer text may contain blanks and equals signs.
    // The 10 below is the length of " renderer=" with its blank.
    size_t rendererAt = line.find(" renderer=");
    if (rendererAt == std::string::npos) {
        return false;
    }
    result->renderer = line.substr(rendererAt + 10);
    std::istringstream fields(line.substr(0, rendererAt));
    std::string field;
    int seen = 0;
    while (fields >> field) {
        size_t eq = field.find('=');
        if (eq == std::string::npos) {
            return false;
        }
        std::string key = field.substr(0, eq);
        std::string text = field.substr(eq + 1);
        double value = 0.0;
        if (key == "role") {
            // Role and list values are handled ahead of readNumber, which would reject them as not
            // being one whole number.
            result->role = text;
        } else if (key.size() > 7 && key.compare(0, 4, "view") == 0 && key.compare(key.size() - 3, 3, "_ms") == 0) {
            // atoi stops at the underscore, so "view1_ms" gives 1. The range check must come
            // before the index is used on views.
            int v = std::atoi(key.c_str() + 4);
            if (v < 0 || v >= benchViewCount || !readList(text, &result->views[v].frameMs)) {
                return false;
            }
        } else if (key.size() > 8 && key.compare(0, 4, "view") == 0 && key.compare(key.size() - 4, 4, "_cpu") == 0) {
            int v = std::atoi(key.c_str() + 4);
            if (v < 0 || v >= benchViewCount || !readList(text, &result->views[v].cpuMs)) {
                return false;
            }
        } else if (key.size() > 11 && key.compare(0, 4, "view") == 0 &&
                   key.compare(key.size() - 7, 7, "_faults") == 0) {
            int v = std::atoi(key.c_str() + 4);
            if (v < 0 || v >= benchViewCount || !readList(text, &result->views[v].faults)) {
                return false;
            }
        } else if (!readNumber(text, &value)) {
            // From here on value holds the parsed number, and the branches below only store it.
            return false;
        } else if (key == "width") {
            result->width = int(value);
        } else if (key == "restart") {
            result->restart = int(value);
        } else if (key == "startup_ms") {
            result->startupMs = value;
        } else if (key == "window_ms") {
            result->windowMs = value;
        } else if (key == "loading_ms") {
            result->loadingMs = value;
        } else if (key == "context_ms") {
            result->contextMs = value;
        } else if (key == "generation_ms") {
            result->generationMs = value;
        } else if (key == "upload_ms") {
            result->uploadMs = value;
        } else if (key == "setup_ms") {
            result->setupMs = value;
        } else if (key == "first_frame_ms") {
            result->firstFrameMs = value;
        } else if (key.compare(0, 4, "view") == 0 && key.find("_copies") != std::string::npos) {
            int v = std::atoi(key.c_str() + 4);
            if (v < 0 || v >= benchViewCount) {
                return false;
            }
            result->views[v].copiesDrawn = int(value);
        } else if (key == "peak_kb") {
            result->peakKilobytes = long(value);
        } else if (key == "depth_bits") {
            result->depthBits = int(value);
        } else if (key == "window_width") {
            result->windowWidth = int(value);
        } else if (key == "window_height") {
            result->windowHeight = int(value);
        } else if (key == "index_count") {
            result->indexCount = int(value);
        } else if (key == "vertex_count") {
            result->vertexCount = int(value);
        } else {
            // An unknown key fails the whole line even when its value is a number, so a mismatch
            // between writer and reader shows up at once.
            return false;
        }
        ++seen;
    }
    // Only the role and the renderer are required; other absent fields keep the zeros set at the
    // start. After a false return the result may be partly filled.
    return seen > 0 && !result->role.empty();
}
