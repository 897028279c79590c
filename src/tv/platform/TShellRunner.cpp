#include "tv/platform/TShellRunner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

int TSystemShellRunner::Run(const std::vector<std::string>& Argv) {
    if (Argv.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& a : Argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // A failed exec reports through this pipe; a successful one closes it
    // unseen. An exit status of 127 alone could be the command's own.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;

    // As system() does: the keyboard's signals are the child's business.
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    int result = -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        execvp(args[0], args.data());
        const int err = errno;
        ssize_t ignored = write(report[1], &err, sizeof(err));
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    if (pid > 0) {
        int err = 0;
        ssize_t n;
        do {
            n = read(report[0], &err, sizeof(err));
        } while (n < 0 && errno == EINTR);
        const bool started = n == 0;
        int status = 0;
        pid_t w;
        do {
            w = waitpid(pid, &status, 0);
        } while (w < 0 && errno == EINTR);
        if (started && w == pid) {
            if (WIFEXITED(status))
                result = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                result = 128 + WTERMSIG(status);
        }
    }
    close(report[0]);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return result;
}
