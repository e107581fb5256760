// The one way the tools write an output. A file, or a name that is not yet
// there, is written under a temporary name beside it and renamed over it once
// it is whole, so that the old file stays whole until then and an interrupted
// or failed run changes nothing. Anything else (a device, a FIFO, standard
// output) is written in place and never removed or replaced.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Abandon(); }

    // Opens the output named path, "-" for standard output. Symbolic links
    // are followed to the file they end at, which is the one replaced. A
    // replacing file gets the mode of the file it replaces, or 0666 less the
    // umask. False, with "cannot write NAME: REASON" in error, when it
    // cannot be opened.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return fd_ >= 0; }
    // The output as messages name it: its path, or "standard output".
    const std::string& Name() const { return name_; }

    // Adds bytes to the output. Once a write has failed the output takes no
    // more and this returns false; Close gives the reason.
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }

    // Whether a write has failed; then error says why, as Close would.
    bool Failed(std::string& error) const;

    // Writes out what is buffered, puts a replacing file on the disc and
    // closes it; it keeps its temporary name until Place. False, with the
    // reason of the first failure, when any write failed.
    bool Close(std::string& error);
    // Renames a closed replacing file into place; nothing to do for an
    // output written in place.
    bool Place(std::string& error);
    // Closes the output and removes its temporary file; what was written in
    // place stays written.
    void Abandon();

private:
    bool Flush();
    bool WriteOut(const char* data, std::size_t size);
    bool Refuse(int reason, std::string& error) const;

    std::string name_;
    std::string target_;  // the file a replacing output takes the place of
    int slot_ = -1;       // the entry of its temporary file among those an interrupt removes
    int fd_ = -1;
    bool owned_ = false;  // standard output itself stays open
    int failure_ = 0;     // errno of the first failed write
    std::vector<char> buffer_;
};

// Creates a new file, 0666 less the umask, under the first name that
// candidate gives that nothing holds yet, and copies that name into name,
// which has PATH_MAX of room. A name that exists is never opened. The
// descriptor, or -1 with errno set: EEXIST after kNameAttempts names taken.
// The outputs ask for target.XXXXXX beside their target, the X random.
inline constexpr int kNameAttempts = 100;
int CreateNew(char* name, const std::function<std::string()>& candidate);

// Opens path, writes text and puts it in place.
bool WriteOutput(const std::string& path, std::string_view text, std::string& error);

// From the first call on, an interrupt (SIGINT, SIGTERM, SIGHUP) or a broken
// pipe removes the temporary files of the outputs not yet in place, ends an
// open line on standard error, and then ends the program as the signal
// would. A signal that the program was started to ignore stays ignored.
void CleanUpOnSignals();

// Removes the temporary files of the outputs not yet in place, and nothing
// else; safe in a signal handler.
void RemovePendingOutputs();

// Whether standard error holds a line that is not yet ended (a progress line
// rewritten in place), which an interrupt ends with a new line.
void SetLineOpen(bool open);
