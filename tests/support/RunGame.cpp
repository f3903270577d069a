/*
 * Runs the game binary in a forked child whose standard streams are files in a temporary folder,
 * waits for it to end, then reads back what it wrote.
 */
#include "support/RunGame.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/TempDir.h"

namespace testsupport {
namespace {

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

GameRun runGame(const std::vector<std::string>& args, const std::string& input,
                const Environment& env) {
    // Files rather than pipes, so that a game filling one stream never waits on the other.
    const TempDir streams("run");
    const std::filesystem::path in = streams / "stdin", out = streams / "stdout",
                                err = streams / "stderr";
    // The unnamed stream closes at the end of this statement, so the input is written out before
    // the child opens it.
    std::ofstream(in, std::ios::binary) << input;
    std::vector<std::string> argv{SCHOOLBUS_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(open(in.c_str(), O_RDONLY), 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        // Changed after the fork, so the test process keeps its own environment.
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::vector<char*> pointers;
        pointers.reserve(argv.size() + 1);
        for (std::string& a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        execv(SCHOOLBUS_BINARY, pointers.data());
        // Reached when execv fails; _exit ends the child without running the exit handlers or
        // flushing the stdio buffers copied from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An abort (signal 6) gives 134. Both files are read before `streams` goes and removes them.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(out),
            slurp(err)};
}

}  // namespace testsupport
