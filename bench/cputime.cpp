// Runs a command many times, its standard input from a file and its output
// thrown away, and prints the CPU seconds (user and system) that the runs
// took as the kernel accounts them: the whole-process cost of the command,
// without the cost of whoever starts it.
// Usage: cputime RUNS INPUT COMMAND [ARG...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: cputime RUNS INPUT COMMAND [ARG...]\n");
        return 2;
    }
    const long runs = std::strtol(argv[1], nullptr, 10);
    double seconds = 0;
    for (long r = 0; r < runs; ++r) {
        pid_t child = fork();
        if (child < 0) {
            std::perror("cputime: fork");
            return 1;
        }
        if (child == 0) {
            int in = open(argv[2], O_RDONLY);
            int out = open("/dev/null", O_WRONLY);
            if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0)
                _exit(127);
            execv(argv[3], argv + 3);
            _exit(127);
        }
        int status = 0;
        struct rusage usage;
        if (wait4(child, &status, 0, &usage) < 0) {
            std::perror("cputime: wait4");
            return 1;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
            std::fprintf(stderr, "cputime: %s did not run to its end\n", argv[3]);
            return 1;
        }
        seconds += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec * 1e-6;
    }
    std::printf("%.6f\n", seconds);
    return 0;
}
