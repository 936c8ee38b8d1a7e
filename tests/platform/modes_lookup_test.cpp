// Where the display-mode watcher is taken from, on folders made for each case:
// the program's own folder, the install layout's libexec/planet/ for a program
// in bin/, and never a place that others than the user and root can write.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/modes/watcher_lookup.h"

namespace {

constexpr const char* kLibexec = "../libexec/planet/display-mode-watcher";

// One thing to make under the case's folder: a folder, a file or a symbolic link.
struct Entry {
    char kind;           // 'd' folder, 'f' file, 'l' link to target
    const char* path;    // relative to the case's folder
    mode_t mode;         // for folders and files
    const char* target;  // for links, relative to the case's folder
};

struct LookupCase {
    const char* name;
    std::vector<Entry> entries;
    const char* program;  // relative to the case's folder
    const char* found;    // the watcher taken, relative; null when none is
    const char* why;      // a part of the reason when none is
};

void PrintTo(const LookupCase& lookup, std::ostream* out) {
    *out << lookup.name;
}

class WatcherLookup : public testing::TestWithParam<LookupCase> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/watcher-lookup.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const Entry& entry : GetParam().entries) {
            std::string path = root + "/" + entry.path;
            if (entry.kind == 'd') {
                ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
                ASSERT_EQ(chmod(path.c_str(), entry.mode), 0) << path;
            } else if (entry.kind == 'f') {
                FILE* file = std::fopen(path.c_str(), "w");
                ASSERT_NE(file, nullptr) << path;
                std::fclose(file);
                ASSERT_EQ(chmod(path.c_str(), entry.mode), 0) << path;
            } else {
                ASSERT_EQ(symlink((root + "/" + entry.target).c_str(), path.c_str()), 0) << path;
            }
        }
    }
    void TearDown() override {
        std::system(("chmod -R u+w '" + root + "' && rm -rf '" + root + "'").c_str());
    }
    std::string root;
};

TEST_P(WatcherLookup, TakesOnlyTheLaidOutPlaceThatNobodyElseCanWrite) {
    char path[4096] = "", why[1024] = "";
    bool found = findModeWatcher((root + "/" + GetParam().program).c_str(), "bin", kLibexec, path, sizeof path,
                                 why, sizeof why);
    if (GetParam().found) {
        ASSERT_TRUE(found) << why;
        EXPECT_EQ(std::string(path), root + "/" + GetParam().found);
    } else {
        ASSERT_FALSE(found) << path;
        EXPECT_NE(std::string(why).find(GetParam().why), std::string::npos) << why;
    }
}

const Entry kPlanet = {'f', "app/planet", 0755, nullptr};
const Entry kApp = {'d', "app", 0755, nullptr};

INSTANTIATE_TEST_SUITE_P(
    Places, WatcherLookup,
    testing::Values(
        LookupCase{"own_folder", {kApp, kPlanet, {'f', "app/display-mode-watcher", 0755, nullptr}}, "app/planet",
                   "app/display-mode-watcher", nullptr},
        LookupCase{"bin_to_libexec_planet",
                   {{'d', "bin", 0755, nullptr}, {'f', "bin/planet", 0755, nullptr}, {'d', "libexec", 0755, nullptr},
                    {'d', "libexec/planet", 0755, nullptr},
                    {'f', "libexec/planet/display-mode-watcher", 0755, nullptr}},
                   "bin/planet", "libexec/planet/display-mode-watcher", nullptr},
        LookupCase{"bin_but_the_old_place",
                   {{'d', "bin", 0755, nullptr}, {'f', "bin/planet", 0755, nullptr}, {'d', "libexec", 0755, nullptr},
                    {'f', "libexec/display-mode-watcher", 0755, nullptr}},
                   "bin/planet", nullptr, "not installed"},
        // A copy of the program alone in some folder takes nothing from around it.
        LookupCase{"not_bin_takes_no_libexec",
                   {{'d', "demo", 0755, nullptr}, {'f', "demo/planet", 0755, nullptr},
                    {'d', "libexec", 0755, nullptr}, {'d', "libexec/planet", 0755, nullptr},
                    {'f', "libexec/planet/display-mode-watcher", 0755, nullptr},
                    {'f', "libexec/display-mode-watcher", 0755, nullptr}},
                   "demo/planet", nullptr, "not installed"},
        LookupCase{"world_writable_folder",
                   {{'d', "app", 0777, nullptr}, kPlanet, {'f', "app/display-mode-watcher", 0755, nullptr}},
                   "app/planet", nullptr, "can write the folder"},
        LookupCase{"world_writable_folder_above",
                   {{'d', "shared", 0777, nullptr}, {'d', "shared/app", 0755, nullptr},
                    {'f', "shared/app/planet", 0755, nullptr},
                    {'f', "shared/app/display-mode-watcher", 0755, nullptr}},
                   "shared/app/planet", nullptr, "/shared,"},
        // Others may add entries to a sticky folder but not rename ours.
        LookupCase{"sticky_folder_above",
                   {{'d', "shared", 01777, nullptr}, {'d', "shared/app", 0755, nullptr},
                    {'f', "shared/app/planet", 0755, nullptr},
                    {'f', "shared/app/display-mode-watcher", 0755, nullptr}},
                   "shared/app/planet", "shared/app/display-mode-watcher", nullptr},
        LookupCase{"group_writable_file", {kApp, kPlanet, {'f', "app/display-mode-watcher", 0775, nullptr}},
                   "app/planet", nullptr, "can write it"},
        LookupCase{"world_writable_file", {kApp, kPlanet, {'f', "app/display-mode-watcher", 0757, nullptr}},
                   "app/planet", nullptr, "can write it"},
        LookupCase{"not_executable", {kApp, kPlanet, {'f', "app/display-mode-watcher", 0644, nullptr}},
                   "app/planet", nullptr, "is not executable"},
        LookupCase{"a_folder_of_that_name", {kApp, kPlanet, {'d', "app/display-mode-watcher", 0755, nullptr}},
                   "app/planet", nullptr, "is not a file"},
        // A link is judged by where it leads.
        LookupCase{"link_into_a_writable_folder",
                   {kApp, kPlanet, {'d', "open", 0777, nullptr}, {'f', "open/watcher", 0755, nullptr},
                    {'l', "app/display-mode-watcher", 0, "open/watcher"}},
                   "app/planet", nullptr, "can write the folder"},
        LookupCase{"missing", {kApp, kPlanet}, "app/planet", nullptr, "not installed"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(WatcherLookupOwner, AWatcherOfAnotherUserIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    char pattern[] = "/tmp/watcher-owner.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string root = pattern, watcher = root + "/display-mode-watcher";
    FILE* file = std::fopen(watcher.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    ASSERT_EQ(chmod(watcher.c_str(), 0755), 0);
    ASSERT_EQ(chown(watcher.c_str(), 65534, 65534), 0);
    char path[4096] = "", why[1024] = "";
    EXPECT_FALSE(findModeWatcher((root + "/planet").c_str(), "bin", kLibexec, path, sizeof path, why, sizeof why));
    EXPECT_NE(std::string(why).find("its owner is another user"), std::string::npos) << why;
    std::system(("rm -rf '" + root + "'").c_str());
}

}  // namespace
