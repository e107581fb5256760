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

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "output_file.h"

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
        // Both under a timeout, so that a tool that never lets go of the FIFO fails the case too.
        {"a FIFO with a reader", "fifo",
         "mkfifo fifo && { timeout -k 5 60 cat fifo >got & timeout -k 5 60 %s; s=$?; : <>fifo; wait; exit $s; }"},
        {"- as standard output into a file", "-", "%s >got"},
        {"/proc/self/fd/1 into a file", "/proc/self/fd/1", "%s >got"},
        {"/proc/self/fd/1 into a pipe", "/proc/self/fd/1", "%s | cat >got"},
        {"/proc/self/fd/1 into a file opened to append", "/proc/self/fd/1", "echo head >got && %s >>got"},
        // A link to it, as the system's stdout in its device directory: the link stays, the descriptor is written.
        {"a link to /proc/self/fd/1 into a pipe", "stdout", "ln -s /proc/self/fd/1 stdout && %s | cat >got"},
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
            } else if (std::string(c.target) == "stdout") {
                EXPECT_TRUE(S_ISLNK(ModeOf(Run("stdout")))) << where;
                EXPECT_EQ(Entries(dir_ + "run"), (std::vector<std::string>{"got", "stdout"})) << where;
            } else {
                EXPECT_EQ(Entries(dir_ + "run"), std::vector<std::string>{"got"}) << where;
            }
        }
    }
}

TEST_F(Outputs, ADeviceStaysADeviceAndAFullOneGivesTheReason)
{
    // Copies of the null and the full device, which only root may make.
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

// What the run directory holds, every path below it, in order.
std::vector<std::string> Below(const std::string& dir, const std::string& from = "")
{
    std::vector<std::string> paths;
    for (const std::string& name : Entries(dir + from)) {
        const std::string path = from + name;
        paths.push_back(path);
        if (S_ISDIR(ModeOf(dir + path)))
            for (const std::string& deeper : Below(dir, path + "/"))
                paths.push_back(deeper);
    }
    return paths;
}

TEST_F(Outputs, ALinkIsFollowedFromItsOwnDirectory)
{
    struct Case {
        const char* name;
        const char* setup;    // run in run/, which holds only the file real
        const char* target;   // the name given to the tool
        const char* written;  // the file that takes the output
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"a link in another directory to a bare name",
         "mkdir far && ln -s real far/out",
         "far/out",
         "far/real",
         {"far", "far/out", "far/real", "real"}},
        {"a chain of relative links, each from its own directory",
         "mkdir far near && ln -s far/mid out && ln -s ../near/real far/mid",
         "out",
         "near/real",
         {"far", "far/mid", "near", "near/real", "out", "real"}},
        {"a link to a link beside it",
         "mkdir far && ln -s next far/out && ln -s real far/next",
         "far/out",
         "far/real",
         {"far", "far/next", "far/out", "far/real", "real"}},
        {"a link to an absolute path",
         "mkdir far && ln -s \"$PWD/far/real\" out",
         "out",
         "far/real",
         {"far", "far/real", "out", "real"}},
    };
    for (const Output& o : kOutputs) {
        const std::string expected = Expected(o);
        for (const Case& c : cases) {
            const std::string where = std::string(c.name) + ": " + o.tool + " " + o.option;
            // real here, which a link read from the working directory would reach instead.
            ASSERT_EQ(Shell(std::string("rm -rf ./* && echo decoy >real && ") + c.setup).status, 0) << where;
            Outcome r = Shell(Writes(o, c.target));
            EXPECT_EQ(r.status, 0) << where << ": " << r.err;
            EXPECT_EQ(r.err, "") << where;
            EXPECT_EQ(Slurp(Run(c.written)), expected) << where;
            EXPECT_EQ(Slurp(Run("real")), "decoy\n") << where;
            EXPECT_TRUE(S_ISLNK(ModeOf(Run(c.target)))) << where;
            EXPECT_EQ(Below(dir_ + "run/"), c.paths) << where;
        }
    }
}

TEST_F(Outputs, ALinkLoopIsRefusedAtOnceAndChangesNothing)
{
    struct Case {
        const char* name;
        const char* setup;
        const char* target;
    };
    const Case cases[] = {
        {"a link to itself", "ln -s loop loop", "loop"},
        {"two links to each other", "ln -s b a && ln -s a b", "a"},
        {"a loop through a directory", "mkdir d && ln -s ../d/x d/x", "d/x"},
        // Longer than the kernel follows in one name, though it ends at a file.
        {"a chain of 50 links", "echo old >l0 && for i in $(seq 1 50); do ln -s l$((i - 1)) l$i; done", "l50"},
    };
    for (const Output& o : kOutputs) {
        for (const Case& c : cases) {
            const std::string where = std::string(c.name) + ": " + o.tool + " " + o.option;
            ASSERT_EQ(Shell(std::string("rm -rf ./* && ") + c.setup).status, 0) << where;
            const std::vector<std::string> before = Below(dir_ + "run/");
            // A tool that went round the loop for ever would end by the timeout, with 124.
            Outcome r = Shell("timeout -k 2 10 " + Writes(o, c.target));
            EXPECT_EQ(r.status, 1) << where;
            EXPECT_EQ(r.err,
                      std::string(o.tool) + ": cannot write " + c.target + ": Too many levels of symbolic links\n")
                << where;
            EXPECT_EQ(Below(dir_ + "run/"), before) << where;
            if (std::string(c.target) == "l50") {
                EXPECT_EQ(Slurp(Run("l0")), "old\n") << where;
            }
        }
    }
}

// The signals of a process, from /proc: the mask of line (SigIgn, SigCgt).
std::uint64_t SignalMask(pid_t pid, const std::string& line)
{
    std::istringstream status(Slurp("/proc/" + std::to_string(pid) + "/status"));
    for (std::string text; std::getline(status, text);)
        if (text.rfind(line + ":", 0) == 0)
            return std::stoull(text.substr(line.size() + 1), nullptr, 16);
    return 0;
}

bool Has(std::uint64_t mask, int signal) { return (mask >> (signal - 1) & 1) != 0; }

TEST_F(Outputs, SignalsIgnoredAtTheStartStayIgnored)
{
    // Runs of many seconds, written into a replacing file.
    struct Long {
        const char* binary;
        const char* args;
    };
    const Long runs[] = {
        {DESCENT_PLOT_BINARY, "--e 1e-300 --u0 0,0.5 --csv out"},
#ifdef DESCENT_MAP_BINARY
        {DESCENT_MAP_BINARY, "--size 256,256 --e 1e-16 --threads 1 --quiet --csv out"},
#endif
    };
    for (const Long& l : runs) {
        SCOPED_TRACE(l.binary);
        ASSERT_EQ(Shell("rm -rf ./*").status, 0);
        const std::string command =
            "cd '" + dir_ + "run' && exec '" + l.binary + "' " + l.args + " 2>'" + dir_ + "stderr'";
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As nohup and a shell's background job start a program.
            for (int s : {SIGINT, SIGHUP, SIGPIPE})
                signal(s, SIG_IGN);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The temporary file is there once the handlers are set.
        for (int i = 0; i < 1000 && Entries(dir_ + "run").empty(); ++i)
            usleep(10000);
        ASSERT_EQ(Entries(dir_ + "run").size(), 1u);
        const std::uint64_t ignored = SignalMask(child, "SigIgn"), caught = SignalMask(child, "SigCgt");
        for (int s : {SIGINT, SIGHUP, SIGPIPE}) {
            EXPECT_TRUE(Has(ignored, s)) << strsignal(s);
            EXPECT_FALSE(Has(caught, s)) << strsignal(s);
        }
        EXPECT_TRUE(Has(caught, SIGTERM));
        // The ignored signals change nothing; the one it was not started to ignore ends it, and cleans up.
        kill(child, SIGINT);
        kill(child, SIGHUP);
        usleep(200000);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, WNOHANG), 0);
        EXPECT_EQ(Entries(dir_ + "run").size(), 1u);
        kill(child, SIGTERM);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(Entries(dir_ + "run"), std::vector<std::string>{});
        EXPECT_EQ(Slurp(dir_ + "stderr"), "");
    }
}

// The temporary file of a replacing output is always a new one: whatever
// holds a name already, a file, a link or a FIFO, is passed over unopened.
class TemporaryName : public InOwnDirectory {
protected:
    // CreateNew with these names, in a child process under an alarm, so that
    // a FIFO opened by mistake fails the test instead of hanging it: the
    // name it took, or "-1 ERRNO", and how many names it asked for.
    std::string Create(const std::vector<std::string>& names, int& asked)
    {
        int to_parent[2];
        if (pipe(to_parent) != 0)
            return "no pipe";
        pid_t child = fork();
        if (child == 0) {
            close(to_parent[0]);
            alarm(20);
            umask(022);
            int count = 0;
            char name[PATH_MAX];
            const int fd = CreateNew(name, [&] { return dir_ + names[std::min<size_t>(count++, names.size() - 1)]; });
            const std::string said = (fd >= 0 ? std::string(name).substr(dir_.size()) : "-1 " + std::to_string(errno)) +
                                     " " + std::to_string(count);
            _exit(write(to_parent[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
        }
        close(to_parent[1]);
        std::string said;
        char buffer[512];
        for (ssize_t n; (n = read(to_parent[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<size_t>(n));
        close(to_parent[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with " << status;
        const auto blank = said.rfind(' ');
        if (blank == std::string::npos)
            return said;
        asked = std::stoi(said.substr(blank + 1));
        return said.substr(0, blank);
    }
};

TEST_F(TemporaryName, ANameThatIsTakenIsNeverOpened)
{
    std::ofstream(dir_ + "out.taken") << "precious";
    ASSERT_EQ(symlink("victim", (dir_ + "out.link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir_ + "out.fifo").c_str(), 0644), 0);
    int asked = 0;
    EXPECT_EQ(Create({"out.taken", "out.link", "out.fifo", "out.fresh"}, asked), "out.fresh");
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(Slurp(dir_ + "out.taken"), "precious");
    EXPECT_TRUE(S_ISLNK(ModeOf(dir_ + "out.link")));
    EXPECT_TRUE(S_ISFIFO(ModeOf(dir_ + "out.fifo")));
    EXPECT_EQ(ModeOf(dir_ + "out.fresh"), S_IFREG | 0644);
    // The link's target was not made through it.
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"out.fifo", "out.fresh", "out.link", "out.taken"}));

    // When every name is taken it gives up, having opened none.
    EXPECT_EQ(Create({"out.taken"}, asked), "-1 " + std::to_string(EEXIST));
    EXPECT_EQ(asked, kNameAttempts);
    EXPECT_EQ(Slurp(dir_ + "out.taken"), "precious");
    // Another reason ends it at once.
    EXPECT_EQ(Create({"missing/out.x", "out.later"}, asked), "-1 " + std::to_string(ENOENT));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"out.fifo", "out.fresh", "out.link", "out.taken"}));
}

}  // namespace
