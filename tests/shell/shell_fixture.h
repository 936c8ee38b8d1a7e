#pragma once

#include <string>

#include <gtest/gtest.h>

#include "shell/app_settings.h"
#include "tests/support/platform_double.h"

// The settings as static initialisation left them, before any test changed them.
extern const AppSettings initialAppSettings;

// Puts the shell's records and the platform double back to a fresh process.
void resetShellRecords();

// Every test starts from a fresh process with the double's default desktop.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// The last logged call that begins with prefix, or "" when there is none.
std::string lastCallStartingWith(const std::string& prefix);
