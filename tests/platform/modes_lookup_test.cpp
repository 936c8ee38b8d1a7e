// Where the display-mode watcher is taken from, on folders made for each case:
// the program's own folder, the install layout's libexec/planet/ for a program
// in bin/, and never a place that others than the user and root can write,
// nor one reached through a link that others could have planted. A place that
// only the owner's private group can write is the owner's (umask 002).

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

// Not the owner's private group (nogroup), and not the user (nobody).
constexpr int kSharedGroup = 65534;
constexpr int kOtherUser = 65534;

// One thing to make under the case's folder: a folder, a file or a symbolic link.
struct Entry {
    char kind;           // 'd' folder, 'f' file, 'l' link to target
    const char* path;    // relative to the case's folder
    mode_t mode;         // for folders and files
    const char* target;  // for links: relative to the case's folder, or taken as it is when it starts with '.'
    int group = -1;      // given to the entry when not -1 (needs root)
    int owner = -1;      // given to the entry when not -1 (needs root)
};

struct LookupCase {
    const char* name;
    std::vector<Entry> entries;
    const char* program;  // relative to the case's folder
    const char* found;    // the watcher taken, relative; null when none is
    const char* why;      // a part of the reason when none is; {root} stands for the case's folder
    bool asRoot = false;  // made only as root: other owners and groups, and root's private group
};

// `text` with each {root} replaced by `root`.
std::string withRoot(std::string text, const std::string& root) {
    for (size_t at = text.find("{root}"); at != std::string::npos; at = text.find("{root}", at)) {
        text.replace(at, 6, root);
    }
    return text;
}

void PrintTo(const LookupCase& lookup, std::ostream* out) {
    *out << lookup.name;
}

class WatcherLookup : public testing::TestWithParam<LookupCase> {
protected:
    void SetUp() override {
        if (GetParam().asRoot && geteuid() != 0) {
            GTEST_SKIP() << "other owners and groups need root";
        }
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
                std::string target = entry.target[0] == '.' ? entry.target : root + "/" + entry.target;
                ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
            }
            if (entry.owner != -1 || entry.group != -1) {
                ASSERT_EQ(lchown(path.c_str(), entry.owner == -1 ? static_cast<uid_t>(-1) : entry.owner,
                                 entry.group == -1 ? static_cast<gid_t>(-1) : entry.group),
                          0)
                    << path;
                if (entry.kind != 'l') {
                    ASSERT_EQ(chmod(path.c_str(), entry.mode), 0) << path;  // chown clears set-id bits
                }
            }
        }
    }
    void TearDown() override {
        if (!root.empty()) {
            EXPECT_EQ(std::system(("chmod -R u+w '" + root + "' && rm -rf '" + root + "'").c_str()), 0) << root;
        }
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
        EXPECT_NE(std::string(why).find(withRoot(GetParam().why, root)), std::string::npos) << why;
        EXPECT_EQ(std::string(why).find('\n'), std::string::npos) << "not one line: " << why;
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
                   "shared/app/planet", nullptr, "the folder {root}/shared (chmod o-w {root}/shared mends it)"},
        // Others may add entries to a sticky folder but not rename ours.
        LookupCase{"sticky_folder_above",
                   {{'d', "shared", 01777, nullptr}, {'d', "shared/app", 0755, nullptr},
                    {'f', "shared/app/planet", 0755, nullptr},
                    {'f', "shared/app/display-mode-watcher", 0755, nullptr}},
                   "shared/app/planet", "shared/app/display-mode-watcher", nullptr},
        // Group-writable, as umask 002 makes them: the owner's own when the
        // group is the owner's private group (root's root group), refused
        // with the chmod that mends it when the group is shared (an old
        // /usr/local, 2775 root:staff).
        LookupCase{"group_writable_file",
                   {kApp, kPlanet, {'f', "app/display-mode-watcher", 0775, nullptr, kSharedGroup}},
                   "app/planet", nullptr,
                   "{root}/app/display-mode-watcher is refused: others than its owner can write it "
                   "(chmod g-w {root}/app/display-mode-watcher mends it)", true},
        LookupCase{"group_writable_folder",
                   {{'d', "app", 02775, nullptr, kSharedGroup}, kPlanet,
                    {'f', "app/display-mode-watcher", 0755, nullptr}},
                   "app/planet", nullptr, "can write the folder {root}/app (chmod g-w {root}/app mends it)", true},
        LookupCase{"private_group_writable_file",
                   {kApp, kPlanet, {'f', "app/display-mode-watcher", 0775, nullptr}}, "app/planet",
                   "app/display-mode-watcher", nullptr, true},
        LookupCase{"private_group_writable_folders",
                   {{'d', "bin", 02775, nullptr}, {'f', "bin/planet", 0775, nullptr},
                    {'d', "libexec", 0775, nullptr}, {'d', "libexec/planet", 0775, nullptr},
                    {'f', "libexec/planet/display-mode-watcher", 0775, nullptr}},
                   "bin/planet", "libexec/planet/display-mode-watcher", nullptr, true},
        LookupCase{"world_writable_file", {kApp, kPlanet, {'f', "app/display-mode-watcher", 0757, nullptr}},
                   "app/planet", nullptr, "can write it (chmod o-w {root}/app/display-mode-watcher mends it)"},
        LookupCase{"group_and_world_writable_file",
                   {kApp, kPlanet, {'f', "app/display-mode-watcher", 0777, nullptr, kSharedGroup}}, "app/planet",
                   nullptr, "(chmod go-w {root}/app/display-mode-watcher mends it)", true},
        LookupCase{"not_executable", {kApp, kPlanet, {'f', "app/display-mode-watcher", 0644, nullptr}},
                   "app/planet", nullptr, "is not executable"},
        LookupCase{"a_folder_of_that_name", {kApp, kPlanet, {'d', "app/display-mode-watcher", 0755, nullptr}},
                   "app/planet", nullptr, "is not a file"},
        // A link is judged as it stands and by where it leads: followed only
        // when it and its folder are the user's or root's and nobody else can
        // write that folder.
        LookupCase{"link_to_a_safe_target",
                   {kApp, kPlanet, {'d', "safe", 0755, nullptr}, {'f', "safe/watcher", 0755, nullptr},
                    {'l', "app/display-mode-watcher", 0, "safe/watcher"}},
                   "app/planet", "safe/watcher", nullptr},
        LookupCase{"relative_links_to_a_safe_target",
                   {kApp, kPlanet, {'d', "safe", 0755, nullptr}, {'f', "safe/watcher", 0755, nullptr},
                    {'l', "safe/current", 0, "./watcher"},
                    {'l', "app/display-mode-watcher", 0, "../safe/current"}},
                   "app/planet", "safe/watcher", nullptr},
        LookupCase{"another_users_link_in_a_sticky_folder",
                   {{'d', "tmp", 01777, nullptr}, {'f', "tmp/planet", 0755, nullptr}, {'d', "safe", 0755, nullptr},
                    {'f', "safe/watcher", 0755, nullptr},
                    {'l', "tmp/display-mode-watcher", 0, "safe/watcher", -1, kOtherUser}},
                   "tmp/planet", nullptr,
                   "the link {root}/tmp/display-mode-watcher belongs to another user (uid 65534)", true},
        LookupCase{"own_link_in_a_sticky_folder",
                   {{'d', "tmp", 01777, nullptr}, {'f', "tmp/planet", 0755, nullptr}, {'d', "safe", 0755, nullptr},
                    {'f', "safe/watcher", 0755, nullptr}, {'l', "tmp/display-mode-watcher", 0, "safe/watcher"}},
                   "tmp/planet", nullptr,
                   "the link {root}/tmp/display-mode-watcher is in {root}/tmp, which others than you and root "
                   "can write"},
        LookupCase{"link_in_a_world_writable_folder",
                   {{'d', "open", 0777, nullptr}, {'f', "open/planet", 0755, nullptr}, {'d', "safe", 0755, nullptr},
                    {'f', "safe/watcher", 0755, nullptr}, {'l', "open/display-mode-watcher", 0, "safe/watcher"}},
                   "open/planet", nullptr, "the link {root}/open/display-mode-watcher is in {root}/open,"},
        LookupCase{"another_users_link_in_a_safe_folder",
                   {kApp, kPlanet, {'d', "safe", 0755, nullptr}, {'f', "safe/watcher", 0755, nullptr},
                    {'l', "app/display-mode-watcher", 0, "safe/watcher", -1, kOtherUser}},
                   "app/planet", nullptr, "the link {root}/app/display-mode-watcher belongs to another user", true},
        // A safe link leading through a link in a world-writable folder to a safe file.
        LookupCase{"link_through_a_link_in_a_world_writable_folder",
                   {kApp, kPlanet, {'d', "safe", 0755, nullptr}, {'f', "safe/watcher", 0755, nullptr},
                    {'d', "open", 0777, nullptr}, {'l', "open/watcher", 0, "safe/watcher"},
                    {'l', "app/display-mode-watcher", 0, "open/watcher"}},
                   "app/planet", nullptr, "the link {root}/open/watcher is in {root}/open,"},
        // The install layout's libexec reached through another user's folder link.
        LookupCase{"libexec_through_another_users_link",
                   {{'d', "bin", 0755, nullptr}, {'f', "bin/planet", 0755, nullptr}, {'d', "libexec", 0755, nullptr},
                    {'d', "real", 0755, nullptr}, {'f', "real/display-mode-watcher", 0755, nullptr},
                    {'l', "libexec/planet", 0, "real", -1, kOtherUser}},
                   "bin/planet", nullptr, "the link {root}/libexec/planet belongs to another user", true},
        LookupCase{"a_loop_of_links",
                   {kApp, kPlanet, {'l', "app/a", 0, "./b"}, {'l', "app/b", 0, "./a"},
                    {'l', "app/display-mode-watcher", 0, "./a"}},
                   "app/planet", nullptr, "cannot be followed"},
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
    EXPECT_NE(std::string(why).find(watcher + " is refused: its owner is another user (uid 65534)"), std::string::npos)
        << why;
    EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0) << root;
}

}  // namespace
