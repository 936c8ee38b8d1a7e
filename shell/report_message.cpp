// One line per report on standard output; Fatal ends the process.

#include "shell/report_message.h"

#include <cstdlib>
#include <iostream>

#include "shell/failure_box.h"

namespace {

// Line prefixes, indexed by severity.
const char* const severityTexts[] = {"Fatal Error", "Error", "Warning", "Remark"};

// The prefix of a severity; an out-of-range value reads as an error.
const char* severityText(Severity severity) {
    unsigned index = static_cast<unsigned>(severity);
    if (index >= sizeof(severityTexts) / sizeof(severityTexts[0])) {
        return severityTexts[Error];
    }
    return severityTexts[index];
}

}  // namespace

// Writes "<severity>: <text>" and a flushed end of line; Fatal shows the failure
// box (Windows) and exits with status 1.
void reportMessage(Severity severity, const char* text) {
    std::cout << severityText(severity) << ": " << (text != nullptr ? text : "") << std::endl;
    if (severity == Fatal) {
        showFailureBox(text);
        std::exit(1);
    }
}
