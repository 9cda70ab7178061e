/*
 * Runs a program in a child process, gathers its standard output through a pipe and folds the way
 * it ended into one integer. The parent reads to the end of the output before it collects the exit
 * status. A separate class ties a temporary directory to the lifetime of an object.
 */
#include "process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tintor::test {

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    // Everything the child needs is prepared before fork.
    std::vector<std::string> argvStrings;
    argvStrings.push_back(program);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into argvStrings, so it must be complete by now: growing it later could
    // move the strings. execv needs the closing null.
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string directory = options.workingDirectory.string();

    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[1]);
        // Failed setup exits with 126 and a failed exec with 127. _exit leaves the stdio buffers
        // and exit handlers copied from the parent alone.
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
        if (options.fileSizeLimit) {
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
            // Past the limit write() then fails with EFBIG instead of the
            // process being killed.
            ::signal(SIGXFSZ, SIG_IGN);
        }
        ::alarm(options.timeLimitSeconds);  // survives the exec; its default action ends the program
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);

    ProcessResult result;
    char buffer[4096];
    // Reading comes before waitpid, as a child that fills the pipe would block while the parent
    // waited for it. End of file needs every write end closed, including the parent's own copy.
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit status of 3 gives 3, while death by SIGKILL (9) gives -9.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.exitCode = -WTERMSIG(status);
    return result;
}

ScratchDirectory::ScratchDirectory() {
    std::string templ = (std::filesystem::temp_directory_path() / "tintor-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so templ holds the real name afterwards.
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
    path_ = templ;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDirectory::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tintor::test
