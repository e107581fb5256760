// The one way the tools write an output: a file is replaced from beside it,
// anything else is written in place.
#include "output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr std::size_t kBuffer = std::size_t{1} << 16;
constexpr int kMaxLinks = 40;  // as many as the kernel follows in one name

// The temporary files not yet renamed into place, for the signal handler to
// remove. It may only read memory and make system calls, so the names are
// kept in fixed room; a slot counts once its file exists.
constexpr int kSlots = 8;
constexpr std::size_t kPathRoom = PATH_MAX;
char pending[kSlots][kPathRoom];
volatile std::sig_atomic_t pending_set[kSlots];
volatile std::sig_atomic_t line_open;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

}  // namespace

void RemovePendingOutputs()
{
    for (int i = 0; i < kSlots; ++i)
        if (pending_set[i])
            unlink(pending[i]);
}

namespace {

extern "C" void OnSignal(int signal)
{
    RemovePendingOutputs();
    if (line_open && write(STDERR_FILENO, "\n", 1) < 0) {
        // Nothing more can be said on standard error.
    }
    // The signal's own action ends the program, so that whoever started it
    // sees the signal.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The directory part of path, with its slash; empty for a bare name.
std::string DirectoryOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether path lies in /proc, where the links stand for open files (behind
// /dev/stdout and /dev/fd/N) and nothing is a file to replace.
bool InProc(const std::string& path)
{
    const std::string dir = DirectoryOf(path);
    struct statfs fs;
    return statfs(dir.empty() ? "." : dir.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The descriptor of this process that path names as /proc/PID/fd/N, or -1.
int OwnDescriptor(const std::string& path)
{
    char* dir = realpath(DirectoryOf(path).c_str(), nullptr);
    if (dir == nullptr)
        return -1;
    const bool own = std::string(dir) == "/proc/" + std::to_string(getpid()) + "/fd";
    std::free(dir);
    const std::string name = path.substr(path.rfind('/') + 1);
    if (!own || name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(name.c_str());
}

// The target of the symbolic link at path, as a path from here.
bool FollowLink(std::string& path)
{
    std::string to(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), to.data(), to.size());
    if (n < 0)
        return false;
    if (static_cast<std::size_t>(n) == to.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    to.resize(static_cast<std::size_t>(n));
    path = to[0] == '/' ? to : DirectoryOf(path) + to;
    return true;
}

// A name beside target for its replacement: target.XXXXXX, the X random.
std::string RandomNameBeside(const std::string& target)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string candidate = target + ".";
    for (int k = 0; k < 6; ++k)
        candidate += kLetters[random() % (sizeof kLetters - 1)];
    return candidate;
}

}  // namespace

int CreateNew(char* name, const std::function<std::string()>& candidate)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string next = candidate();
        if (next.size() >= kPathRoom) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(name, next.c_str(), next.size() + 1);
        // O_EXCL: a name that anything holds, a file, a link or a FIFO, is never opened.
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void CleanUpOnSignals()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // One handler at a time: a second signal waits for the first to end the program.
    for (int s : kSignals)
        sigaddset(&action.sa_mask, s);
    for (int s : kSignals) {
        struct sigaction was;
        if (sigaction(s, nullptr, &was) == 0 && was.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &action, nullptr);
    }
}

void SetLineOpen(bool open) { line_open = open ? 1 : 0; }

bool OutputFile::Open(const std::string& path, std::string& error)
{
    Abandon();
    name_ = path == "-" ? "standard output" : path;
    failure_ = 0;
    buffer_.reserve(kBuffer);
    if (path == "-") {
        std::fflush(stdout);
        fd_ = STDOUT_FILENO;
        owned_ = false;
        return true;
    }
    // Follows the links to where they end: that is what is written, not the links.
    std::string target = path;
    struct stat seen;
    bool exists = true;
    for (int links = 0;; ++links) {
        if (lstat(target.c_str(), &seen) != 0) {
            if (errno != ENOENT)
                return Refuse(errno, error);
            exists = false;
            break;
        }
        if (!S_ISLNK(seen.st_mode) || InProc(target))
            break;
        if (links == kMaxLinks)
            return Refuse(ELOOP, error);
        if (!FollowLink(target))
            return Refuse(errno, error);
    }
    if (exists && S_ISDIR(seen.st_mode))
        return Refuse(EISDIR, error);
    owned_ = true;

    if (exists && (!S_ISREG(seen.st_mode) || InProc(target))) {
        // A device, a FIFO, a socket or an open file of /proc: written in place.
        const int own = OwnDescriptor(target);
        fd_ = own >= 0 ? fcntl(own, F_DUPFD_CLOEXEC, 0) : open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        return fd_ >= 0 || Refuse(errno, error);
    }

    // A new file or one to replace: a file of its own beside it.
    int slot = 0;
    while (slot < kSlots && pending_set[slot])
        ++slot;
    if (slot == kSlots) {
        error = "cannot write " + name_ + ": too many outputs at once";
        return false;
    }
    if (target.size() + 8 > kPathRoom)
        return Refuse(ENAMETOOLONG, error);
    CleanUpOnSignals();
    fd_ = CreateNew(pending[slot], [&target] { return RandomNameBeside(target); });
    if (fd_ < 0)
        return Refuse(errno, error);
    pending_set[slot] = 1;
    slot_ = slot;
    target_ = target;
    if (exists) {
        // The replacement is the old file's, as far as this process may say so.
        if (fchown(fd_, seen.st_uid, seen.st_gid) != 0) {
            // Not allowed: the file stays this process's own.
        }
        if (fchmod(fd_, seen.st_mode & 07777) != 0) {
            const int reason = errno;
            Abandon();
            return Refuse(reason, error);
        }
    }
    return true;
}

bool OutputFile::Write(const void* data, std::size_t size)
{
    if (fd_ < 0 || failure_ != 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    if (buffer_.size() + size > kBuffer) {
        if (!Flush())
            return false;
        if (size >= kBuffer)
            return WriteOut(bytes, size);
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return true;
}

bool OutputFile::Flush()
{
    const bool ok = WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool OutputFile::WriteOut(const char* data, std::size_t size)
{
    while (size > 0 && failure_ == 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            failure_ = errno;
        } else if (n == 0) {
            failure_ = EIO;
        }
    }
    return failure_ == 0;
}

bool OutputFile::Close(std::string& error)
{
    if (fd_ < 0)
        return failure_ == 0 || Refuse(failure_, error);
    Flush();
    // A full disc may show only when the file goes to the disc.
    if (failure_ == 0 && slot_ >= 0 && fsync(fd_) != 0)
        failure_ = errno;
    if (owned_ && close(fd_) != 0 && failure_ == 0 && errno != EINTR)
        failure_ = errno;
    fd_ = -1;
    return failure_ == 0 || Refuse(failure_, error);
}

bool OutputFile::Place(std::string& error)
{
    if (slot_ < 0)
        return true;
    if (std::rename(pending[slot_], target_.c_str()) != 0)
        return Refuse(errno, error);
    pending_set[slot_] = 0;
    slot_ = -1;
    return true;
}

void OutputFile::Abandon()
{
    if (fd_ >= 0 && owned_)
        close(fd_);
    fd_ = -1;
    buffer_.clear();
    if (slot_ >= 0) {
        unlink(pending[slot_]);
        pending_set[slot_] = 0;
        slot_ = -1;
    }
}

bool OutputFile::Failed(std::string& error) const { return failure_ != 0 && !Refuse(failure_, error); }

bool OutputFile::Refuse(int reason, std::string& error) const
{
    error = "cannot write " + name_ + ": " + std::strerror(reason);
    return false;
}

bool WriteOutput(const std::string& path, std::string_view text, std::string& error)
{
    OutputFile out;
    if (!out.Open(path, error))
        return false;
    out.Write(text);
    return out.Close(error) && out.Place(error);
}
