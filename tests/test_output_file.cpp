// The outputs of both tools: a file is replaced whole from beside it and
// keeps its mode, a link stays a link, and a FIFO, a device or standard
// output is written in place; a failed write says the system's reason and
// leaves nothing behind. Every case runs in a directory of its own; devices
// are copies made there with mknod, never the system's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files.h"

namespace {

// An output of a tool: the option that names it, the arguments of a small
// run, and how its contents begin.
struct Output {
    const char* tool;
    const char* binary;
    const char* option;
    const char* args;
    const char* begins;
};

const Output kOutputs[] = {
    {"descent-plot", DESCENT_PLOT_BINARY, "--svg", "", "<?xml"},
    {"descent-plot", DESCENT_PLOT_BINARY, "--csv", "", "iteration,"},
#ifdef DESCENT_MAP_BINARY
    {"descent-map", DESCENT_MAP_BINARY, "--png", "--size 4,4 --quiet", "\x89PNG"},
    {"descent-map", DESCENT_MAP_BINARY, "--csv", "--size 4,4 --quiet", "# descent-map"},
#endif
};

struct Outcome {
    int status;
    std::string err;
};

// How a command runs: under which umask, and, for a process of root,
// whether the permissions of files bind it as they bind anyone else.
struct Conditions {
    mode_t umask = 022;
    bool bound_by_permissions = false;
};

class Outputs : public InOwnDirectory {
protected:
    void SetUp() override
    {
        InOwnDirectory::SetUp();
        ASSERT_EQ(mkdir((dir_ + "run").c_str(), 0755), 0);
    }

    // Runs the shell command in the directory run/, standard error into a
    // file beside it.
    Outcome Shell(const std::string& command, Conditions c = {})
    {
        const std::string err = dir_ + "stderr";
        pid_t child = fork();
        if (child == 0) {
            umask(c.umask);
            // Root overrides the permissions of files; without this
            // capability, which the shell and the tool then lack too, it
            // does not.
            if (c.bound_by_permissions && geteuid() == 0 && prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0)
                _exit(126);
            const std::string line = "cd '" + dir_ + "run' && { " + command + "; } 2>'" + err + "'";
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int raw = 0;
        waitpid(child, &raw, 0);
        Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(err)};
        std::remove(err.c_str());
        return o;
    }

    // The command that writes the output of o into target.
    static std::string Writes(const Output& o, const std::string& target)
    {
        return std::string("'") + o.binary + "' " + o.args + " " + o.option + " '" + target + "'";
    }

    // What the output holds, from a run into a new file of its own.
    std::string Expected(const Output& o)
    {
        const std::string path = dir_ + "expected";
        std::remove(path.c_str());
        EXPECT_EQ(Shell(Writes(o, path)).status, 0);
        std::string text = Slurp(path);
        std::remove(path.c_str());
        EXPECT_EQ(text.rfind(o.begins, 0), 0u) << o.tool << " " << o.option;
        return text;
    }

    std::string Run(const std::string& name) const { return dir_ + "run/" + name; }
};

mode_t ModeOf(const std::string& path)
{
    struct stat s;
    return lstat(path.c_str(), &s) == 0 ? s.st_mode : 0;
}

TEST_F(Outputs, AFileIsReplacedWholeAndKeepsItsMode)
{
    struct Case {
        const char* name;
        mode_t umask;
        const char* before;  // what stands at out before the run: "", "file 604", "link", "dangling link"
        mode_t mode;         // of the file written
    };
    const Case cases[] = {
        {"a new file under umask 077", 077, "", 0600},
        {"a new file under umask 022", 022, "", 0644},
        {"a file of mode 0604", 022, "file", 0604},
        {"a link to a file of mode 0640 in another directory", 077, "link", 0640},
        {"a link to no file yet", 022, "dangling link", 0644},
    };
    for (const Output& o : kOutputs) {
        const std::string expected = Expected(o);
        for (const Case& c : cases) {
            const std::string where = std::string(c.name) + ": " + o.tool + " " + o.option;
            ASSERT_EQ(Shell("rm -rf ./* && mkdir far").status, 0);
            // The file written: out itself, or what the link names.
            const std::string written = std::string(c.before).find("link") != std::string::npos ? "far/real" : "out";
            if (std::string(c.before) == "file") {
                std::ofstream(Run("out")) << "old contents";
                ASSERT_EQ(chmod(Run("out").c_str(), 0604), 0);
            } else if (std::string(c.before) == "link") {
                std::ofstream(Run("far/real")) << "old contents";
                ASSERT_EQ(chmod(Run("far/real").c_str(), 0640), 0);
            }
            if (written == "far/real") {
                ASSERT_EQ(symlink("far/real", Run("out").c_str()), 0);
            }
            Outcome r = Shell(Writes(o, "out"), Conditions{c.umask});
            EXPECT_EQ(r.status, 0) << where << ": " << r.err;
            EXPECT_EQ(r.err, "") << where;
            EXPECT_EQ(Slurp(Run(written)), expected) << where;
            EXPECT_EQ(ModeOf(Run(written)), S_IFREG | c.mode) << where;
            if (written == "far/real") {
                EXPECT_TRUE(S_ISLNK(ModeOf(Run("out")))) << where;
                char to[64] = {};
                EXPECT_EQ(readlink(Run("out").c_str(), to, sizeof to - 1), 8) << where;
                EXPECT_STREQ(to, "far/real") << where;
            }
            // No temporary file is left, beside the link or beside its target.
            EXPECT_EQ(Entries(dir_ + "run"), (std::vector<std::string>{"far", "out"})) << where;
            EXPECT_EQ(Entries(dir_ + "run/far"),
                      written == "out" ? std::vector<std::string>{} : std::vector<std::string>{"real"})
                << where;
        }
    }
}

TEST_F(Outputs, AFifoAndStandardOutputAreWrittenInPlace)
{
    struct Case {
        const char* name;
        const char* target;   // the name given to the tool
        const char* command;  // around the tool's run, %s; what it writes ends in got
    };
    const Case cases[] = {
        // Opening the FIFO both ways never blocks and lets a reader that
        // is still waiting for a writer go: a tool that dies before it
        // opens the FIFO fails the case instead of hanging it.
        {"a FIFO with a reader", "fifo", "mkfifo fifo && { cat fifo >got & %s; s=$?; : <>fifo; wait; exit $s; }"},
        {"- as standard output into a file", "-", "%s >got"},
        {"/dev/stdout into a file", "/dev/stdout", "%s >got"},
        {"/dev/stdout into a pipe", "/dev/stdout", "%s | cat >got"},
        {"/dev/fd/1 into a file opened to append", "/dev/fd/1", "echo head >got && %s >>got"},
    };
    for (const Output& o : kOutputs) {
        const std::string expected = Expected(o);
        for (const Case& c : cases) {
            const std::string where = std::string(c.name) + ": " + o.tool + " " + o.option;
            ASSERT_EQ(Shell("rm -rf ./*").status, 0);
            std::string command = c.command;
            command.replace(command.find("%s"), 2, Writes(o, c.target));
            Outcome r = Shell(command);
            EXPECT_EQ(r.status, 0) << where << ": " << r.err;
            EXPECT_EQ(r.err, "") << where;
            const std::string head = std::string(c.command).find("head") != std::string::npos ? "head\n" : "";
            EXPECT_EQ(Slurp(Run("got")), head + expected) << where;
            if (std::string(c.target) == "fifo") {
                EXPECT_TRUE(S_ISFIFO(ModeOf(Run("fifo")))) << where;
                EXPECT_EQ(Entries(dir_ + "run"), (std::vector<std::string>{"fifo", "got"})) << where;
            } else {
                EXPECT_EQ(Entries(dir_ + "run"), std::vector<std::string>{"got"}) << where;
            }
        }
    }
}

TEST_F(Outputs, ADeviceStaysADeviceAndAFullOneGivesTheReason)
{
    // Copies of /dev/null and /dev/full, which only root may make.
    if (mknod(Run("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(Run("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod is not allowed here (" << std::strerror(errno) << "): the device cases need it";
    auto device = [&](const char* name, unsigned minor) {
        struct stat s;
        return lstat(Run(name).c_str(), &s) == 0 && S_ISCHR(s.st_mode) && s.st_rdev == makedev(1, minor);
    };
    for (const Output& o : kOutputs) {
        const std::string where = std::string(o.tool) + " " + o.option;
        const std::string full = std::string(o.tool) + ": cannot write full: No space left on device\n";
        const std::string standard = std::string(o.tool) + ": cannot write standard output: No space left on device\n";
        struct Case {
            std::string command;
            int status;
            std::string err;
        };
        const Case cases[] = {
            {Writes(o, "null"), 0, ""},
            {Writes(o, "full"), 1, full},
            {Writes(o, "-") + " >full", 1, standard},
            {std::string("'") + o.binary + "' --help >full", 1, standard},
            {std::string("'") + o.binary + "' --version >full", 1, standard},
        };
        for (const Case& c : cases) {
            Outcome r = Shell(c.command);
            EXPECT_EQ(r.status, c.status) << where << ": " << c.command;
            EXPECT_EQ(r.err, c.err) << where << ": " << c.command;
            EXPECT_TRUE(device("null", 3) && device("full", 7)) << where << ": " << c.command;
            EXPECT_EQ(Entries(dir_ + "run"), (std::vector<std::string>{"full", "null"})) << where;
        }
    }
}

TEST_F(Outputs, ADirectoryWithoutWritePermissionFailsAndKeepsTheOldFile)
{
    for (const Output& o : kOutputs) {
        const std::string where = std::string(o.tool) + " " + o.option;
        ASSERT_EQ(Shell("chmod -R u+w . && rm -rf ./* && mkdir shut").status, 0);
        // A file there that anyone may write: replacing it still needs the directory.
        std::ofstream(Run("shut/old")) << "old contents";
        ASSERT_EQ(chmod(Run("shut/old").c_str(), 0666), 0);
        ASSERT_EQ(chmod(Run("shut").c_str(), 0555), 0);
        for (const char* name : {"shut/new", "shut/old"}) {
            Outcome r = Shell(Writes(o, name), Conditions{022, true});
            EXPECT_EQ(r.status, 1) << where << " " << name;
            EXPECT_EQ(r.err, std::string(o.tool) + ": cannot write " + name + ": Permission denied\n")
                << where << " " << name;
            EXPECT_EQ(Entries(dir_ + "run/shut"), std::vector<std::string>{"old"}) << where << " " << name;
            EXPECT_EQ(Slurp(Run("shut/old")), "old contents") << where << " " << name;
        }
    }
}

}  // namespace
