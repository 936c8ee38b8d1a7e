#pragma once

// Reports to the user: the severities and the one function that writes a report's line
// (and, for a fatal one, shows it and ends the process).

// Severity of a report; the value indexes the table of line prefixes.
enum Severity {
    Fatal = 0,
    Error = 1,
    Warning = 2,
    Remark = 3,
};

// Writes "<severity text>: <text>" and a flushed end of line to standard output.
// Fatal then shows the text in the failure box (shell/failure_box.h) and ends
// the process.
void reportMessage(Severity severity, const char* text);
